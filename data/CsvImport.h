#pragma once

// The import of a file of the agency's into the table tavo: read whole,
// scanned whole, then stored all or nothing.

#include "data/CsvRead.h"
#include "data/CsvScan.h"
#include "data/CsvStore.h"
#include "data/ImportMessages.h"

#include <QIODevice>
#include <QString>

class Tdm;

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
