#include "data/CsvImport.h"
#include "data/CsvLine.h"
#include "data/Dm.h"
#include "common/TavoError.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <string_view>

namespace {

// Reads the whole device; a read error, or a file that another program
// changes while it is read (a download still running, a save), is raised
// with the file's name.
QByteArray readAll(QIODevice &in, const QString &displayName)
{
    const qint64 expected = in.isSequential() ? -1 : in.size() - in.pos();
    constexpr qint64 kChunk = 1 << 20;
    QByteArray data;
    if (expected > 0)
        data.reserve(expected + kChunk); // one buffer, no regrowth
    for (;;) {
        const qsizetype old = data.size();
        data.resize(old + kChunk);
        const qint64 n = in.read(data.data() + old, kChunk);
        if (n < 0) {
            throw TavoError(QStringLiteral("ファイル「%1」の読み込み中にエラーが発生しました: %2")
                                .arg(displayName, in.errorString()));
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

// A database failure during the import, with the file it was importing.
TavoError databaseError(const QString &displayName, sqlite3 *db)
{
    return TavoError(QStringLiteral("ファイル「%1」を読み込めません: %2").arg(displayName, databaseErrorText(db)));
}

// A transaction on the raw handle that rolls back unless committed.
class Transaction {
public:
    Transaction(sqlite3 *db, const QString &displayName)
        : FDb(db)
        , FName(displayName)
    {
        run("BEGIN");
    }
    ~Transaction()
    {
        if (!FDone)
            sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void run(const char *sql)
    {
        if (sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw databaseError(FName, FDb);
    }
    void commit()
    {
        run("COMMIT");
        FDone = true;
    }

private:
    sqlite3 *FDb;
    QString FName;
    bool FDone = false;
};

class Statement {
public:
    Statement(sqlite3 *db, const QString &sql, const QString &displayName)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &FStmt, nullptr) != SQLITE_OK)
            throw databaseError(displayName, db);
    }
    ~Statement() { sqlite3_finalize(FStmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    sqlite3_stmt *get() const { return FStmt; }

private:
    sqlite3_stmt *FStmt = nullptr;
};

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

void bindText(sqlite3_stmt *stmt, int index, std::string_view text)
{
    sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

QString lineError(const QString &displayName, std::int64_t lineNo, std::string_view line, const QString &why)
{
    return QStringLiteral("ファイル「%1」の %2 行目を読み込めません: %3\n「%4」")
        .arg(displayName)
        .arg(lineNo)
        .arg(why, quoteLine(line));
}

} // namespace

ImportSummary importCsvFile(Tdm &dm, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const QString why = QFileInfo::exists(path) ? QStringLiteral("読み取りできません（%1）").arg(file.errorString())
                                                    : QStringLiteral("ファイルがありません");
        throw TavoError(QStringLiteral("ファイル「%1」を開けません: %2\n場所: %3")
                            .arg(path, why, QFileInfo(path).absoluteFilePath()));
    }
    return importCsv(dm, file, path);
}

ImportSummary importCsv(Tdm &dm, QIODevice &in, const QString &displayName)
{
    const QByteArray data = readAll(in, displayName);

    sqlite3 *db = dm.handle();
    // A pending read of the view must not see the table change under it.
    dm.qa.close();
    ViewReopener reopen(dm);

    Transaction tx(db, displayName);
    tx.run(Tdm::deleteStatement.toUtf8().constData());
    Statement insert(db, Tdm::insertStatement, displayName);
    sqlite3_stmt *stmt = insert.get();

    ImportSummary s;
    std::string_view rest(data.constData(), static_cast<std::size_t>(data.size()));
    std::int64_t lineNo = 0;
    while (!rest.empty()) {
        const auto eol = rest.find('\n');
        std::string_view line = rest.substr(0, eol);
        rest.remove_prefix(eol == std::string_view::npos ? rest.size() : eol + 1);
        ++lineNo;
        if (lineNo <= kHeaderLines)
            continue;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        const CsvLine r = parseCsvLine(line);
        switch (r.kind) {
        case LineKind::Blank:
            ++s.blank;
            continue;
        case LineKind::Missing:
            ++s.missing;
            continue;
        case LineKind::Bad:
            throw TavoError(lineError(displayName, lineNo, line, lineFaultText(r.fault)));
        case LineKind::Record:
            break;
        }
        if (s.count == std::numeric_limits<std::int32_t>::max())
            throw TavoError(lineError(displayName, lineNo, line, QStringLiteral("件数が多すぎます")));
        ++s.count;
        s.highest = s.highest ? std::max(*s.highest, r.tenths) : r.tenths;
        s.lowest = s.lowest ? std::min(*s.lowest, r.tenths) : r.tenths;

        sqlite3_bind_int(stmt, 1, s.count);
        bindText(stmt, 2, r.year);
        bindText(stmt, 3, r.month);
        bindText(stmt, 4, r.day);
        bindText(stmt, 5, r.tavoh());
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            const QString why = databaseErrorText(db);
            sqlite3_reset(stmt);
            throw TavoError(lineError(displayName, lineNo, line, why));
        }
        sqlite3_reset(stmt);
    }
    // The view is refreshed before the commit: when that fails, the import
    // rolls back instead of leaving new rows behind an error.
    try {
        dm.openView();
    } catch (const TavoError &e) {
        throw TavoError(QStringLiteral("ファイル「%1」を読み込めません: %2").arg(displayName, e.message()));
    }
    tx.commit();
    reopen.dismiss();
    return s;
}

QString importEndMessage(const ImportSummary &summary)
{
    QString text = QStringLiteral("%1件  読込を終了しました").arg(summary.count);
    QStringList skipped;
    if (summary.missing > 0)
        skipped << QStringLiteral("欠測 %1件").arg(summary.missing);
    if (summary.blank > 0)
        skipped << QStringLiteral("空行 %1行").arg(summary.blank);
    if (!skipped.isEmpty())
        text += QLatin1Char('\n') + skipped.join(QStringLiteral("・")) + QStringLiteral("は除外しました");
    return text;
}
