#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <string_view>

// What one data line of the agency's file gives.
enum class LineKind {
    Record,  // a day with its maximum
    Blank,   // an empty line (or only blanks)
    Missing, // a valid date whose temperature field is empty: no observation
    Bad,     // fits neither layout
};

enum class LineFault {
    None,
    Layout,      // not year/month/day,temperature nor year,month,day,temperature
    Date,        // not a real calendar date
    Temperature, // not [-]digits[.digit]
    Cut,         // no "," after the temperature: the line ends inside it
    Range,       // beyond what a daily maximum on Earth can be
};

// The daily maxima a line may hold, in tenths of a degree: beyond every
// record on Earth (-89.2 and 56.7 °C) the value cannot be a daily maximum.
inline constexpr int kLowestTenths = -900;
inline constexpr int kHighestTenths = 600;

struct CsvLine {
    LineKind kind = LineKind::Bad;
    LineFault fault = LineFault::None;
    // Views into the parsed line, as written.
    std::string_view year;
    std::string_view month;
    std::string_view day;
    std::string_view temperature; // as written, for messages
    // The stored temperature text: tenths of a degree, "9.8" -> "98",
    // "-1.5" -> "-15", "12" -> "120".
    std::array<char, 16> tavohBuf{};
    std::size_t tavohLen = 0;
    std::int32_t tenths = 0;

    std::string_view tavoh() const { return {tavohBuf.data(), tavohLen}; }
};

// Parses one data line (without its line end) of either layout:
// "2024/7/1,29.4,8,1" or "2024,7,1,29.4,8,1". The temperature must be
// followed by ",": a line that ends inside or right after it was cut (a
// download that stopped early) and is refused, as is an empty temperature
// at the line's end. Pure: no allocation, no state.
CsvLine parseCsvLine(std::string_view line);

// A short Japanese reason for the fault of a parsed line, for error
// messages; names the value when it is out of range.
QString lineFaultText(const CsvLine &line);

// The line as it can be shown in a message: control and non-ASCII bytes
// escaped, cut after a few dozen characters.
QString quoteLine(std::string_view line);
