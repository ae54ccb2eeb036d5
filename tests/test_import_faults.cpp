// The import is all or nothing: after a first good import, every fault below
// (the database refusing a statement, a read error, a file that changes while
// it is read, a hostile or broken file) must end in a TavoError that says
// where it went wrong, and leave the table, its schema and the view exactly
// as they were.
#include "CsvFixtures.h"
#include "data/CsvImport.h"
#include "data/Dm.h"
#include "common/TavoError.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <functional>
#include <memory>

namespace {

const QString kName = QStringLiteral("data.csv");

// scripts/memcheck runs this under valgrind, where a million lines take
// minutes; the paths are the same with fewer lines.
const int kManyLines = qEnvironmentVariableIsSet("TAVO_MEMCHECK") ? 20000 : 1000000;

const QByteArray kHeader = kAgencyHeader;

QByteArray goodLines(int n, int startYear = 1990)
{
    return dataLines(QDate(startYear, 1, 1), n, [](int i) { return i % 40 - 5; });
}

// Offset of the start of data line `record` (1 = the first after the header).
qsizetype recordOffset(const QByteArray &file, int record)
{
    qsizetype at = 0;
    for (int line = 1; line < kHeaderLines + record; ++line)
        at = file.indexOf('\n', at) + 1;
    return at;
}

QStringList queryRows(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        qFatal("cannot read the store");
    QStringList rows;
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < q.record().count(); ++i)
            fields << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

// Everything a failed import must leave as it was.
struct StoreState {
    QStringList rows;   // every column with its storage class, in insertion order
    QStringList schema; // tables, views and triggers
    bool viewOpen = false;
    QStringList view;   // the rows the grid shows
};

StoreState stateOf(Tdm &dm)
{
    StoreState s;
    s.rows = queryRows(dm.csq, QStringLiteral("select cnt, typeof(cnt), dy, dm, dd, tavoh, typeof(tavoh), tyo "
                                              "from tavo order by rowid"));
    s.schema = queryRows(dm.csq, QStringLiteral("select type, name, sql from sqlite_master order by name"));
    s.viewOpen = dm.qa.isOpen();
    if (s.viewOpen) {
        const int n = dm.qa.rowCount();
        for (int r = 0; r < n; ++r) {
            const QSqlRecord rec = dm.qa.model()->record(r);
            QStringList fields;
            for (int i = 0; i < rec.count(); ++i)
                fields << rec.value(i).toString();
            s.view << fields.join(QLatin1Char('|'));
        }
    }
    return s;
}

// A device that delivers its content and then fails to read at `failAt`.
class FailingDevice : public QIODevice {
public:
    FailingDevice(QByteArray content, qint64 failAt, bool sequential)
        : FContent(std::move(content))
        , FFailAt(failAt)
        , FSequential(sequential)
    {
    }
    bool isSequential() const override { return FSequential; }
    qint64 size() const override { return FSequential ? 0 : FContent.size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin(maxSize, FFailAt - FRead);
        if (n <= 0) {
            setErrorString(QStringLiteral("injected read error"));
            return -1;
        }
        memcpy(data, FContent.constData() + FRead, size_t(n));
        FRead += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray FContent;
    qint64 FFailAt;
    qint64 FRead = 0;
    bool FSequential;
};

// A file on disk that someone else changes while the import reads it: the
// reads go to the real file in small pieces, and right after the first piece
// the change is made through a handle of its own.
class ChangingFile : public QIODevice {
public:
    static constexpr qint64 kPiece = 8192;

