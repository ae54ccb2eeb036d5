#pragma once

#include <QString>

#include <string_view>

// What the third and fourth header lines of the agency's file say: the
// station and the element of every column, for example
//   ",東京,東京,東京"  and  "年月日,最高気温(℃),最高気温(℃),最高気温(℃)".
// The records are still taken from the first value column by position; the
// header only tells what that column holds.
struct AgencyHeader {
    bool recognised = false; // the lines are the agency's (a date column named 年月日, or 年,月,日)
    QString element;         // of the first value column, without its unit: "最高気温"
    QString station;         // of the first value column: "東京"
    int stations = 0;        // different stations among the value columns
};

// The element a file for this program must hold.
inline constexpr char16_t kDailyMaximum[] = u"最高気温";

// Reads lines 3 and 4 of a file (without their line ends), in Shift-JIS as
// the agency writes them, or in UTF-8 when they are valid UTF-8 (a file
// saved again by an editor). Lines that are not the agency's give
// recognised = false. Pure.
AgencyHeader readAgencyHeader(std::string_view stationLine, std::string_view elementLine);

// One header line as text: UTF-8 when it is valid UTF-8, else Shift-JIS.
QString decodeHeaderLine(std::string_view line);
