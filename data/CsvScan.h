#pragma once

// The import's rules applied to a file's bytes: what it holds and what it
// leaves out, or the first thing that makes it no file of the agency's.

#include "data/CsvLine.h"
#include "data/FileText.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

// What a completed import loaded.
struct ImportSummary {
    std::int32_t count = 0;                 // records inserted, numbered 1..count; never 0
    std::optional<std::int32_t> highest;    // tenths of a degree; always set, as there are records
    std::optional<std::int32_t> lowest;
    // The first and the last day the file holds, left-out days included:
    // a download cut short shows in them.
    QDate earliest;
    QDate latest;
    // Days left out: an empty temperature or the quality flag 1 (missing),
    // and the flags 0 (not observed), 2 (doubtful), 4 (too little source data).
    std::int32_t missing = 0;
    std::int32_t notObserved = 0;
    std::int32_t doubtful = 0;
    std::int32_t tooLittleData = 0;
    std::int32_t blank = 0;                 // empty lines, skipped
    // Lines before the first day that are neither the agency's header nor
    // blank: how many, the first and the last.
    std::int64_t unread = 0;
    std::int64_t firstUnread = 0;
    std::int64_t lastUnread = 0;
    // The first line whose date lies before the line above it; 0 when the
    // days are in order. The records keep the file's order.
    std::int64_t outOfOrder = 0;
    // The station imported when the agency's header names several (the
    // first value column's); empty for a file of one station.
    QString station;
    int stations = 0;                       // stations the header names
};

// What the import's rules make of a file's bytes, before anything is
// stored: the summary, and where the days begin and how their lines read.
// Nothing is kept per line; storing walks the lines again.
struct CsvScan {
    ImportSummary summary;
    std::string_view days;      // the file from its first date line on
    std::int64_t firstLine = 0; // that line's number
    LineLayout layout;
    TextEncoding encoding = TextEncoding::ShiftJis;
};

// Applies the import's rules to a whole file: refuses UTF-16 and UTF-32 and
// a web page; finds the days at the first line that starts with a date and
// reads the agency's header before them by its shape (refusing a file whose
// first value column is not the daily maximum); takes every line from there
// apart and refuses the first bad line (with its number and the line), a
// date given twice (with both lines) or a file without a single record.
// Pure: touches no table; the scan points into data.
CsvScan scanCsv(std::string_view data, const QString &displayName);