    ChangingFile(const QString &path, std::function<void()> change)
        : FFile(path)
        , FChange(std::move(change))
    {
    }
    bool open(OpenMode mode) override { return FFile.open(mode) && QIODevice::open(mode); }
    qint64 size() const override { return FFile.size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = FFile.read(data, qMin(maxSize, kPiece));
        if (FChange) {
            FChange();
            FChange = nullptr;
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QFile FFile;
    std::function<void()> FChange;
};

void rewrite(const QString &path, const QByteArray &content)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

int refuseCommit(void *) { return 1; }

// Only the view reads TYO: the first attempt to open it is refused.
int denyReadingTyoOnce(void *denials, int action, const char *table, const char *column, const char *, const char *)
{
    int &left = *static_cast<int *>(denials);
    if (action == SQLITE_READ && left > 0 && qstricmp(table, "tavo") == 0 && qstricmp(column, "tyo") == 0) {
        --left;
        return SQLITE_DENY;
    }
    return SQLITE_OK;
}

} // namespace

class TestImportFaults : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<Tdm> dm;
    StoreState before;

    QString path() const { return dir.filePath(kName); }

    // The error the import of `in` raises; empty when it succeeds.
    QString importError(QIODevice &in)
    {
        try {
            importCsv(*dm, in, kName);
        } catch (const TavoError &e) {
            return e.message();
        }
        return {};
    }

    QString importError(const QByteArray &content)
    {
        QByteArray copy = content;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        return importError(buffer);
    }

    void verifyRefused(const QString &error, const QStringList &fragments)
    {
        QVERIFY2(!error.isEmpty(), "the import did not fail");
        verifyUnchanged();
        if (QTest::currentTestFailed())
            return;
        for (const QString &f : fragments)
            QVERIFY2(error.contains(f), qPrintable(QStringLiteral("「%1」 not in: %2").arg(f, error)));
    }

    void verifyUnchanged()
    {
        QVERIFY2(sqlite3_get_autocommit(dm->handle()), "a transaction is still open");
        const StoreState after = stateOf(*dm);
        QCOMPARE(after.schema, before.schema);
        QCOMPARE(after.rows.size(), before.rows.size());
        QCOMPARE(after.rows, before.rows);
        QVERIFY(after.viewOpen);
        QCOMPARE(after.view, before.view);
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // Every test starts from a store that holds a first good import.
    void init()
    {
        dm = std::make_unique<Tdm>();
        dm->createTable();
        dm->openView();
        QCOMPARE(importCsvFile(*dm, QStringLiteral(TAVO_SAMPLE_DIR "/jma-daily-max-combined.csv")).count, 731);
        before = stateOf(*dm);
    }
    void cleanup()
    {
        sqlite3_hard_heap_limit64(0);
        dm.reset();
        QFile::remove(path());
    }

    void databaseRefuses_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("fragments");
        const auto refuseInsert = [](const char *when, const char *how) {
            return QStringLiteral("create trigger fault before insert on tavo when %1 "
                                  "begin select raise(%2, 'injected'); end")
                .arg(QLatin1String(when), QLatin1String(how));
        };
        // ABORT undoes the statement, FAIL keeps the transaction going,
        // ROLLBACK ends the transaction before the import sees the error.
        QTest::newRow("insert 500: abort") << refuseInsert("new.cnt = 500", "abort")
                                           << QStringList{kName, "506 行目", "injected", "2024/5/14"};
        QTest::newRow("insert 500: fail") << refuseInsert("new.cnt = 500", "fail")
                                          << QStringList{kName, "506 行目", "injected"};
        QTest::newRow("insert 500: rollback") << refuseInsert("new.cnt = 500", "rollback")
                                              << QStringList{kName, "506 行目", "injected"};
        QTest::newRow("first insert: abort") << refuseInsert("new.cnt = 1", "abort")
                                             << QStringList{kName, "7 行目", "injected"};
        QTest::newRow("last insert: abort") << refuseInsert("new.cnt = 1000", "abort")
                                            << QStringList{kName, "1006 行目", "injected"};
        QTest::newRow("delete refused") << QStringLiteral("create trigger fault before delete on tavo "
                                                          "begin select raise(abort, 'injected'); end")
                                        << QStringList{kName, "injected"};
    }
    void databaseRefuses()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, fragments);
        dm->execute(fault);
        before = stateOf(*dm);
        const QByteArray file = kHeader + goodLines(1000, 2023);
        verifyRefused(importError(file), fragments);
        if (QTest::currentTestFailed())
            return;

