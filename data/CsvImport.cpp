/*
 * Three entry points over reading, scanning and storing: a check that only scans a file, and
 * imports from a path or an open device, each reading the bytes whole before scanning them.
 */
#include "data/CsvImport.h"

#include <QDir>

#include <string_view>

namespace {

// A view, not a copy: it is valid only while data lives, so each caller keeps its array until
// scanning and storing are done.
std::string_view bytesOf(const QByteArray &data) { return {data.constData(), static_cast<std::size_t>(data.size())}; }


// A path in a message, as the system writes it (C:\Users\... on Windows).
QString shownPath(const QString &path) { return QDir::toNativeSeparators(path); }

} // namespace

ImportSummary checkCsvFile(const QString &path)
{
    const QByteArray data = readCsvFile(path);
    // Only the scan's summary is returned; no Tdm is involved, so nothing is stored.
    return scanCsv(bytesOf(data), shownPath(path)).summary;
}

ImportSummary importCsvFile(Tdm &dm, const QString &path)
{
    const QByteArray data = readCsvFile(path);
    return storeCsv(dm, scanCsv(bytesOf(data), shownPath(path)), shownPath(path));
}

ImportSummary importCsv(Tdm &dm, QIODevice &in, const QString &displayName)
{
    const QByteArray data = readCsvDevice(in, displayName);
    return storeCsv(dm, scanCsv(bytesOf(data), displayName), displayName);
}
