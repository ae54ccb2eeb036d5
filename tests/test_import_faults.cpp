// The import is all or nothing: after a first good import, every fault below
// (a file that cannot or must not be read, the database refusing a statement
// or running out of memory, a read error, a file that changes or never ends
// while it is read, a hostile or broken file) must end in a TavoError that
// says where it went wrong, and leave the table, its schema and the view
// exactly as they were.
#include "CsvFixtures.h"
#include "TestFiles.h"
#include "StoreState.h"
#include "data/CsvImport.h"
#include "data/Dm.h"
#include "common/platform/Platform.h"
#include "common/TavoError.h"
#include "system/SystemConditions.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

const QString kName = QStringLiteral("data.csv");

// scripts/memcheck runs this under valgrind, where a million lines take
// minutes; the paths are the same with fewer lines.
const int kManyLines = qEnvironmentVariableIsSet("TAVO_MEMCHECK") ? 20000 : 1000000;

const QByteArray kHeader = kAgencyHeader;

// The limit the user is told: 64 MB.
constexpr qint64 kLimit = 67108864;
const QString kTooLarge = QStringLiteral("読み込めるのは 64 MB(67,108,864 ﾊﾞｲﾄ)までです｡");

// Offset of the start of data line `record` (1 = the first after the header).
qsizetype recordOffset(const QByteArray &file, int record)
{
    qsizetype at = 0;
    for (int line = 1; line < 6 + record; ++line)
        at = file.indexOf('\n', at) + 1;
    return at;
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

// A device that seems never to end: a pipe that keeps delivering, or a file
// that keeps growing past the size it had when it was opened. It does end
// after 256 MB, so that an import without a limit fails instead of hanging.
class EndlessDevice : public QIODevice {
public:
    explicit EndlessDevice(bool sequential)
        : FSequential(sequential)
    {
    }
    bool isSequential() const override { return FSequential; }
    qint64 size() const override { return FSequential ? 0 : 1000; }
    qint64 delivered() const { return FDelivered; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin(maxSize, (qint64(256) << 20) - FDelivered);
        memset(data, '7', size_t(n));
        FDelivered += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    bool FSequential;
    qint64 FDelivered = 0;
};

// Fails the test instead of hanging it when the import blocks on the FIFO at
// path: after a generous time, writers open and close the FIFO until the
// import returns, which ends a blocked open or read.
class FifoWatchdog {
public:
    explicit FifoWatchdog(const QString &path)
        : FPath(path)
        , FThread([this] { watch(); })
    {
    }
    ~FifoWatchdog() { stop(); }
    FifoWatchdog(const FifoWatchdog &) = delete;
    FifoWatchdog &operator=(const FifoWatchdog &) = delete;

    // Whether the import had to be released.
    bool stop()
    {
        {
            const std::lock_guard lock(FMutex);
            FDone = true;
        }
        FWake.notify_one();
        if (FThread.joinable())
            FThread.join();
        return FFired;
    }

private:
    void watch()
    {
        std::unique_lock lock(FMutex);
        if (FWake.wait_for(lock, std::chrono::seconds(30), [this] { return FDone; }))
            return;
        FFired = true;
        do {
            conditions::openAndCloseFifo(FPath);
        } while (!FWake.wait_for(lock, std::chrono::milliseconds(100), [this] { return FDone; }));
    }

    QString FPath;
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FDone = false;
    std::atomic<bool> FFired = false;
    std::thread FThread;
};

// What stands where data.csv is looked for.
enum class FileKind {
    Missing, Folder, Fifo, Device, LinkToDevice, LinkToFile, LinkLoop, NameTooLong, Unreadable, TooLarge, AtTheLimit
};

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

Q_DECLARE_METATYPE(FileKind)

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
            QVERIFY2(error.contains(f), qUtf8Printable(QStringLiteral("「%1」 not in: %2").arg(f, error)));
    }

    void verifyUnchanged()
    {
        QVERIFY2(sqlite3_get_autocommit(sqliteOf(*dm)), "a transaction is still open");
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
        QDir(dir.path()).rmdir(kName);
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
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
        dm->csq.execute(fault);
        before = stateOf(*dm);
        const QByteArray file = kHeader + goodLines(1000, 2023);
        verifyRefused(importError(file), fragments);
        if (QTest::currentTestFailed())
            return;

        // The store is still usable once the fault is gone.
        dm->csq.execute(QStringLiteral("drop trigger fault"));
        QVERIFY2(importError(file).isEmpty(), "the import failed after the fault was removed");
        QCOMPARE(viewRowCount(*dm), 1000);
    }

    void commitRefused()
    {
        sqlite3_commit_hook(sqliteOf(*dm), refuseCommit, nullptr);
        const QString error = importError(kHeader + goodLines(1000));
        sqlite3_commit_hook(sqliteOf(*dm), nullptr, nullptr);
        verifyRefused(error, {kName});
    }

    // SQLite's own way to test out of memory: raise the heap limit step by
    // step from nothing until the import succeeds, so that one allocation
    // after another fails. An in-memory database holds every page in its
    // heap, and the new rows' texts alone (year 4, month 1, day 1,
    // temperature 2 characters at least) take 8 bytes a row: below that
    // every step must fail, and each must fail cleanly. The view may stay
    // closed when even reopening it runs out of memory; it then shows the
    // old rows once reopened.
    void outOfMemory()
    {
        if (sqlite3_memory_used() == 0)
            QSKIP("this SQLite keeps no memory statistics, so it has no heap limit either");
        constexpr int kRows = 1000;
        constexpr qint64 kStep = 2048;
        const QByteArray file = kHeader + goodLines(kRows);
        qint64 headroom = 0;
        for (;; headroom += kStep) {
            QVERIFY2(headroom <= 8 << 20, "the import of 1000 rows needs more than 8 MB");
            sqlite3_hard_heap_limit64(sqlite3_memory_used() + headroom);
            const QString error = importError(file);
            sqlite3_hard_heap_limit64(0);
            if (error.isEmpty())
                break;
            if (!dm->qa.isOpen())
                dm->openView();
            verifyRefused(error, {kName});
            if (QTest::currentTestFailed()) {
                qInfo("with %lld bytes of headroom: %s", headroom, qPrintable(error));
                return;
            }
        }
        QVERIFY2(headroom >= kRows * 8, qPrintable(QStringLiteral("succeeded with %1 bytes").arg(headroom)));
        QCOMPARE(queryRows(*dm, QStringLiteral("select count(*), max(cnt) from tavo")), QStringList{"1000|1000"});
        QCOMPARE(viewRowCount(*dm), kRows);
    }

    // Refreshing the view is the import's last step; when it fails, the new
    // rows must not stay behind an error.
    void viewRefreshFails()
    {
        int denials = 1;
        sqlite3_set_authorizer(sqliteOf(*dm), denyReadingTyoOnce, &denials);
        const QString error = importError(kHeader + goodLines(1000));
        sqlite3_set_authorizer(sqliteOf(*dm), nullptr, nullptr);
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

    // Only a regular file is read; a FIFO must not block, a device must not
    // be read without end, and a file above 64 MB is refused before reading.
    void fileKinds_data()
    {
        QTest::addColumn<FileKind>("kind");
        QTest::addColumn<QStringList>("fragments"); // empty: the file is imported
        const QString notRegular = QStringLiteral("を開けません: 通常のﾌｧｲﾙではありません(ﾊﾟｲﾌﾟや装置は読み込めません)");
        QTest::newRow("missing") << FileKind::Missing << QStringList{"を開けません: ﾌｧｲﾙがありません"};
        QTest::newRow("folder") << FileKind::Folder << QStringList{"を開けません: ﾌｧｲﾙではなくﾌｫﾙﾀﾞです"};
        QTest::newRow("FIFO") << FileKind::Fifo << QStringList{notRegular};
        QTest::newRow("/dev/zero") << FileKind::Device << QStringList{notRegular};
        QTest::newRow("link to /dev/zero") << FileKind::LinkToDevice << QStringList{notRegular};
        QTest::newRow("link to a file") << FileKind::LinkToFile << QStringList{};
        QTest::newRow("link to itself") << FileKind::LinkLoop
                                        << QStringList{"を開けません: ｼﾝﾎﾞﾘｯｸﾘﾝｸが多すぎるか､ﾘﾝｸが循環しています"};
        QTest::newRow("name of 300 characters") << FileKind::NameTooLong
                                                << QStringList{"を開けません: ﾌｧｲﾙ名が長すぎます"};
        QTest::newRow("no permission") << FileKind::Unreadable
                                       << QStringList{"を開けません: ｱｸｾｽする権限がありません"};
        QTest::newRow("one byte above 64 MB")
            << FileKind::TooLarge
            << QStringList{"は大きすぎるため読み込めません(67,108,865 ﾊﾞｲﾄ)｡" + kTooLarge};
        // Read whole: one line of NUL bytes, the first header line.
        QTest::newRow("64 MB") << FileKind::AtTheLimit
                               << QStringList{"にﾃﾞｰﾀの行が見つかりません(全 1 行)｡\n日付で始まる行がありません"};
    }
    void fileKinds()
    {
        QFETCH(FileKind, kind);
        QFETCH(QStringList, fragments);
        QString target = path();
        // The superuser reads any file: the test acts as "nobody" instead.
        std::optional<conditions::NotSuperuser> asUser;
        const auto sized = [&](qint64 size) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(size)); // sparse: no 64 MB written
        };
        switch (kind) {
        case FileKind::Missing:
            target = dir.filePath(QStringLiteral("nowhere/data.csv"));
            break;
        case FileKind::Folder:
            QVERIFY(QDir(dir.path()).mkdir(kName));
            break;
        case FileKind::Fifo:
            if (!conditions::supports(conditions::Condition::Fifo))
                QSKIP("FIFOs are a Unix thing");
            QVERIFY(conditions::makeFifo(target));
            break;
        case FileKind::Device:
        case FileKind::LinkToDevice:
            if (!QFileInfo::exists(QStringLiteral("/dev/zero")))
                QSKIP("no /dev/zero here");
            if (kind == FileKind::Device)
                target = QStringLiteral("/dev/zero");
            else
                QVERIFY(QFile::link(QStringLiteral("/dev/zero"), target));
            break;
        case FileKind::LinkToFile:
            if (!conditions::supports(conditions::Condition::SymbolicLinks))
                QSKIP("QFile::link makes a shortcut (.lnk) here, which the system does not follow");
            QVERIFY(QFile::link(QStringLiteral(TAVO_SAMPLE_DIR "/jma-daily-max-separate.csv"), target));
            break;
        case FileKind::LinkLoop:
            if (!conditions::supports(conditions::Condition::SymbolicLinks))
                QSKIP("a link to itself needs a Unix file system");
            QVERIFY(QFile::link(target, target));
            break;
        case FileKind::NameTooLong:
            if (!conditions::supports(conditions::Condition::NamesTooLong))
                QSKIP("no \"name too long\" here: Windows reports it as an invalid name, Wine as a missing file");
            target = dir.filePath(QString(300, QLatin1Char('a')) + QStringLiteral(".csv"));
            break;
        case FileKind::Unreadable:
            if (!conditions::supports(conditions::Condition::ReadPermission))
                QSKIP("QFile::setPermissions cannot take the right to read away here");
            writeTestFile(target, kHeader + goodLines(3));
            QVERIFY(QFile::setPermissions(target, QFileDevice::WriteOwner));
            // Others may pass through the folder, but not read the file.
            QVERIFY(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFileDevice::ExeOther));
            asUser.emplace();
            if (platform::runningAsSuperuser())
                QSKIP("the superuser reads any file, and cannot act as \"nobody\" here");
            break;
        case FileKind::TooLarge:
            sized(kLimit + 1);
            break;
        case FileKind::AtTheLimit:
            sized(kLimit);
            break;
        }
        if (QTest::currentTestFailed())
            return;

        QString error;
        ImportSummary s;
        {
            FifoWatchdog watchdog(target);
            try {
                s = importCsvFile(*dm, target);
            } catch (const TavoError &e) {
                error = e.message();
            }
            QVERIFY2(!watchdog.stop(), "the import blocked on a FIFO");
            asUser.reset();
        }
        if (fragments.isEmpty()) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(s.count, 5);
            QCOMPARE(tableRows(*dm).last(), QStringLiteral("5|2024|7|5|355|<null>"));
            return;
        }
        verifyRefused(error, fragments << QDir::toNativeSeparators(target));
    }

    // Every error that opening and reading a file can give reads in
    // Japanese: none of them falls back to the system's English words.
    void systemErrorsInJapanese()
    {
        const std::errc errors[] = {
            std::errc::no_such_file_or_directory, std::errc::permission_denied, std::errc::operation_not_permitted,
            std::errc::is_a_directory, std::errc::not_a_directory, std::errc::too_many_symbolic_link_levels,
            std::errc::filename_too_long, std::errc::io_error, std::errc::too_many_files_open,
            std::errc::too_many_files_open_in_system, std::errc::not_enough_memory, std::errc::value_too_large,
            std::errc::no_such_device_or_address, std::errc::no_such_device, std::errc::device_or_resource_busy,
            std::errc::text_file_busy, std::errc::resource_unavailable_try_again, std::errc::interrupted,
            std::errc::bad_address, std::errc::invalid_argument, std::errc::bad_file_descriptor,
            std::errc::operation_not_supported, std::errc::read_only_file_system, std::errc::no_space_on_device,
            std::errc::file_too_large, std::errc::timed_out, std::errc::no_lock_available,
            std::errc::host_unreachable, std::errc::network_down, std::errc::connection_reset,
        };
        for (std::errc e : errors) {
            const std::error_code code = std::make_error_code(e);
            const QString text = platform::systemErrorText(code);
            QVERIFY2(!text.isEmpty() && text.front().unicode() > 0x7f && !text.contains(QString::fromStdString(code.message())),
                     qPrintable(QStringLiteral("%1: %2").arg(code.value()).arg(text)));
        }
        QCOMPARE(platform::systemErrorText(std::make_error_code(std::errc::too_many_symbolic_link_levels)),
                 QStringLiteral("ｼﾝﾎﾞﾘｯｸﾘﾝｸが多すぎるか､ﾘﾝｸが循環しています"));
        QCOMPARE(platform::systemErrorText(std::make_error_code(std::errc::io_error)),
                 QStringLiteral("読み書きの途中でｴﾗｰが発生しました(入出力ｴﾗｰ)"));
#ifdef ESTALE
        QCOMPARE(platform::systemErrorText(std::error_code(ESTALE, std::generic_category())),
                 QStringLiteral("ﾈｯﾄﾜｰｸ上のﾌｧｲﾙが置き換えられました｡もう一度開いてください"));
#endif
        // An error no open or read gives still gets a Japanese lead.
        QVERIFY(platform::systemErrorText(std::make_error_code(std::errc::broken_pipe)).startsWith(QStringLiteral("ｼｽﾃﾑのｴﾗｰ ")));
    }

    // A device or a growing file is read no further than the limit.
    void endlessInput_data()
    {
        QTest::addColumn<bool>("sequential");
        QTest::newRow("a pipe that never ends") << true;
        QTest::newRow("a file that keeps growing") << false;
    }
    void endlessInput()
    {
        QFETCH(bool, sequential);
        EndlessDevice in(sequential);
        QVERIFY(in.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        verifyRefused(importError(in), {kName, "は大きすぎるため読み込めません(64 MB を超えています)｡" + kTooLarge});
        QVERIFY2(in.delivered() <= kLimit + 1, qPrintable(QString::number(in.delivered())));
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
        writeTestFile(path(), file);
        ChangingFile in(path(), [&] { writeTestFile(path(), changed); });
        QVERIFY(in.open(QIODevice::ReadOnly));
        verifyRefused(importError(in), {kName});
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("fragments");
        for (const RefusedFile &f : refusedFileCases())
            QTest::newRow(f.name) << f.content << f.fragments;
        const QDate next = QDate(1000, 1, 1).addDays(kManyLines);
        const QByteArray badLast = next.toString(QStringLiteral("yyyy/M/d,x")).toLatin1();
        QTest::newRow("a million lines and a bad last one")
            << kHeader + goodLines(kManyLines, 1000) + badLast
            << QStringList{QStringLiteral("%1 行目").arg(6 + kManyLines + 1), QString::fromLatin1(badLast)};
    }
    void refusedFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, fragments);
        writeTestFile(path(), content);
        QString error;
        try {
            importCsvFile(*dm, path());
        } catch (const TavoError &e) {
            error = e.message();
        }
        QVERIFY2(error.size() < 500, "the message is too long for a message box");
        verifyRefused(error, fragments << QDir::toNativeSeparators(path()));
    }
};

QTEST_GUILESS_MAIN(TestImportFaults)
#include "test_import_faults.moc"