        // The store is still usable once the fault is gone.
        dm->execute(QStringLiteral("drop trigger fault"));
        QVERIFY2(importError(file).isEmpty(), "the import failed after the fault was removed");
        QCOMPARE(dm->qa.rowCount(), 1000);
    }

    void commitRefused()
    {
        sqlite3_commit_hook(dm->handle(), refuseCommit, nullptr);
        const QString error = importError(kHeader + goodLines(1000));
        sqlite3_commit_hook(dm->handle(), nullptr, nullptr);
        verifyRefused(error, {kName});
    }

    void outOfMemory_data()
    {
        QTest::addColumn<int>("headroomKb");
        for (int kb : {64, 256, 512, 1024, 2048, 8192})
            QTest::addRow("%d KB left", kb) << kb;
    }
    // Whichever step runs out of memory, the import either completes or
    // leaves the rows as they were; only the view may stay closed, as
    // reopening it needs memory too.
    void outOfMemory()
    {
        QFETCH(int, headroomKb);
        if (sqlite3_memory_used() == 0)
            QSKIP("this SQLite keeps no memory statistics");
        sqlite3_hard_heap_limit64(sqlite3_memory_used() + headroomKb * 1024);
        const QString error = importError(kHeader + goodLines(20000));
        sqlite3_hard_heap_limit64(0);
        if (error.isEmpty()) {
            QCOMPARE(queryRows(dm->csq, QStringLiteral("select count(*) from tavo")), QStringList{"20000"});
            QCOMPARE(dm->qa.rowCount(), 20000);
            return;
        }
        if (!dm->qa.isOpen())
            dm->openView();
        verifyRefused(error, {kName});
    }

    // Refreshing the view is the import's last step; when it fails, the new
    // rows must not stay behind an error.
    void viewRefreshFails()
    {
        int denials = 1;
        sqlite3_set_authorizer(dm->handle(), denyReadingTyoOnce, &denials);
        const QString error = importError(kHeader + goodLines(1000));
        sqlite3_set_authorizer(dm->handle(), nullptr, nullptr);
        QCOMPARE(denials, 0);
        verifyRefused(error, {kName});
    }

    void readErrors_data()
    {
        const QByteArray file = kHeader + goodLines(5000);
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("failAt");
        QTest::addColumn<bool>("sequential");
        QTest::newRow("at once") << file << qint64(0) << false;
        QTest::newRow("in the header") << file << qint64(40) << false;
        QTest::newRow("in the middle") << file << qint64(file.size() / 2) << false;
        QTest::newRow("at the last byte") << file << qint64(file.size() - 1) << false;
        QTest::newRow("in the middle of a pipe") << file << qint64(file.size() / 2) << true;
    }
    void readErrors()
    {
        QFETCH(QByteArray, content);
        QFETCH(qint64, failAt);
        QFETCH(bool, sequential);
        FailingDevice in(content, failAt, sequential);
        QVERIFY(in.open(QIODevice::ReadOnly));
        verifyRefused(importError(in), {kName, "injected read error"});
    }

    void unreadableFile()
    {
        QVERIFY(QDir(dir.path()).mkdir(kName)); // a folder where the file should be
        try {
            importCsvFile(*dm, path());
            QFAIL("a folder was imported");
        } catch (const TavoError &e) {
            QVERIFY2(e.message().contains(path()), qPrintable(e.message()));
        }
        verifyUnchanged();
        QVERIFY(QDir(path()).removeRecursively());
    }

