#include "CaseBlindFolder.h"
#include "CsvFixtures.h"
#include "TestFiles.h"
#include "app/Dialogs.h"
#include "app/tavoU.h"
#include "data/Dm.h"
#include "tools/ConsoleDevice.h"
#include "tools/ForecastCommand.h"

#include <QDir>
#include <QFile>
#include <QLineSeries>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <numbers>
#include <optional>

// Out of memory is simulated differently under AddressSanitizer, whose
// operator new aborts instead of throwing.
#if defined(__SANITIZE_ADDRESS__)
#define TAVO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVO_ASAN 1
#endif
#endif
#ifdef Q_OS_LINUX
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

struct Run {
    int status;
    QStringList lines;
    QString err;
};

Run forecast(const QStringList &args)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    const int status = runForecastCommand(args, o, e);
    o.flush();
    e.flush();
    return {status, out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), err};
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

QByteArray year2023()
{
    QByteArray out = "h\r\n\r\nh\r\nh\r\n,,,\r\nh\r\n";
    QDate d(2023, 1, 1);
    for (int i = 0; i < 365; ++i, d = d.addDays(1))
        out += QStringLiteral("%1/%2/%3,%4,8,1\r\n").arg(d.year()).arg(d.month()).arg(d.day())
                   .arg(15 + 12 * std::sin((i - 100) / 58.0), 0, 'f', 1).toLatin1();
    return out;
}

} // namespace

class TestForecastCli : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString csv;

