#include "data/CsvImport.h"
#include "data/AgencyHeader.h"
#include "data/CsvLine.h"
#include "data/Dm.h"
#include "common/Platform.h"
#include "common/TavoError.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

namespace {

QString bytes(qint64 n) { return QLocale(QLocale::Japanese, QLocale::Japan).toString(n); }

// size: the file's size when known, else -1.
TavoError tooLarge(const QString &displayName, qint64 size)
{
    const QString found = size >= 0 ? QStringLiteral("%1 バイト").arg(bytes(size))
                                    : QStringLiteral("%1 MB を超えています").arg(kMaxImportBytes >> 20);
    return TavoError(QStringLiteral("ファイル「%1」は大きすぎるため読み込めません（%2）。"
                                    "読み込めるのは %3 MB（%4 バイト）までです")
                         .arg(displayName, found, QString::number(kMaxImportBytes >> 20), bytes(kMaxImportBytes)));
}

// Reads the whole device, at most kMaxImportBytes + 1 bytes of it; a read
// error, a file above the limit, or a file that another program changes
// while it is read (a download still running, a save), is raised with the
// file's name.
QByteArray readAll(QIODevice &in, const QString &displayName)
{
    const qint64 expected = in.isSequential() ? -1 : in.size() - in.pos();
    if (expected > kMaxImportBytes)
        throw tooLarge(displayName, expected);
    constexpr qint64 kChunk = 1 << 20;
    QByteArray data;
    if (expected > 0)
        data.reserve(expected + kChunk); // one buffer, no regrowth
    for (;;) {
        const qsizetype old = data.size();
        const qint64 room = std::min(kChunk, kMaxImportBytes + 1 - old);
        if (room <= 0)
            throw tooLarge(displayName, -1);
        data.resize(old + room);
        platform::clearLastSystemError();
        const qint64 n = in.read(data.data() + old, room);
        if (n < 0) {
            // The system's reason in Japanese when the read left one.
            const std::error_code why = platform::lastSystemError();
            throw TavoError(QStringLiteral("ファイル「%1」の読み込み中にエラーが発生しました。"
                                           "ファイルのある場所（USB メモリやネットワーク）につながっているか"
                                           "確かめてください\n詳細: %2")
                                .arg(displayName, why ? platform::systemErrorText(why) : in.errorString()));
        }
        data.resize(old + n);
        if (n == 0)
            break;
    }
    if (expected >= 0 && (data.size() != expected || in.size() != in.pos())) {
        throw TavoError(QStringLiteral("ファイル「%1」が読み込み中に変更されました。保存やダウンロードが終わってから、"
                                       "もう一度読み込んでください")
                            .arg(displayName));
    }
    return data;
}

// Reopens the view on the rows kept when the import fails.
class ViewReopener {
public:
    explicit ViewReopener(Tdm &dm)
        : FDm(dm)
    {
    }
    ~ViewReopener()
    {
        if (FDone)
            return;
        try {
            FDm.openView();
        } catch (const TavoError &) {
            // The import's own error is the one to show.
        }
    }
    ViewReopener(const ViewReopener &) = delete;
    ViewReopener &operator=(const ViewReopener &) = delete;
    void dismiss() { FDone = true; }

private:
    Tdm &FDm;
    bool FDone = false;
};

// "欠測 3件・空行 2行": the lines skipped, empty when none were.
QString skippedText(const ImportSummary &s)
{
    QStringList skipped;
    if (s.missing > 0)
        skipped << QStringLiteral("欠測 %1件").arg(s.missing);
    if (s.blank > 0)
        skipped << QStringLiteral("空行 %1行").arg(s.blank);
    return skipped.join(QStringLiteral("・"));
}

// A line end of CR alone: the whole file then reads as a few long lines.
bool hasLoneCr(std::string_view data)
{
    for (auto at = data.find('\r'); at != std::string_view::npos; at = data.find('\r', at + 1)) {
        if (at + 1 == data.size() || data[at + 1] != '\n')
            return true;
    }
    return false;
}

// A file that read without a fault but gave no record: say why.
TavoError noDataLines(const QString &displayName, std::int64_t lines, const ImportSummary &s, std::string_view data)
{
    QString why;
    if (lines == 0)
        why = QStringLiteral("ファイルが空です");
    else if (hasLoneCr(data))
        why = QStringLiteral("行末が CR だけです。行は LF か CRLF で区切られている必要があります");
    else if (lines <= kHeaderLines)
        why = QStringLiteral("先頭の %1 行は見出しで、日ごとの行は %2 行目からです")
                  .arg(QString::number(kHeaderLines), QString::number(kHeaderLines + 1));
    else
        why = QStringLiteral("%1 行目から後は%2だけです").arg(QString::number(kHeaderLines + 1), skippedText(s));
    return TavoError(QStringLiteral("ファイル「%1」にデータの行が見つかりません（全 %2 行）\n%3")
                         .arg(displayName, QString::number(lines), why));
}

// A BOM, or NUL in at least half of the odd or of the even bytes and in none
// of the others, within the first kilobyte (of at least 16 bytes): UTF-16,
// whose data lines would otherwise be refused for their NUL bytes or CRs
// without saying why.
bool looksLikeUtf16(std::string_view data)
{
    if (data.starts_with("\xff\xfe") || data.starts_with("\xfe\xff"))
        return true;
    const std::size_t n = std::min<std::size_t>(data.size(), 1024) & ~std::size_t(1);
    if (n < 16)
        return false;
    std::size_t nul[2] = {0, 0};
    for (std::size_t i = 0; i < n; ++i) {
        if (data[i] == '\0')
            ++nul[i % 2];
    }
    const std::size_t half = n / 2;
    return (nul[0] == 0 && 2 * nul[1] >= half) || (nul[1] == 0 && 2 * nul[0] >= half);
}

// The agency's header, when the file has one, must name the daily maximum
// as the element of the first value column (the one the records come from).
void checkHeader(const QString &displayName, std::string_view stationLine, std::string_view elementLine,
                 ImportSummary &s)
{
    const AgencyHeader h = readAgencyHeader(stationLine, elementLine);
    if (!h.recognised)
        return;
    if (h.element != QString::fromUtf16(kDailyMaximum)) {
        throw TavoError(QStringLiteral("ファイル「%1」は日最高気温のデータではありません。4 行目の見出しでは、"
                                       "最初の値の列の項目が「%2」です\n"
                                       "気象庁のページで項目に「日最高気温」だけを選んでダウンロードしてください")
                            .arg(displayName, h.element.isEmpty() ? QStringLiteral("（空欄）") : h.element));
    }
    if (h.stations > 1) {
        s.station = h.station;
        s.stations = h.stations;
    }
}

QString lineError(const QString &displayName, std::int64_t lineNo, std::string_view line, const QString &why)
{
    return QStringLiteral("ファイル「%1」の %2 行目を読み込めません: %3\n「%4」")
        .arg(displayName, QString::number(lineNo), why, quoteLine(line));
}

// Replaces the table's rows with the scanned records inside one
// transaction; the records' views point into the file's bytes.
ImportSummary storeCsv(Tdm &dm, const CsvScan &scan, const QString &displayName)
{
    // A database failure, with the file it was importing.
    const auto failed = [&displayName](const TavoError &e) {
        return TavoError(QStringLiteral("ファイル「%1」を読み込めません: %2").arg(displayName, e.message()));
    };
    // A pending read of the view must not see the table change under it.
    dm.qa.close();
    ViewReopener reopen(dm);
    std::optional<TavoError> lineFault; // an insert refused, told with its line
    try {
        TTransaction tx(dm.csq);
        dm.csq.execute(Tdm::deleteStatement);
        TStatement insert(dm.csq, Tdm::insertStatement);
        std::int32_t cnt = 0;
        for (const ScannedRecord &rec : scan.records) {
            const CsvLine &r = rec.line;
            insert.bindInt(1, ++cnt);
            insert.bindText(2, r.year);
            insert.bindText(3, r.month);
            insert.bindText(4, r.day);
            insert.bindText(5, r.tavoh());
            try {
                insert.step();
            } catch (const TavoError &e) {
                lineFault = TavoError(lineError(displayName, rec.lineNo, rec.text, e.message()));
                throw;
            }
            insert.reset();
        }
        // The view is refreshed before the commit: when that fails, the
        // import rolls back instead of leaving new rows behind an error.
        dm.openView();
        tx.commit();
    } catch (const TavoError &e) {
        // The transaction has rolled back by now.
        throw lineFault ? *lineFault : failed(e);
    }
    reopen.dismiss();
    return scan.summary;
}

std::string_view bytesOf(const QByteArray &data) { return {data.constData(), static_cast<std::size_t>(data.size())}; }

} // namespace

