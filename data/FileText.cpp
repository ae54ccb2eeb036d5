/*
 * Tells how a file's bytes are encoded and turns them into text for messages. wideTextOf picks out
 * 16- and 32-bit text by a byte-order mark or by the NUL bytes around ASCII. textEncodingOf picks
 * UTF-8 only when every non-ASCII byte belongs to a valid UTF-8 sequence. decodeText, printable
 * and displayText then decode the bytes and replace unshowable characters, and quoteLine cuts a
 * decoded line to the length a message shows.
 */
#include "data/FileText.h"
#include "common/platform/Platform.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr qsizetype kQuotedChars = 60;

// Length of the UTF-8 sequence at text[at], 0 when none starts there: no
// overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t utf8Length(std::string_view text, std::size_t at)
{
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byte(at);
    std::size_t n = 0;
    // Only the second byte gets its own range: after E0 it must be A0..BF (no overlong form),
    // after ED 80..9F (no surrogates), after F0 90..BF, after F4 80..8F (nothing above U+10FFFF).
    // C0, C1 and F5..FF start no sequence.
    unsigned char low = 0x80, high = 0xbf; // the second byte's range
    if (b0 >= 0xc2 && b0 <= 0xdf)
        n = 2;
    else if (b0 >= 0xe0 && b0 <= 0xef) {
        n = 3;
        if (b0 == 0xe0)
            low = 0xa0;
        else if (b0 == 0xed)
            high = 0x9f;
    } else if (b0 >= 0xf0 && b0 <= 0xf4) {
        n = 4;
        if (b0 == 0xf0)
            low = 0x90;
        else if (b0 == 0xf4)
            high = 0x8f;
    } else
        return 0;
    // A sequence cut off by the end of the text counts as invalid; every byte after the second
    // must be a continuation byte, 80..BF.
    if (text.size() - at < n || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < n; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xbf)
            return 0;
    }
    return n;
}

} // namespace

WideText wideTextOf(std::string_view data)
{
    // The UTF-32 marks are tested first, since FF FE 00 00 also begins with the UTF-16
    // little-endian mark.
    if (data.starts_with(std::string_view("\xff\xfe\0\0", 4)) || data.starts_with(std::string_view("\0\0\xfe\xff", 4)))
        return WideText::Utf32;
    if (data.starts_with("\xff\xfe") || data.starts_with("\xfe\xff"))
        return WideText::Utf16;
    const std::string_view head = data.substr(0, 4096);
    const auto ascii = [](char c) {
        return (c >= '0' && c <= '9') || c == ',' || c == '/' || c == '.' || c == '-' || c == '\r' || c == '\n';
    };
    // Units of `width` bytes whose ASCII sits first (little-endian) or last.
    const auto matches = [&](std::size_t width) {
        std::size_t little = 0, big = 0;
        for (std::size_t at = 0; at + width <= head.size(); at += width) {
            const std::string_view unit = head.substr(at, width);
            // For example, '1' in UTF-16 little-endian is 31 00: ASCII first and NUL after, so it
            // counts as little; 00 31 counts as big.
            const bool restNulLittle = unit.substr(1).find_first_not_of('\0') == std::string_view::npos;
            const bool restNulBig = unit.substr(0, width - 1).find_first_not_of('\0') == std::string_view::npos;
            little += ascii(unit.front()) && restNulLittle;
            big += ascii(unit.back()) && restNulBig;
        }
        const std::size_t most = std::max(little, big);
        // At least 8 units must match, and a quarter of all whole units in the head: 4096 bytes
        // make 2048 two-byte units, so at least 512 must match.
        return most >= 8 && 4 * most >= head.size() / width;
    };
    // Width 4 is tested first because ASCII in UTF-32 (31 00 00 00) also fills half of the
    // two-byte units and would pass the UTF-16 test.
    if (matches(4))
        return WideText::Utf32;
    if (matches(2))
        return WideText::Utf16;
    return WideText::None;
}

TextEncoding textEncodingOf(std::string_view bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Data lines are ASCII: skip them eight bytes at a time.
        if (bytes.size() - at >= 8) {
            std::uint64_t eight;
            std::memcpy(&eight, bytes.data() + at, 8);
            // The mask keeps each byte's top bit; zero means all eight bytes are ASCII. memcpy
            // reads them without any alignment requirement.
            if ((eight & 0x8080808080808080u) == 0) {
                at += 8;
                continue;
            }
        }
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        const std::size_t n = utf8Length(bytes, at);
        // One invalid sequence decides Shift-JIS for the whole file.
        if (n == 0)
            return TextEncoding::ShiftJis;
        at += n;
    }
    return TextEncoding::Utf8;
}

QString decodeText(std::string_view bytes, TextEncoding encoding)
{
    return encoding == TextEncoding::Utf8 ? QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))
                                          : platform::decodeShiftJis(bytes);
}

QString printable(QString text)
{
    for (QChar &c : text) {
        // Characters that failed to decode and control characters, tab, CR and LF among them, all
        // become '?'.
        if (c == QChar::ReplacementCharacter || c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    return text;
}

QString displayText(std::string_view bytes, TextEncoding encoding) { return printable(decodeText(bytes, encoding)); }

QString quoteLine(std::string_view line, TextEncoding encoding)
{
    // Enough bytes for the characters shown (four at most per character);
    // a character cut at the end of them lies beyond those shown.
    constexpr std::size_t kBytes = 4 * kQuotedChars + 4;
    // kBytes is 244: room for 60 characters of four bytes each plus four more, so a line longer
    // than that is known to go on.
    QString text = displayText(line.substr(0, kBytes), encoding);
    // The line is returned whole when it decodes to at most 60 characters and none of its bytes
    // were cut off.
    if (text.size() <= kQuotedChars && line.size() <= kBytes)
        return text;
    qsizetype keep = std::min(text.size(), kQuotedChars);
    // Keeps a surrogate pair whole: if index 59 of 60 kept characters is a high surrogate, only 59
    // are kept.
    if (keep > 0 && keep < text.size() && text[keep - 1].isHighSurrogate())
        --keep;
    text.truncate(keep);
    return text + QStringLiteral("…");
}
