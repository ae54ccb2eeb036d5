#pragma once

#include "data/CsvLine.h"
#include "data/FileText.h"

#include <QByteArray>
#include <QDate>
#include <QIODevice>
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

class Tdm;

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

// The largest file the import reads. The agency's files stay well under
// 10 MB; anything bigger than this is not one of them, and a file that keeps
// growing (or a device behind a link) stops here instead of filling memory.
inline constexpr qint64 kMaxImportBytes = qint64(64) << 20;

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

// Opens the file at path (a regular file only, never opened in a way that
// could block) and reads it whole, at most kMaxImportBytes; a file that
// changes while it is read is refused. Raises a Japanese message that names
// the file.
QByteArray readCsvFile(const QString &path);

// Applies the import's rules to a whole file: refuses UTF-16 and UTF-32 and
// a web page; finds the days at the first line that starts with a date and
// reads the agency's header before them by its shape (refusing a file whose
// first value column is not the daily maximum); takes every line from there
// apart and refuses the first bad line (with its number and the line), a
// date given twice (with both lines) or a file without a single record.
// Pure: touches no table; the scan points into data.
CsvScan scanCsv(std::string_view data, const QString &displayName);

// Whether the import would accept the file at path: its summary, or the
// import's own message. The table is not touched.
ImportSummary checkCsvFile(const QString &path);

// Replaces the content of the table tavo with the records of the file at
// path, all or nothing: the file is read and scanned whole before anything
// changes, the records go in through one bound insert inside one
// transaction, and any failure rolls back and raises a Japanese message that
// names the file, or the line number and the line. The view qa is reopened
// in either case (inside the transaction on success), so it always shows
// what the table holds.
ImportSummary importCsvFile(Tdm &dm, const QString &path);

// The same from an open device, of which at most kMaxImportBytes + 1 bytes
// are read; displayName is the name used in messages.
ImportSummary importCsv(Tdm &dm, QIODevice &in, const QString &displayName);

// The days a file holds, as the user reads them: "2022/1/1～2023/7/1（547日）".
QString importPeriodText(const ImportSummary &summary);

// The end message of an import: "N件  読込を終了しました" and the period,
// then a line each, only when there is something to say, for the days and
// blank lines left out, the lines before the days that were not read, days
// out of order, and the station imported when the file holds several.
QString importEndMessage(const ImportSummary &summary);