private slots:
    void initTestCase()
    {
        csv = writeTestFile(dir.filePath(QStringLiteral("data.csv")), year2023());
    }

    void seededRunsRepeat()
    {
        const Run a = forecast({"--seed", "5", "--from", "2027-06-01", csv});
        const Run b = forecast({"--seed", "5", "--from", "2027-06-01", csv});
        QCOMPARE(a.status, 0);
        QCOMPARE(a.lines, b.lines);
        QCOMPARE(a.lines.size(), 366);
        QCOMPARE(a.lines.first().left(11), QStringLiteral("2027-06-01,"));
        QCOMPARE(a.lines.last().left(11), QStringLiteral("2028-05-31,"));
        QVERIFY(a.lines.filter(QStringLiteral("2028-02-29,")).size() == 1);
        QCOMPARE(a.err.section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("365 records, highest 27.0 °C, lowest 3.0 °C, from 2023-01-01 to 2023-12-31 (365 days), "
                                "1 blank line skipped, 5 lines not read (lines 1-6, neither header nor day)"));
        for (const QString &line : a.lines)
            QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d,-?\\d+\\.\\d\\d$")).match(line).hasMatch());
        const Run c = forecast({"--seed", "6", "--from", "2027-06-01", csv});
        QVERIFY(c.lines != a.lines);
    }

    void diagram()
    {
        const QString png = dir.filePath(QStringLiteral("net.png"));
        QCOMPARE(forecast({"--seed", "1", "--diagram", png, csv}).status, 0);
        QCOMPARE(QImage(png).size(), QSize(400, 300));
    }

    // The first line on standard error counts what the window's end message
    // counts: records, extremes, the days the file holds and the lines left
    // out or not read.
    void summary_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("line");
        const QByteArray day1 = "2024/7/1,29.4,8,1\r\n", day2 = "2024/7/2,31.4,8,1\r\n";
        QTest::newRow("one record") << kAgencyHeader + day1
                                    << "1 record, highest 29.4 °C, lowest 29.4 °C, from 2024-07-01 to 2024-07-01 (1 day)";
        QTest::newRow("one missing observation") << kAgencyHeader + day1 + "2024/7/2,,0,1\r\n" + "2024/7/3,31.4,8,1\r\n"
                                                 << "2 records, highest 31.4 °C, lowest 29.4 °C, from 2024-07-01 to "
                                                    "2024-07-03 (3 days), 1 missing observation skipped";
        QTest::newRow("one blank line") << kAgencyHeader + day1 + "\r\n" + day2
                                        << "2 records, highest 31.4 °C, lowest 29.4 °C, from 2024-07-01 to 2024-07-02 "
                                           "(2 days), 1 blank line skipped";
        QTest::newRow("both") << kAgencyHeader + "2024/6/30,,0,1\r\n\r\n" + day1 + day2 + "2024/7/3,,1,1\r\n\r\n"
                              << "2 records, highest 31.4 °C, lowest 29.4 °C, from 2024-06-30 to 2024-07-03 (4 days), "
                                 "2 missing observations and 2 blank lines skipped";
        QTest::newRow("every flag, out of order, a line not read")
            << kAgencyHeader + "note\r\n" + day2 + day1 + "2024/7/3,33.3,4,1\r\n2024/7/4,35.1,2,1\r\n2024/7/5,36.0,0,1\r\n"
            << "2 records, highest 31.4 °C, lowest 29.4 °C, from 2024-07-01 to 2024-07-05 (5 days), "
               "1 value flagged not observed, 1 doubtful value and 1 value from too little data skipped, "
               "line 7 not read (neither header nor day), dates out of order from line 9 (kept in file order)";
        QTest::newRow("two stations")
            << agencyHeader(",東京,東京,東京,横浜,横浜,横浜",
                            "年月日,最高気温(℃),最高気温(℃),最高気温(℃),最高気温(℃),最高気温(℃),最高気温(℃)") +
                   "2024/7/1,29.4,8,1,28.0,8,1\r\n"
            << "1 record, highest 29.4 °C, lowest 29.4 °C, from 2024-07-01 to 2024-07-01 (1 day), "
               "station 東京 (the first of 2)";
    }
    void summary()
    {
        QFETCH(QByteArray, content);
        const QString file = writeTestFile(dir.filePath(QStringLiteral("summary.csv")), content);
        const Run r = forecast({"--seed", "3", file});
        QCOMPARE(r.status, 0);
        QTEST(r.err.section(QLatin1Char('\n'), 0, 0), "line");
        QCOMPARE(r.lines.size(), 366);
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("content"); // data.csv in the current folder
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("fragments");
        // Every file the import refuses: status 1 and the import's message.
        for (const RefusedFile &f : refusedFileCases())
            QTest::newRow(f.name) << QStringList{} << f.content << 1 << (QStringList(f.fragments) << "「data.csv」");
        QTest::newRow("missing file") << QStringList{"nowhere.csv"} << QByteArray() << 1
                                      << QStringList{"「nowhere.csv」を開けません: ﾌｧｲﾙがありません"};
        QTest::newRow("unknown option") << QStringList{"--fast"} << QByteArray() << 2
                                        << QStringList{"unknown option --fast"};
        QTest::newRow("bad date") << QStringList{"--from", "2024-02-30"} << QByteArray() << 2 << QStringList{"--from"};
        QTest::newRow("bad seed") << QStringList{"--seed", "-1"} << QByteArray() << 2 << QStringList{"--seed"};
        QTest::newRow("value missing") << QStringList{"--seed"} << QByteArray() << 2 << QStringList{"needs a value"};
        QTest::newRow("two files") << QStringList{"a.csv", "b.csv"} << QByteArray() << 2 << QStringList{"only one"};
        // Every printed day has a four-digit year.
        QTest::newRow("--from 9999-12-01") << QStringList{"--from", "9999-12-01"} << QByteArray() << 2
                                           << QStringList{"--from 9999-12-01: the 366 days of the forecast would run past 9999-12-31"};
        QTest::newRow("--from 9999-01-01") << QStringList{"--from", "9999-01-01"} << QByteArray() << 2
                                           << QStringList{"run past 9999-12-31"};

    }
    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, fragments);
        QTemporaryDir here;
        const CurrentDir inHere(here.path());
        writeTestFile(QStringLiteral("data.csv"), content);
        const Run r = forecast(args);
        QTEST(r.status, "status");
        QVERIFY2(r.err.startsWith(QStringLiteral("tavo-forecast: ")), qPrintable(r.err));
        for (const QString &fragment : fragments)
            QVERIFY2(r.err.contains(fragment), qPrintable(QStringLiteral("「%1」 not in: %2").arg(fragment, r.err)));
        QVERIFY(r.lines.isEmpty());
    }

    // --diagram never takes the place of the CSV it reads, of the file the
    // forecast goes to, of a folder or of anything but a regular file: it is
    // refused before the import, with status 1, and nothing changes.
    void diagramRefusals_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("stdoutFile"); // in the folder; empty: a pipe
        QTest::addColumn<QString>("reason");
        const QString csvItself = QStringLiteral("読み込む CSV ﾌｧｲﾙ「data.csv」と同じﾌｧｲﾙです(上書きするとﾃﾞｰﾀが失われます)");
        const QString notRegular = QStringLiteral("通常のﾌｧｲﾙではありません(装置やﾊﾟｲﾌﾟには書き込みません)");
        QTest::newRow("the CSV") << "data.csv" << "" << csvItself;
        QTest::newRow("the CSV, spelt another way") << "./sub/../data.csv" << "" << csvItself;
        QTest::newRow("the CSV through a symbolic link") << "link.png" << "" << csvItself;
        QTest::newRow("the CSV through a hard link") << "hard.png" << "" << csvItself;
        QTest::newRow("the CSV in a linked folder") << "linked/data.csv" << "" << csvItself;
        QTest::newRow("a folder") << "sub" << "" << QStringLiteral("ﾌｧｲﾙではなくﾌｫﾙﾀﾞです");
        QTest::newRow("a FIFO") << "fifo" << "" << notRegular;
        QTest::newRow("a socket") << "socket" << "" << notRegular;
        // The null device's own node, made in the folder: a fault must not
        // cost the system its /dev/null.
        QTest::newRow("a device") << "null" << "" << notRegular;
        QTest::newRow("standard output, a pipe") << "/dev/stdout" << "" << notRegular;
        QTest::newRow("standard output, a file") << "/dev/stdout" << "out.txt"
                                                 << QStringLiteral("予想を書き出している標準出力と同じﾌｧｲﾙです");
        QTest::newRow("the file standard output goes to") << "out.txt" << "out.txt"
                                                          << QStringLiteral("予想を書き出している標準出力と同じﾌｧｲﾙです");
    }
    void diagramRefusals()
    {
#ifndef Q_OS_LINUX
        QSKIP("FIFOs, /dev and /dev/stdout are Linux's");
#else
        QFETCH(QString, target);
        QFETCH(QString, stdoutFile);
        QFETCH(QString, reason);
        QTemporaryDir work;
        const QDir folder(work.path());
        const QByteArray data = year2023();
        writeTestFile(folder.filePath(QStringLiteral("data.csv")), data);
        QVERIFY(folder.mkdir(QStringLiteral("sub")));
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("data.csv")), folder.filePath(QStringLiteral("link.png"))));
        QVERIFY(QFile::link(folder.path(), folder.filePath(QStringLiteral("linked"))));
        QVERIFY(::link(QFile::encodeName(folder.filePath(QStringLiteral("data.csv"))).constData(),
                       QFile::encodeName(folder.filePath(QStringLiteral("hard.png"))).constData()) == 0);
        QVERIFY(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("fifo"))).constData(), 0600) == 0);
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(listener >= 0);
        const auto closeListener = qScopeGuard([listener] { ::close(listener); });
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray socketPath = QFile::encodeName(folder.filePath(QStringLiteral("socket")));
        QVERIFY(socketPath.size() < qsizetype(sizeof address.sun_path));
        std::memcpy(address.sun_path, socketPath.constData(), std::size_t(socketPath.size()));
        QVERIFY(::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0);
        if (target == QLatin1String("null")
            && ::mknod(QFile::encodeName(folder.filePath(target)).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("making a device node needs root");
        if (!stdoutFile.isEmpty())
            writeTestFile(folder.filePath(stdoutFile), QByteArray());
        const QStringList before = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        QProcess p;
        p.setWorkingDirectory(folder.path());
        if (!stdoutFile.isEmpty())
            p.setStandardOutputFile(folder.filePath(stdoutFile));
        p.start(QStringLiteral(TAVO_FORECAST_BIN), {"--seed", "1", "--diagram", target, "data.csv"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // Only the message: nothing was imported, trained or printed.
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()),
                 QStringLiteral("tavo-forecast: 図をﾌｧｲﾙ「%1」に保存できません: %2｡\n").arg(target, reason));
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(p.readAllStandardOutput(), QByteArray());
        if (!stdoutFile.isEmpty())
            QCOMPARE(QFileInfo(folder.filePath(stdoutFile)).size(), 0);

        QFile csv(folder.filePath(QStringLiteral("data.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QCOMPARE(csv.readAll(), data);
        QCOMPARE(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        QVERIFY(QFileInfo(folder.filePath(QStringLiteral("link.png"))).isSymLink());
        for (const char *special : {"fifo", "socket"})
            QVERIFY2(!QFileInfo(folder.filePath(QLatin1String(special))).isFile(), special);
        if (target == QLatin1String("null"))
            QVERIFY(!QFileInfo(folder.filePath(target)).isFile());
#endif
    }

    // The training check on standard error, after the import summary. The
    // two stations give the same verdict from any starting weights, so the
    // test means the same with every C library's rand(): months alternating
    // between 35 and -5 °C defeat every 3-3-1 network (22.3-23.1 °C from
    // seeds 1-30) while the monthly normals miss only the fixture's tenths
    // (0.29 °C); a mild station (19-21 °C) is learned to 1.1-1.4 °C. A
    // forecast is made either way.
    void trainingCheckOnStandardError()
    {
        const QString alternating = writeTestFile(
            dir.filePath(QStringLiteral("alternating.csv")),
            kAgencyHeader + dataLines(QDate(2023, 1, 1), 365, [](int i) {
                return QDate(2023, 1, 1).addDays(i).month() % 2 ? 35 : -5;
            }));
        const QString mild = writeTestFile(dir.filePath(QStringLiteral("mild.csv")),
                                           kAgencyHeader + dataLines(QDate(2023, 1, 1), 365, [](int i) {
                                               return int(std::lround(20 + std::cos(2 * std::numbers::pi * (i - 201) / 365.25)));
                                           }));

        const QRegularExpression figures(QStringLiteral(
            "^fit on the (\\d+) training records \\(RMSE\\): network (\\d+\\.\\d\\d) °C, monthly normals (\\d+\\.\\d\\d) °C$"));
        const QRegularExpression judged(QStringLiteral(
            "^forecast from (\\S+) against the monthly normals of the records \\(RMSE\\): (\\d+\\.\\d\\d) °C over "
            "(\\d+) days; months without records: (.*)$"));
        const Run bad = forecast({"--seed", "1", "--from", "2024-01-01", alternating});
        QCOMPARE(bad.status, 0);
        QCOMPARE(bad.lines.size(), 366);
        // The summary, the two figures, then the warning.
        const QStringList err = bad.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(err.size() >= 7, qPrintable(bad.err));
        QVERIFY(err[0].startsWith(QStringLiteral("365 records, highest 35.9 °C, lowest -5.9 °C")));
        const QRegularExpressionMatch m = figures.match(err[1]);
        QVERIFY2(m.hasMatch(), qPrintable(err[1]));
        QCOMPARE(m.captured(1), QStringLiteral("365"));
        QCOMPARE(m.captured(3), QStringLiteral("0.29"));
        QVERIFY2(m.captured(2).toDouble() > 3.0, qPrintable(err[1]));
        const QRegularExpressionMatch j = judged.match(err[2]);
        QVERIFY2(j.hasMatch(), qPrintable(err[2]));
        QCOMPARE(j.captured(1), QStringLiteral("2024-01-01"));
        QCOMPARE(j.captured(3), QStringLiteral("366"));
        QCOMPARE(j.captured(4), QStringLiteral("none"));
        QCOMPARE(err[3], QStringLiteral("この予想は信頼できません｡"));
        QCOMPARE(err[4], QStringLiteral("学習したﾃﾞｰﾀでの誤差(RMSE)は､ﾈｯﾄﾜｰｸが %1℃ で､月ごとの平均気温で予測した場合の 0.3℃ より大きくなっています｡")
                             .arg(m.captured(2).toDouble(), 0, 'f', 1));
        // No network follows the months either way: its forecast lies far from the normals.
        QVERIFY2(j.captured(2).toDouble() > 3.1, qPrintable(err[2]));
        QVERIFY2(err[5].startsWith(QStringLiteral("予想が記録の月ごとの平均気温から離れています(差のRMSE %1℃)｡")
                                       .arg(j.captured(2).toDouble(), 0, 'f', 1)),
                 qPrintable(err[5]));
        QCOMPARE(err.last(), QStringLiteral("予測する年に近い最近の10年分以上のﾃﾞｰﾀをﾀﾞｳﾝﾛｰﾄﾞして読み込むか､もう一度学習してください｡"));

        // January to June 2024, forecast from July: half the months have no
        // record, and January to June 2025 (181 days) are compared.
        QFile sample(QStringLiteral(TAVO_SAMPLE_DIR "/jma-daily-max-combined.csv"));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        const QString halfYear = writeTestFile(dir.filePath(QStringLiteral("half-year.csv")),
                                               sample.readAll().split('\n').mid(0, 6 + 182).join('\n') + '\n');
        const Run half = forecast({"--seed", "1", "--from", "2024-07-01", halfYear});
        QCOMPARE(half.status, 0);
        QCOMPARE(half.lines.size(), 366);
        QVERIFY2(half.err.contains(QStringLiteral(" °C over 181 days; months without records: 7 8 9 10 11 12\n")),
                 qPrintable(half.err));
        QVERIFY2(half.err.contains(QStringLiteral("ﾃﾞｰﾀには 7月､8月､9月､10月､11月､12月 の記録がなく､その月の予想には根拠がありません｡\n"
                                                  "1年を通した最近の10年分以上のﾃﾞｰﾀをﾀﾞｳﾝﾛｰﾄﾞして読み込んでください｡\n")),
                 qPrintable(half.err));

        const Run good = forecast({"--seed", "1", "--from", "2024-01-01", mild});
        QCOMPARE(good.status, 0);
        QCOMPARE(good.lines.size(), 366);
        const QStringList quiet = good.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(quiet.size(), 3);
        QVERIFY(quiet[0].startsWith(QStringLiteral("365 records, highest ")));
        const QRegularExpressionMatch q = figures.match(quiet[1]);
        QVERIFY2(q.hasMatch() && q.captured(3) == QLatin1String("0.40"), qPrintable(good.err));
        const QRegularExpressionMatch g = judged.match(quiet[2]);
        QVERIFY2(g.hasMatch() && g.captured(2).toDouble() <= 3.1 && g.captured(4) == QStringLiteral("none"),
                 qPrintable(good.err));
    }

    // The last day that can be printed.
    void lastPossibleStart()
    {
        const Run r = forecast({"--seed", "1", "--from", "9998-12-31", csv});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.lines.size(), 366);
        QVERIFY(r.lines.last().startsWith(QStringLiteral("9999-12-31,")));
    }

    // Output that cannot be written whole: the message and status 1, and no
    // diagram cut short. A file-size limit stands in for a full disk; past
    // it the write fails with EFBIG, and the program is not killed.
    void outputFailures_data()
    {
        QTest::addColumn<QString>("stdoutFile"); // empty: a pipe
        QTest::addColumn<QString>("diagram");    // in the output folder; empty: none
        QTest::addColumn<qint64>("sizeLimit");   // bytes; 0: none
        QTest::addColumn<QString>("message");
        QTest::newRow("standard output to /dev/full") << "/dev/full" << "" << qint64(0)
                                                      << "tavo-forecast: 予想を標準出力に書き込めません: ﾃﾞｨｽｸの空きがありません｡\n";
        QTest::newRow("standard output to a full file") << "out.txt" << "" << qint64(2000)
                                                        << "tavo-forecast: 予想を標準出力に書き込めません: ﾌｧｲﾙが大きすぎます｡\n";
        QTest::newRow("diagram to a full file") << "" << "net.png" << qint64(2000)
                                                << "tavo-forecast: 図をﾌｧｲﾙ「%1」に保存できません: ﾌｧｲﾙが大きすぎます｡\n";
        QTest::newRow("diagram into a missing folder")
            << "" << "nowhere/net.png" << qint64(0)
            << "tavo-forecast: 図をﾌｧｲﾙ「%1」に保存できません: ﾌｧｲﾙまたはﾌｫﾙﾀﾞがありません｡\n";
    }
    void outputFailures()
    {
#ifndef Q_OS_LINUX
        QSKIP("/dev/full and RLIMIT_FSIZE are Linux's");
#else
        QFETCH(QString, stdoutFile);
        QFETCH(QString, diagram);
        QFETCH(qint64, sizeLimit);
        QFETCH(QString, message);
        QTemporaryDir out;
        const QString png = out.filePath(diagram);
        QProcess p;
        if (!stdoutFile.isEmpty())
            p.setStandardOutputFile(stdoutFile.startsWith('/') ? stdoutFile : out.filePath(stdoutFile));
        if (sizeLimit > 0) {
            // As a shell's ulimit -f leaves it: the signal that ends a
            // process writing past the limit is not ignored for it.
            p.setChildProcessModifier([sizeLimit] {
                ::signal(SIGXFSZ, SIG_DFL);
                const rlimit size{rlim_t(sizeLimit), rlim_t(sizeLimit)};
                ::setrlimit(RLIMIT_FSIZE, &size);
            });
        }
        QStringList args{"--seed", "1", "--from", "2025-01-01"};
        if (!diagram.isEmpty())
            args << "--diagram" << png;
        p.start(QStringLiteral(TAVO_FORECAST_BIN), args << csv);
        QVERIFY(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(err.endsWith(message.contains("%1") ? message.arg(png) : message), qPrintable(err));
        QCOMPARE(p.exitCode(), 1);
        // Nothing but what was asked for is left in the folder, and no diagram cut short.
        const QStringList left = QDir(out.path()).entryList(QDir::Files);
        QCOMPARE(left, stdoutFile == "out.txt" ? QStringList{"out.txt"} : QStringList{});
        if (!diagram.isEmpty())
            QCOMPARE(p.readAllStandardOutput(), QByteArray());
#endif
    }

    // Where the file system ignores case (Windows, macOS), the CSV in other
    // capitals is the CSV.
    void diagramRefusesTheCsvInAnyCase()
    {
        const CaseBlindFolder blind;
        if (blind.path().isEmpty())
            QSKIP("no folder that ignores case: needs root, a loop device and exFAT's tools");
        const QDir folder(blind.path());
        const QByteArray data = year2023();
        writeTestFile(folder.filePath(QStringLiteral("data.csv")), data);
        QProcess p;
        p.setWorkingDirectory(folder.path());
        p.start(QStringLiteral(TAVO_FORECAST_BIN), {"--seed", "1", "--diagram", "Data.CSV", "data.csv"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()),
                 QStringLiteral("tavo-forecast: 図をﾌｧｲﾙ「Data.CSV」に保存できません: "
                                "読み込む CSV ﾌｧｲﾙ「data.csv」と同じﾌｧｲﾙです(上書きするとﾃﾞｰﾀが失われます)｡\n"));
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(folder.entryList(QDir::Files), QStringList{"data.csv"});
        QCOMPARE(contentOf(folder.filePath(QStringLiteral("data.csv"))), data);
    }

    // A Windows console is given whole characters, wherever the stream's
    // writes cut the UTF-8 bytes; one that refuses text fails the stream,
    // which the command reports.
    void consoleGetsWholeCharacters()
    {
        const QString text = QStringLiteral("tavo-forecast: 図をﾌｧｲﾙ「ｸﾞﾗﾌ.png」に保存できません: ﾌｧｲﾙではなくﾌｫﾙﾀﾞです｡\n");
        const QByteArray bytes = text.toUtf8();
        for (qsizetype cut = 1; cut < bytes.size(); ++cut) {
            QStringList writes;
            ConsoleDevice console([&writes](QStringView t) {
                writes << t.toString();
                return true;
            });
            QCOMPARE(console.write(bytes.left(cut)), cut);
            QCOMPARE(console.write(bytes.mid(cut)), bytes.size() - cut);
            QCOMPARE(writes.join(QString()), text);
            for (const QString &w : writes)
                QVERIFY2(!w.contains(QChar::ReplacementCharacter), qPrintable(QStringLiteral("cut at %1").arg(cut)));
        }
        ConsoleDevice refusing([](QStringView) { return false; });
        QTextStream out(&refusing);
        out << text;
        out.flush();
        QCOMPARE(out.status(), QTextStream::WriteFailed);
    }

    // The real process: out of memory ends it with the window's message and
    // status 1, not with an abort. Reading a 20 MB file takes one allocation
    // of more than 20 MB, which is made to fail.
    void outOfMemory()
    {
        const QString big = dir.filePath(QStringLiteral("big.csv"));
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(20 << 20));
        f.close();
        QProcess p;
#ifdef TAVO_ASAN
        // malloc, which Qt's containers use, then returns null and Qt throws
        // std::bad_alloc.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   QStringLiteral("allocator_may_return_null=1:max_allocation_size_mb=8:detect_leaks=1"));
        p.setProcessEnvironment(env);
#elif defined(Q_OS_LINUX)
        // The heap only: unlike the address space, it does not count the
        // libraries, so a fixed limit holds whatever the build maps.
        p.setChildProcessModifier([] {
            const rlimit heap{16 << 20, 16 << 20};
            ::setrlimit(RLIMIT_DATA, &heap);
        });
#else
        QSKIP("no way to limit the memory of a child process here");
#endif
        p.start(QStringLiteral(TAVO_FORECAST_BIN), {big});
        QVERIFY(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(err.contains(QStringLiteral("tavo-forecast: ﾒﾓﾘが足りません｡処理を中止しました｡\n")), qPrintable(err));
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(p.readAllStandardOutput(), QByteArray());
    }

    void theProgramItself()
    {
        QProcess p;
        p.start(QStringLiteral(TAVO_FORECAST_BIN), {"--seed", "2", "--from", "2025-01-01", csv});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardOutput().count('\n'), 366);
        p.start(QStringLiteral(TAVO_FORECAST_BIN), {"--help"});
        QVERIFY(p.waitForFinished(60000));
        const QString help = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY(help.contains(QStringLiteral("--diagram")) && help.contains(QStringLiteral("使い方")));
        // The training check's figures and warning, in both languages.
        QVERIFY(help.contains(QStringLiteral("fit on the 366 training records (RMSE)")));
        QVERIFY(help.contains(QStringLiteral("1.5 倍より大きく､しかも 3℃ を超える")));
        QVERIFY(help.contains(QStringLiteral("forecast from 2025-01-01 against the monthly normals of the records (RMSE)")));
        QVERIFY(help.contains(QStringLiteral("予想が平均気温から 3.1℃ より離れているとき")));
        p.start(QStringLiteral(TAVO_FORECAST_BIN), {"--nope"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 2);
    }

    void windowAndCommandAgree()
    {
        const Run cli = forecast({"--seed", "11", "--from", "2025-03-01", csv});
        QCOMPARE(cli.status, 0);

        // The folder, the boxes and the global data module come back however the test ends.
        std::optional<CurrentDir> inDir(std::in_place, dir.path());
        struct Restore {
            dialogs::Box message = dialogs::setMessageBox([](const QString &) {});
            dialogs::Box error = dialogs::setErrorBox({});
            Tdm *module = dm;
            ~Restore()
            {
                dialogs::setMessageBox(message);
                dialogs::setErrorBox(error);
                dm = module;
            }
        } restore;
        QStringList errors;
        dialogs::setErrorBox([&](const QString &t) { errors << t; });
        Tdm module;
        dm = &module;
        TtavoF form;
        form.linkDataSource(module);
        form.setTrainingSeed(11);
        form.setToday([] { return QDate(2025, 3, 1); });
        form.FormActivate();
        form.a07rdB->click();
        form.a02lnb->click();
        form.a03ysB->click();
        inDir.reset();
        QVERIFY(errors.isEmpty());

        const auto points = form.Series1->points();
        QCOMPARE(points.size(), cli.lines.size());
        for (int i = 0; i < points.size(); ++i) {
            const QStringList f = cli.lines[i].split(QLatin1Char(','));
            QCOMPARE(f[0], QDateTime::fromMSecsSinceEpoch(qint64(points[i].x())).date().toString(Qt::ISODate));
            QCOMPARE(f[1], QString::number(points[i].y(), 'f', 2));
        }
    }
};

QTEST_MAIN(TestForecastCli)
#include "test_forecast_cli.moc"
