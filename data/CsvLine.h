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
    Flagged, // a day whose value the agency's quality flag marks as not normal
    Bad,     // fits neither layout
};

enum class LineFault {
    None,
    Layout,      // not year/month/day,temperature nor year,month,day,temperature
    Date,        // not a real calendar date
    Temperature, // not [-]digits[.digit]
    Cut,         // fewer fields than the header gives the daily maximum: the line ends early
    Range,       // beyond what a daily maximum on Earth can be
    Quality,     // a quality flag the agency does not write
};

// The daily maxima a line may hold, in tenths of a degree: beyond every
// record on Earth (-89.2 and 56.7 °C) the value cannot be a daily maximum.
inline constexpr int kLowestTenths = -900;
inline constexpr int kHighestTenths = 600;

// How the fields after the date belong to the first station's daily
// maximum, as the file's header says.
struct LineLayout {
    // The fields of that maximum, its value first: the value alone (1), or
    // the value, its quality flag and its homogeneity number (3). A line with
    // fewer was cut. Without a header the agency's rule stands: the value
    // and at least one field after it (2).
    int fields = 2;
    // The place of the quality flag among those fields (1 in the agency's
    // value, quality, homogeneity); 0 when the file carries no flags.
    int quality = 0;
};

// The agency's quality flags. Values flagged 8 (normal) or 5 (quasi-normal:
// a little of the source data missing) are used; the others are not.
namespace quality {
inline constexpr char kNormal = '8';
inline constexpr char kQuasiNormal = '5';
inline constexpr char kTooLittleData = '4';
inline constexpr char kDoubtful = '2';
inline constexpr char kMissing = '1';
inline constexpr char kNotObserved = '0';
} // namespace quality

struct CsvLine {
    LineKind kind = LineKind::Bad;
    LineFault fault = LineFault::None;
    // Views into the parsed line, as written.
    std::string_view year;
    std::string_view month;
    std::string_view day;
    std::string_view temperature; // as written, for messages
    std::string_view quality;      // the flag as written, when the layout has one
    int fields = 0;                // fields after the date, as far as the layout reads them
    // The date as numbers, for a Record, a Missing or a Flagged line.
    int y = 0, m = 0, d = 0;
    // The stored temperature text: tenths of a degree, "9.8" -> "98",
    // "-1.5" -> "-15", "12" -> "120".
    std::array<char, 16> tavohBuf{};
    std::size_t tavohLen = 0;
    std::int32_t tenths = 0;

    std::string_view tavoh() const { return {tavohBuf.data(), tavohLen}; }
};

// Parses one data line (without its line end) of either layout:
// "2024/7/1,29.4,8,1" or "2024,7,1,29.4,8,1". A line with fewer fields
// after the date than the layout gives the daily maximum was cut (a
// download that stopped early) and is refused. A value whose quality flag
// is 4, 2, 1 or 0 is Flagged, whatever its size; another flag than those
// and 8 and 5 is a fault. Pure: no allocation, no state.
CsvLine parseCsvLine(std::string_view line, const LineLayout &layout = {});

// Whether a line holds only blanks and tabs, or nothing: a blank line,
// wherever it stands in the file.
bool isBlank(std::string_view line);

// Whether a line starts with a date in either layout: four digits, "/" or
// ",", one or two digits, the same separator, one or two digits, then ","
// or the line's end. The calendar is not asked: "2023/2/30," starts with
// a date (and is refused as a data line).
bool startsWithDate(std::string_view line);

// A short Japanese reason for the fault of a parsed line, for error
// messages; names the value or the flag when it is the fault.
QString lineFaultText(const CsvLine &line);
