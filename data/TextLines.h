#pragma once

#include <cstdint>
#include <string_view>

// The lines of a file's text, one after the other, each without its line
// end (LF, or CR LF), with its number. A CR elsewhere stays in the line.
class TextLines {
public:
    explicit TextLines(std::string_view text, std::int64_t firstNumber = 1)
        : FRest(text)
        , FNumber(firstNumber - 1)
    {
    }

    // The next line; false at the end of the text.
    bool next(std::string_view &line)
    {
        if (FRest.empty())
            return false;
        const auto eol = FRest.find('\n');
        FEnded = eol != std::string_view::npos;
        line = FRest.substr(0, eol);
        FRest.remove_prefix(eol == std::string_view::npos ? FRest.size() : eol + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ++FNumber;
        return true;
    }
    // The number of the line next() gave last.
    std::int64_t number() const { return FNumber; }
    // Whether that line had its line end (the text's last line may not).
    bool ended() const { return FEnded; }
    // The text from the line after that one on.
    std::string_view rest() const { return FRest; }

private:
    std::string_view FRest;
    std::int64_t FNumber;
    bool FEnded = false;
};
