#pragma once

// What the import tells the user: what a file held, what it left out, and
// which line it could not read.

#include "data/CsvScan.h"
#include "data/FileText.h"

#include <QString>

#include <cstdint>
#include <string_view>

// The days a file holds, as the user reads them: "2022/1/1～2023/7/1（547日）".
QString importPeriodText(const ImportSummary &summary);

// The end message of an import: "N件  読込を終了しました" and the period,
// then a line each, only when there is something to say, for the days and
// blank lines left out, the lines before the days that were not read, days
// out of order, and the station imported when the file holds several.
QString importEndMessage(const ImportSummary &summary);

// "欠測 3件・資料不足値 2件・空行 2行": what was left out, empty when nothing was.
QString leftOutText(const ImportSummary &summary);

// A line the import cannot read: the file, the line's number, why, and the
// line itself as the user's editor shows it.
QString importLineError(const QString &displayName, std::int64_t lineNo, std::string_view line, const QString &why,
                        TextEncoding encoding);