QByteArray readCsvFile(const QString &path)
{
    QFile file;
    const platform::FileOpenResult opened = platform::openRegularFile(file, path);
    const auto cannotOpen = [&path](const QString &why) {
        return TavoError(QStringLiteral("ファイル「%1」を開けません: %2\n場所: %3")
                             .arg(path, why, QFileInfo(path).absoluteFilePath()));
    };
    if (opened.notRegular)
        throw cannotOpen(QStringLiteral("通常のファイルではありません（パイプや装置は読み込めません）"));
    if (!opened.opened) {
        throw cannotOpen(opened.error == std::errc::no_such_file_or_directory
                             ? QStringLiteral("ファイルがありません")
                             : platform::systemErrorText(opened.error));
    }
    return readAll(file, path);
}

CsvScan scanCsv(std::string_view data, const QString &displayName)
{
    CsvScan scan;
    // One record per line at most: one allocation instead of regrowth.
    scan.records.reserve(static_cast<std::size_t>(std::count(data.begin(), data.end(), '\n')) + 1);
    ImportSummary &s = scan.summary;
    if (looksLikeUtf16(data)) {
        throw TavoError(QStringLiteral("ファイル「%1」は UTF-16 で保存されていて読み込めません\n"
                                       "気象庁からダウンロードしたままのファイルを使うか、"
                                       "文字コードを Shift-JIS にして保存し直してください")
                            .arg(displayName));
    }
    std::string_view rest = data;
    std::int64_t lineNo = 0;
    std::string_view stationLine, elementLine;
    while (!rest.empty()) {
        const auto eol = rest.find('\n');
        std::string_view line = rest.substr(0, eol);
        rest.remove_prefix(eol == std::string_view::npos ? rest.size() : eol + 1);
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (lineNo <= kHeaderLines) {
            if (lineNo == 3)
                stationLine = line;
            else if (lineNo == 4)
                elementLine = line;
            else if (lineNo == kHeaderLines)
                checkHeader(displayName, stationLine, elementLine, s);
            continue;
        }
        // Data lines ended by CR alone would read as one line whose ignored
        // fields swallow every later day: one record imported, the rest lost.
        if (line.find('\r') != std::string_view::npos) {
            throw TavoError(lineError(displayName, lineNo, line,
                                      QStringLiteral("行の途中に CR があります。行は LF か CRLF で区切られている必要があります")));
        }

        const CsvLine r = parseCsvLine(line);
        switch (r.kind) {
        case LineKind::Blank:
            ++s.blank;
            continue;
        case LineKind::Missing:
            ++s.missing;
            continue;
        case LineKind::Bad:
            throw TavoError(lineError(displayName, lineNo, line, lineFaultText(r)));
        case LineKind::Record:
            break;
        }
        if (s.count == std::numeric_limits<std::int32_t>::max())
            throw TavoError(lineError(displayName, lineNo, line, QStringLiteral("件数が多すぎます")));
        ++s.count;
        s.highest = s.highest ? std::max(*s.highest, r.tenths) : r.tenths;
        s.lowest = s.lowest ? std::min(*s.lowest, r.tenths) : r.tenths;
        scan.records.push_back({r, lineNo, line});
    }
    if (s.count == 0)
        throw noDataLines(displayName, lineNo, s, data);
    return scan;
}

ImportSummary checkCsvFile(const QString &path)
{
    const QByteArray data = readCsvFile(path);
    return scanCsv(bytesOf(data), path).summary;
}

ImportSummary importCsvFile(Tdm &dm, const QString &path)
{
    const QByteArray data = readCsvFile(path);
    return storeCsv(dm, scanCsv(bytesOf(data), path), path);
}

ImportSummary importCsv(Tdm &dm, QIODevice &in, const QString &displayName)
{
    const QByteArray data = readAll(in, displayName);
    return storeCsv(dm, scanCsv(bytesOf(data), displayName), displayName);
}

QString importEndMessage(const ImportSummary &summary)
{
    QString text = QStringLiteral("%1件  読込を終了しました").arg(summary.count);
    const QString skipped = skippedText(summary);
    if (!skipped.isEmpty())
        text += QLatin1Char('\n') + skipped + QStringLiteral("は除外しました");
    if (!summary.station.isEmpty())
        text += QStringLiteral("\n%1 地点のうち、最初の「%2」を読み込みました").arg(summary.stations).arg(summary.station);
    return text;
}
