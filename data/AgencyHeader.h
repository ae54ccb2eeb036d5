#pragma once

#include "data/CsvLine.h"
#include "data/FileText.h"

#include <QString>

#include <cstdint>
#include <string_view>

// What the lines before a file's first date line say. The agency's header
// is found by its shape, not by its line numbers: the download time, a
// blank line, an optional prefecture row, the station row, the element row
// (its date column named 年月日, or 年,月,日) and up to two sub-rows (an empty
// one; one of flag labels: 品質情報, 均質番号, 現象なし情報), for example
//   ",東京,東京,東京"  and  "年月日,最高気温(℃),最高気温(℃),最高気温(℃)".
struct AgencyHeader {
    bool recognised = false;       // an element row names the date column as the agency does
    std::int64_t elementLine = 0;  // that row's line number
    QString element;               // of the first value column, without its unit: "最高気温"
    QString station;               // of the first value column: "東京"
    int stations = 0;              // different stations among the value columns
    // The first station's first element: its columns, and whether they
    // hold quality flags (where the flag labels name 品質情報). The agency's
    // rule for a line without a header when none is recognised.
    LineLayout layout;
    // Lines that are neither part of the header nor blank: how many, the
    // first and the last.
    std::int64_t unread = 0;
    std::int64_t firstUnread = 0;
    std::int64_t lastUnread = 0;
    std::int64_t blank = 0; // blank lines outside the header
    // A header row with more columns than kMaxHeaderColumns: its line number
    // and its columns (the header is not read further then); 0 otherwise.
    std::int64_t tooWideLine = 0;
    std::int64_t tooWideColumns = 0;
};

// The most columns a header row of the agency's may have. Its page refuses
// a request of too many stations and elements (「選択要素が多すぎます」) long
// before: a few dozen columns. A row beyond this is no header of its, and
// reading it whole (a text per column) would cost many times the file.
inline constexpr std::int64_t kMaxHeaderColumns = 1000;

// The element a file for this program must hold.
inline constexpr char16_t kDailyMaximum[] = u"最高気温";

// Reads the lines before the first date line (preamble ends with that
// line's predecessor's line end, or is empty), decoding the header's rows
// in the file's encoding. Costs no memory per line: a preamble of a
// million lines is walked, not kept. Pure.
AgencyHeader readAgencyHeader(std::string_view preamble, TextEncoding encoding);
