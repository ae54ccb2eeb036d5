#pragma once

#include "data/CsvLine.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class Tdm;

// What a completed import loaded.
struct ImportSummary {
    std::int32_t count = 0;                 // records inserted, numbered 1..count; never 0
    std::optional<std::int32_t> highest;    // tenths of a degree; always set, as there are records
    std::optional<std::int32_t> lowest;
    std::int32_t missing = 0;               // lines with an empty temperature, skipped
    std::int32_t blank = 0;                 // empty lines, skipped
    // The station imported when the agency's header names several (the
    // first value column's); empty for a file of one station.
    QString station;
    int stations = 0;                       // stations the header names
};

// The agency's file has six header lines; only the third and fourth (the
// stations and the elements) are read, and records never come from them.
inline constexpr int kHeaderLines = 6;

// The largest file the import reads. The agency's files stay well under
// 10 MB; anything bigger than this is not one of them, and a file that keeps
// growing (or a device behind a link) stops here instead of filling memory.
inline constexpr qint64 kMaxImportBytes = qint64(64) << 20;

// One data line that gave a record, with where it stands in the file.
struct ScannedRecord {
    CsvLine line;
    std::int64_t lineNo; // 1-based, header lines counted
    std::string_view text; // the line without its line end
};

// What the import's rules make of a file's bytes, before anything is stored.
struct CsvScan {
    ImportSummary summary;
    std::vector<ScannedRecord> records; // views into the scanned bytes
};

// Opens the file at path (a regular file only, never opened in a way that
// could block) and reads it whole, at most kMaxImportBytes; a file that
// changes while it is read is refused. Raises a Japanese message that names
// the file.
QByteArray readCsvFile(const QString &path);

// Applies the import's rules to a whole file: refuses UTF-16, reads the
// agency's header when there is one (refusing a file whose first value
// column is not the daily maximum), takes every data line apart and refuses
// the first bad line (with its number and the line) or a file without a
// single record. Pure: touches no table.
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

// The end message of an import: "N件  読込を終了しました", with a line for
// skipped observations and blank lines only when there were any, and one
// naming the station imported only when the file holds several.
QString importEndMessage(const ImportSummary &summary);
