#pragma once

// The scanned records into the table tavo, all or nothing.

#include "data/CsvScan.h"

#include <QString>

class Tdm;

// Replaces the content of the table tavo with the scanned records inside one
// transaction, taking the days apart once more on the way: one bound insert
// numbers them 1, 2, ... in file order. Any failure rolls back and raises a
// Japanese message that names displayName, or the line number and the line
// the database refused. The view qa is reopened in either case (inside the
// transaction on success), so it always shows what the table holds.
ImportSummary storeCsv(Tdm &dm, const CsvScan &scan, const QString &displayName);