    // Someone saves or downloads data.csv again while the import reads it.
    void changesWhileRead_data()
    {
        const QByteArray file = kHeader + goodLines(3000);
        const qsizetype line1000 = recordOffset(file, 1000);
        QVERIFY(line1000 > 2 * ChangingFile::kPiece);
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("changed");
        // "1992/9/26,34.9,8,1" cut after "34": that day would read 34.0 degrees.
        QTest::newRow("cut inside a temperature") << file << file.left(file.indexOf('.', line1000));
        QTest::newRow("cut at a line end") << file << file.left(line1000);
        QTest::newRow("emptied") << file << QByteArray();
        QTest::newRow("grows") << file << file + goodLines(100, 2000);
        QTest::newRow("replaced by a longer file") << file << kHeader + goodLines(4000, 1960);
        QTest::newRow("replaced by a shorter file") << file << kHeader + goodLines(1000, 1960);
    }
    void changesWhileRead()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, changed);
        rewrite(path(), file);
        ChangingFile in(path(), [&] { rewrite(path(), changed); });
        QVERIFY(in.open(QIODevice::ReadOnly));
        verifyRefused(importError(in), {kName});
    }

    void badInputs_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("fragments"); // empty: the file is good
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("last");

        const auto bad = [](const char *name, const QByteArray &content, const QStringList &fragments) {
            QTest::newRow(name) << content << fragments << 0 << QString();
        };
        const auto good = [](const char *name, const QByteArray &content, int count, const QString &last) {
            QTest::newRow(name) << content << QStringList() << count << last;
        };
        const QByteArray day = "2024/7/1,29.4,8,1\r\n";

        QByteArray garbage(64 * 1024, Qt::Uninitialized);
        QRandomGenerator random(20240701);
        random.fillRange(reinterpret_cast<quint32 *>(garbage.data()), garbage.size() / 4);
        bad("binary garbage", kHeader + garbage, {"行目"});
        bad("NUL inside a temperature", kHeader + QByteArray("2024/7/1,29\0.4,8,1\r\n", 19), {"7 行目", "\\x00"});
        bad("NUL bytes only", kHeader + QByteArray(4096, '\0'), {"7 行目", "\\x00"});

        const QString text = QStringLiteral("ダウンロードした時刻：2024/07/22\r\n\r\n,東京\r\n年月日,最高気温\r\n,\r\n,品質\r\n")
                             + QString::fromLatin1(day);
        QByteArray utf16le("\xff\xfe"), utf16be("\xfe\xff");
        for (QChar c : text) {
            utf16le += char(c.unicode() & 0xff), utf16le += char(c.unicode() >> 8);
            utf16be += char(c.unicode() >> 8), utf16be += char(c.unicode() & 0xff);
        }
        bad("UTF-16LE", utf16le, {"7 行目", "\\x00"});
        bad("UTF-16BE", utf16be, {"7 行目", "\\x00"});
        // The BOM sits in the first header line, which is never read.
        good("UTF-8 with BOM", "\xef\xbb\xbf" + text.toUtf8() + "2024/7/2,31.4,8,1", 2, "2|2024|7|2|314|<null>");

        bad("10 MB line without line end", kHeader + QByteArray(10 << 20, '7'), {"7 行目", "…"});
        const QByteArray many = kHeader + goodLines(kManyLines, 1000);
        const QDate lastDay = QDate(1000, 1, 1).addDays(kManyLines - 1);
        good("a million lines", many, kManyLines,
             QStringLiteral("%1|%2|%3|%4|%5%6|<null>")
                 .arg(kManyLines)
                 .arg(lastDay.year())
                 .arg(lastDay.month())
                 .arg(lastDay.day())
                 .arg((kManyLines - 1) % 40 - 5)
                 .arg((kManyLines - 1) % 10));
        const QByteArray badLast = lastDay.addDays(1).toString(QStringLiteral("yyyy/M/d,x")).toLatin1();
        bad("a million lines and a bad last one", many + badLast,
            {QStringLiteral("%1 行目").arg(kHeaderLines + kManyLines + 1), QString::fromLatin1(badLast)});

        bad("quoted fields", kHeader + "\"2024/7/1\",\"29.4\",\"8\",\"1\"\r\n", {"7 行目"});
        bad("SQL in the year", kHeader + "'; drop table tavo; --/7/1,29.4,8,1\r\n", {"7 行目", "drop table"});
        bad("SQL in the month", kHeader + day + "2024/7'); delete from tavo; --/2,29.4,8,1\r\n",
            {"8 行目", "delete from"});
        bad("SQL in the day", kHeader + "2024/7/1' or '1'='1,29.4,8,1\r\n", {"7 行目", "or '1'='1"});
        bad("SQL in the temperature", kHeader + "2024/7/1,29.4'); drop table tavo; --,8,1\r\n", {"7 行目"});
        bad("semicolons as separators", kHeader + "2024;7;1;29.4;8;1\r\n", {"7 行目", "2024;7;1"});
        good("SQL in the ignored fields", kHeader + "2024/7/1,29.4,8'); drop table tavo; --,\"1\";\r\n", 1,
             "1|2024|7|1|294|<null>");
        good("SQL in the header", "'); drop table tavo; --\r\n\"\r\n;\r\n'\r\n\r\n\r\n" + day, 1,
             "1|2024|7|1|294|<null>");

        bad("30 February", kHeader + day + "2023/2/30,9.8,8,1\r\n", {"8 行目", "2023/2/30"});
        bad("month 13", kHeader + "2023/13/1,9.8,8,1\r\n", {"7 行目", "2023/13/1"});
        bad("year 0", kHeader + "0000/1/1,9.8,8,1\r\n", {"7 行目", "0000/1/1"});
        bad("29 February 1900", kHeader + "1900/2/29,9.8,8,1\r\n", {"7 行目", "1900/2/29"});
        good("29 February 2000", kHeader + "2000/2/29,9.8,8,1\r\n", 1, "1|2000|2|29|98|<null>");

        bad("tenths beyond 32 bits", kHeader + "2024/7/1,214748364.8,8,1\r\n", {"7 行目", "214748364.8"});
        bad("tenths below 32 bits", kHeader + "2024/7/1,-214748364.9,8,1\r\n", {"7 行目", "-214748364.9"});
        bad("twenty digits", kHeader + "2024/7/1,99999999999999999999,8,1\r\n", {"7 行目"});
        good("lowest 32-bit tenths", kHeader + "2024/7/1,-214748364.8,8,1\r\n", 1,
             "1|2024|7|1|-2147483648|<null>");
    }
    void badInputs()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, fragments);
        rewrite(path(), content);
        QString error;
        ImportSummary s;
        try {
            s = importCsvFile(*dm, path());
        } catch (const TavoError &e) {
            error = e.message();
        }
        if (!fragments.isEmpty()) {
            QVERIFY2(error.size() < 500, "the message is too long for a message box");
            verifyRefused(error, fragments << path());
            return;
        }

        QVERIFY2(error.isEmpty(), qPrintable(error));
        QFETCH(int, count);
        QFETCH(QString, last);
        QCOMPARE(s.count, count);
        // Numbered 1..n without gaps, every row complete, nothing else in the store.
        const qint64 n = count;
        QCOMPARE(queryRows(dm->csq, QStringLiteral("select count(*), min(cnt), max(cnt), sum(cnt), "
                                                   "count(distinct cnt), count(dy), count(tavoh), count(tyo) "
                                                   "from tavo")),
                 QStringList{QStringLiteral("%1|1|%1|%2|%1|%1|%1|0").arg(n).arg(n * (n + 1) / 2)});
        QCOMPARE(queryRows(dm->csq, QStringLiteral("select cnt, dy, dm, dd, tavoh, tyo from tavo "
                                                   "order by rowid desc limit 1")),
                 QStringList{last});
        QCOMPARE(queryRows(dm->csq, QStringLiteral("select type, name, sql from sqlite_master order by name")),
                 before.schema);
        QVERIFY(dm->qa.isOpen());
    }
};

QTEST_GUILESS_MAIN(TestImportFaults)
#include "test_import_faults.moc"
