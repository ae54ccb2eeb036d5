/*
 * Drives the tavo-forecast command in two ways and checks what it prints, returns and leaves on
 * disk. For argument parsing, summaries and forecast lines it calls runForecastCommand in process,
 * with string-backed streams. When exit codes, redirected streams, links, rights, resource limits
 * or out-of-memory matter, it starts the built binary TAVO_FORECAST_BIN with QProcess. Most tests
 * share one fixture, a year of 2023 days that initTestCase writes into the suite's temporary
 * folder. Platform-dependent cases ask conditions::supports first and skip when the system cannot
 * stage them. The last test compares the command's numbers, point by point, with the window's
 * series for the same seed and start day.
 */
#include "CsvFixtures.h"
#include "TestFiles.h"
#include "app/Dialogs.h"
#include "app/tavoU.h"
#include "data/Dm.h"
#include "common/platform/ConsoleDevice.h"
#include "tools/ForecastCommand.h"
#include "common/platform/Platform.h"
#include "system/SystemConditions.h"

#include <QCryptographicHash>
#include <QSysInfo>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineSeries>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>
#include <system_error>

// Out of memory is simulated differently under AddressSanitizer, whose
// operator new aborts instead of throwing.
#if defined(__SANITIZE_ADDRESS__)
#define TAVO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// GCC announces AddressSanitizer with __SANITIZE_ADDRESS__ and Clang through __has_feature, so
// either compiler ends up defining TAVO_ASAN.
#define TAVO_ASAN 1
#endif
#endif

namespace {

using conditions::Condition;

// What the command wrote, as a reader sees the text: on Windows the C
// library ends its lines with CR LF.
QString textOf(const QByteArray &bytes) { return QString::fromUtf8(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

// status is runForecastCommand's return value: 0 on success, 1 for file and output failures, 2 for
// bad arguments. lines is standard output split at '\n' with empty parts dropped, so the final
// newline adds no line. err is standard error whole.
struct Run {
    int status;
    QStringList lines;
    QString err;
};

// Both QTextStreams buffer, so they are flushed before their strings are read; otherwise out and
// err could be missing text the command already wrote.
Run forecast(const QStringList &args)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    const int status = runForecastCommand(args, o, e);
    o.flush();
    e.flush();
    return {status, out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), err};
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

// dir lives for the whole suite, so csv, the file written once in initTestCase, stays valid for
// every test function that reads it.
class TestForecastCli : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString csv;

private slots:
    void initTestCase()
    {
        csv = writeTestFile(dir.filePath(QStringLiteral("data.csv")), year2023());
    }

    // The same seed and start must print the same lines, and another seed must change them. From
    // 2027-06-01 the 366 lines end on 2028-05-31, because the span takes in 29 February 2028,
    // which must appear exactly once.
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
        // section(0, 0) takes only the first line of standard error, the import summary; the
        // training-check lines follow it.
        QCOMPARE(a.err.section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("365 records, highest 27.0 °C, lowest 3.0 °C, from 2023-01-01 to 2023-12-31 (365 days), "
                                "1 blank line skipped, 5 lines not read (lines 1-6, neither header nor day)"));
        // Every line is an ISO date, a comma and a temperature with exactly two decimals, possibly
        // negative.
        for (const QString &line : a.lines)
            QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d,-?\\d+\\.\\d\\d$")).match(line).hasMatch());
        const Run c = forecast({"--seed", "6", "--from", "2027-06-01", csv});
        QVERIFY(c.lines != a.lines);
    }

    void diagram()
    {
        const QString png = dir.filePath(QStringLiteral("net.png"));
        QCOMPARE(forecast({"--seed", "1", "--diagram", png, csv}).status, 0);
        // Loading the saved file as a QImage checks that a readable 400×300 image was written.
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
        // Two stations of three columns each. Only the first station's values are read, and the
        // summary names it.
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
        // Every row rewrites the same summary.csv. The forecast still prints all 366 days, however
        // few records there are.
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
        // The data.csv written for this row is empty and unused; the named file does not exist in
        // the fresh folder.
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
    // Each row runs in its own temporary folder made current through CurrentDir, so the default
    // data.csv and any relative paths resolve there. A failure must print no forecast line and
    // must prefix its message with the program's name.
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
        // stdoutFile, when set, is where the child's standard output is redirected, so the target
        // can be compared with the forecast's own file.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("stdoutFile"); // in the folder; empty: a pipe
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("needs");          // a Condition, or -1 for none
        const QString csvItself = QStringLiteral("読み込む CSV ﾌｧｲﾙ「data.csv」と同じﾌｧｲﾙです(上書きするとﾃﾞｰﾀが失われます)");
        const QString notRegular = QStringLiteral("通常のﾌｧｲﾙではありません(装置やﾊﾟｲﾌﾟには書き込みません)");
        // The three names hold the Condition values as ints, because the "needs" column is an int
        // and -1 has to mean no requirement.
        const int none = -1, links = int(Condition::SymbolicLinks), devices = int(Condition::DeviceFiles);
        QTest::newRow("the CSV") << "data.csv" << "" << csvItself << none;
        // This resolves back to data.csv only because "sub" is created in the work folder before
        // the run.
        QTest::newRow("the CSV, spelt another way") << "./sub/../data.csv" << "" << csvItself << none;
        QTest::newRow("the CSV through a symbolic link") << "link.png" << "" << csvItself << links;
        // A hard link is the same file under another name. It is made on every platform, so this
        // row never skips.
        QTest::newRow("the CSV through a hard link") << "hard.png" << "" << csvItself << none;
        QTest::newRow("the CSV in a linked folder") << "linked/data.csv" << "" << csvItself << links;
        QTest::newRow("a folder") << "sub" << "" << QStringLiteral("ﾌｧｲﾙではなくﾌｫﾙﾀﾞです") << none;
        QTest::newRow("a FIFO") << "fifo" << "" << notRegular << int(Condition::Fifo);
        QTest::newRow("a socket") << "socket" << "" << notRegular << int(Condition::LocalSocket);
        // The null device's own node, made in the folder: a fault must not
        // cost the system its /dev/null.
        QTest::newRow("a device") << "null" << "" << notRegular << int(Condition::DeviceNode);
        // With the output a pipe, /dev/stdout is not a regular file. When the output is redirected
        // to out.txt, the next row expects the same-file refusal instead.
        QTest::newRow("standard output, a pipe") << "/dev/stdout" << "" << notRegular << devices;
        QTest::newRow("standard output, a file") << "/dev/stdout" << "out.txt"
                                                 << QStringLiteral("予想を書き出している標準出力と同じﾌｧｲﾙです") << devices;
        QTest::newRow("the file standard output goes to") << "out.txt" << "out.txt"
                                                          << QStringLiteral("予想を書き出している標準出力と同じﾌｧｲﾙです") << none;
    }
    void diagramRefusals()
    {
        QFETCH(QString, target);
        QFETCH(QString, stdoutFile);
        QFETCH(QString, reason);
        QFETCH(int, needs);
        // Rows whose staging the system cannot do are skipped before anything is made.
        if (needs >= 0 && !conditions::supports(Condition(needs))) {
            QSKIP(needs == int(Condition::SymbolicLinks)
                      ? "QFile::link makes a shortcut (.lnk) here, which the system does not follow"
                      : "FIFOs, sockets and /dev are Unix's");
        }
        QTemporaryDir work;
        const QDir folder(work.path());
        const QByteArray data = year2023();
        writeTestFile(folder.filePath(QStringLiteral("data.csv")), data);
        QVERIFY(folder.mkdir(QStringLiteral("sub")));
        // The symbolic links and the FIFO are made only where both are supported. The same flag
        // later decides whether they are checked as untouched.
        const bool unix = conditions::supports(Condition::SymbolicLinks) && conditions::supports(Condition::Fifo);
        if (unix) {
            QVERIFY(QFile::link(folder.filePath(QStringLiteral("data.csv")), folder.filePath(QStringLiteral("link.png"))));
            QVERIFY(QFile::link(folder.path(), folder.filePath(QStringLiteral("linked"))));
            QVERIFY(conditions::makeFifo(folder.filePath(QStringLiteral("fifo"))));
        }
        // The error_code overload reports failure through QVERIFY2 instead of throwing out of the
        // test.
        std::error_code linked;
        std::filesystem::create_hard_link(QFile::encodeName(folder.filePath(QStringLiteral("data.csv"))).toStdString(),
                                          QFile::encodeName(folder.filePath(QStringLiteral("hard.png"))).toStdString(),
                                          linked);
        QVERIFY2(!linked, linked.message().c_str());
        // The socket stays bound while listener lives, for the whole test. Its bound state has to
        // agree with what supports says about local sockets.
        const conditions::BoundSocket listener(folder.filePath(QStringLiteral("socket")));
        QCOMPARE(listener.isBound(), conditions::supports(Condition::LocalSocket));
        if (target == QLatin1String("null") && !conditions::makeNullDevice(folder.filePath(target)))
            QSKIP("making a device node needs root");
        // The stdout file is created empty beforehand, so its size can be checked as still 0 after
        // the refusal.
        if (!stdoutFile.isEmpty())
            writeTestFile(folder.filePath(stdoutFile), QByteArray());
        // The folder's entries, hidden ones included, are snapshotted so the run can be shown to
        // have added, removed or renamed nothing.
        const QStringList before = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        QProcess p;
        p.setWorkingDirectory(folder.path());
        if (!stdoutFile.isEmpty())
            p.setStandardOutputFile(folder.filePath(stdoutFile));
        // The real binary is needed because the target checks compare against the process's own
        // standard output and working folder.
        p.start(QStringLiteral(TAVO_FORECAST_BIN), {"--seed", "1", "--diagram", target, "data.csv"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // Only the message: nothing was imported, trained or printed. The
        // path as the system writes it (backslashes on Windows).
        QCOMPARE(textOf(p.readAllStandardError()),
                 QStringLiteral("tavo-forecast: 図をﾌｧｲﾙ「%1」に保存できません: %2｡\n").arg(QDir::toNativeSeparators(target), reason));
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(p.readAllStandardOutput(), QByteArray());
        if (!stdoutFile.isEmpty())
            QCOMPARE(QFileInfo(folder.filePath(stdoutFile)).size(), 0);

        // The CSV's bytes and the folder's listing must match what they were before the run.
        QFile csv(folder.filePath(QStringLiteral("data.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QCOMPARE(csv.readAll(), data);
        QCOMPARE(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        // A replacement would show up as the link turning into a file, or the FIFO or socket
        // becoming a regular file.
        if (unix) {
            QVERIFY(QFileInfo(folder.filePath(QStringLiteral("link.png"))).isSymLink());
            for (const char *special : {"fifo", "socket"})
                QVERIFY2(!QFileInfo(folder.filePath(QLatin1String(special))).isFile(), special);
        }
        if (target == QLatin1String("null"))
            QVERIFY(!QFileInfo(folder.filePath(target)).isFile());
    }

    // The training check on standard error, after the import summary, in
    // the window's words. Three real years (Seattle, 2012-2014) forecast for
    // 2015 stay quiet from any starting weights; their scatter around the
    // normals, 3.48 °C, was worked out from the file with numpy. One year
    // of a made-up station is too short, half a year lacks months. A
    // forecast is made either way.
    void trainingCheckOnStandardError()
    {
        // The sample's first 6 lines are its header. The next 1096 lines are the days of 2012 to
        // 2014, which is 366 + 365 + 365.
        QFile seattle(QStringLiteral(TAVO_SAMPLE_DIR "/real-seattle-2012-2015.csv"));
        QVERIFY(seattle.open(QIODevice::ReadOnly));
        const QList<QByteArray> seattleLines = seattle.readAll().split('\n');
        const QString threeYears = writeTestFile(dir.filePath(QStringLiteral("seattle.csv")),
                                                 seattleLines.mid(0, 6 + 1096).join('\n') + '\n');
        // These patterns match the three training-check lines that follow the import summary: the
        // records and their scatter, the error on the training data, and the forecast's distance
        // from the normals with the months lacking records.
        const QRegularExpression records(QStringLiteral("^記録: (\\S+)～(\\S+) の ([\\d,]+)件\\(平年値からのばらつき (\\d+\\.\\d\\d)℃\\)$"));
        const QRegularExpression fit(QStringLiteral("^学習したﾃﾞｰﾀでの誤差: (\\d+\\.\\d\\d)℃$"));
        const QRegularExpression judged(
            QStringLiteral("^(\\S+)からの予想と平年値の差: (\\d+\\.\\d\\d)℃\\((\\d+)日\\)､記録のない月: (.*)$"));

        const Run good = forecast({"--seed", "1", "--from", "2015-01-01", threeYears});
        QCOMPARE(good.status, 0);
        QCOMPARE(good.lines.size(), 366);
        const QStringList quiet = good.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Four lines means the summary plus the three check lines, with no warning after them.
        QCOMPARE(quiet.size(), 4);
        QVERIFY(quiet[0].startsWith(QStringLiteral("1096 records, highest 35.6 °C, lowest -1.6 °C")));
        const QRegularExpressionMatch r = records.match(quiet[1]);
        QVERIFY2(r.hasMatch(), qPrintable(quiet[1]));
        QCOMPARE(r.captured(1), QStringLiteral("2012/01/01"));
        QCOMPARE(r.captured(2), QStringLiteral("2014/12/31"));
        QCOMPARE(r.captured(3), QStringLiteral("1,096"));
        QCOMPARE(r.captured(4), QStringLiteral("3.48"));
        QVERIFY2(fit.match(quiet[2]).hasMatch(), qPrintable(quiet[2]));
        const QRegularExpressionMatch g = judged.match(quiet[3]);
        QVERIFY2(g.hasMatch(), qPrintable(quiet[3]));
        QCOMPARE(g.captured(1), QStringLiteral("2015/01/01"));
        // The bound 1.5 × 3.48 = 5.22 °C is tighter than the 1.6 times the help gives as the
        // warning threshold.
        QVERIFY2(g.captured(2).toDouble() <= 1.5 * 3.48, qPrintable(quiet[3]));
        QCOMPARE(g.captured(3), QStringLiteral("366"));
        QCOMPARE(g.captured(4), QStringLiteral("なし"));

        // One year: the figures, then the warning, its figures in the
        // window's words.
        const Run shortRun = forecast({"--seed", "1", "--from", "2024-01-01", csv});
        QCOMPARE(shortRun.status, 0);
        QCOMPARE(shortRun.lines.size(), 366);
        const QStringList err = shortRun.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(err.size() == 8, qPrintable(shortRun.err));
        QVERIFY2(records.match(err[1]).hasMatch() && err[1].contains(QStringLiteral("2023/01/01～2023/12/31 の 365件")),
                 qPrintable(err[1]));
        const QRegularExpressionMatch j = judged.match(err[3]);
        QVERIFY2(j.hasMatch() && j.captured(4) == QStringLiteral("なし"), qPrintable(err[3]));
        QCOMPARE(err[4], QStringLiteral("この予想は信頼できません｡"));
        QCOMPARE(err[5], QStringLiteral("ﾃﾞｰﾀは 2023/01/01～2023/12/31 の 365日分です｡3年分に満たないﾃﾞｰﾀでは､ﾈｯﾄﾜｰｸは季節の変化をうまく学習できません｡"));
        // The warning repeats the difference from err[3], rounded to one decimal.
        QVERIFY2(err[6].startsWith(QStringLiteral("予想と平年値の差 %1℃(記録の日ごとのばらつき ")
                                       .arg(j.captured(2).toDouble(), 0, 'f', 1)),
                 qPrintable(err[6]));
        QCOMPARE(err[7], QStringLiteral("最近の10年分以上のﾃﾞｰﾀをﾀﾞｳﾝﾛｰﾄﾞして読み込んでください｡"));

        // January to June 2024, forecast from July: half the months have no
        // record; the first week of July 2024, the last of December and 1
        // January to 1 July 2025 (7 + 7 + 182 days) have a normal.
        QFile sample(QStringLiteral(TAVO_SAMPLE_DIR "/jma-daily-max-combined.csv"));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        const QString halfYear = writeTestFile(dir.filePath(QStringLiteral("half-year.csv")),
                                               sample.readAll().split('\n').mid(0, 6 + 182).join('\n') + '\n');
        const Run half = forecast({"--seed", "1", "--from", "2024-07-01", halfYear});
        QCOMPARE(half.status, 0);
        QCOMPARE(half.lines.size(), 366);
        // 196 = 7 + 7 + 182, the forecast days within a week of some record.
        QVERIFY2(half.err.contains(QStringLiteral("℃(196日)､記録のない月: 7月､8月､9月､10月､11月､12月\n")),
                 qPrintable(half.err));
        QVERIFY2(half.err.contains(QStringLiteral("ﾃﾞｰﾀには 7月､8月､9月､10月､11月､12月 の記録がなく､その月の予想には根拠がありません｡\n")),
                 qPrintable(half.err));
        QVERIFY2(half.err.endsWith(QStringLiteral("7月､8月､9月､10月､11月､12月 の記録も含む､1年を通したﾃﾞｰﾀをﾀﾞｳﾝﾛｰﾄﾞして読み込んでください｡\n")),
                 qPrintable(half.err));
    }

    // --normals: the normal and the range of the records beside each day.
    // Three years at 15.0 every day: 15 is every day's normal, low and high.
    // Half a year of records: the days of the other months, farther than a
    // week from any record, have none.
    void normalsBesideTheForecast()
    {
        // Three whole years of 15.0 every day, so every day's normal, lowest and highest are all
        // 15.
        QByteArray flatLines = kAgencyHeader;
        for (QDate d(2021, 1, 1); d.year() < 2024; d = d.addDays(1))
            flatLines += d.toString(QStringLiteral("yyyy/M/d")).toLatin1() + ",15.0,8,1\r\n";
        const QString flat = writeTestFile(dir.filePath(QStringLiteral("flat.csv")), flatLines);
        const Run r = forecast({"--seed", "1", "--from", "2024-01-01", "--normals", flat});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.lines.size(), 366);
        // With --normals each line has three more fields after the forecast: the normal, then the
        // lowest and highest record.
        const QRegularExpression line(QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d),-?\\d+\\.\\d\\d,15\\.00,15\\.00,15\\.00$"));
        for (const QString &l : r.lines)
            QVERIFY2(line.match(l).hasMatch(), qPrintable(l));
        QVERIFY(r.lines.first().startsWith(QStringLiteral("2024-01-01,")));
        // The forecast column is what the plain run prints.
        const Run plain = forecast({"--seed", "1", "--from", "2024-01-01", flat});
        // Comparing the first two fields with the plain run shows --normals adds columns without
        // changing the forecast.
        for (int i = 0; i < 366; ++i)
            QCOMPARE(r.lines[i].section(QLatin1Char(','), 0, 1), plain.lines[i]);

        QFile sample(QStringLiteral(TAVO_SAMPLE_DIR "/jma-daily-max-combined.csv"));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        const QString halfYear = writeTestFile(dir.filePath(QStringLiteral("half-normals.csv")),
                                               sample.readAll().split('\n').mid(0, 6 + 182).join('\n') + '\n');
        // Counted from 2025-01-01, index 187 is 7 July and index 358 is 25 December. Both are
        // exactly 7 days from a record day, 30 June and 1 January, while 8 July and 24 December
        // are farther and have empty fields. So the reach of a week is inclusive.
        const Run half = forecast({"--seed", "1", "--from", "2025-01-01", "--normals", halfYear});
        QCOMPARE(half.lines.size(), 366);
        const QRegularExpression full(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d(,-?\\d+\\.\\d\\d){4}$"));
        QVERIFY2(full.match(half.lines[187]).hasMatch(), qPrintable(half.lines[187])); // 7 July
        QVERIFY2(half.lines[188].startsWith(QStringLiteral("2025-07-08,")) && half.lines[188].endsWith(QStringLiteral(",,,")),
                 qPrintable(half.lines[188]));
        QVERIFY2(half.lines[357].endsWith(QStringLiteral(",,,")), qPrintable(half.lines[357])); // 24 December
        QVERIFY2(full.match(half.lines[358]).hasMatch(), qPrintable(half.lines[358]));           // 25 December
        // Wherever a normal is given, the fourth field, the low, must not exceed the fifth, the
        // high.
        for (const QString &l : half.lines) {
            const QStringList f = l.split(QLatin1Char(','));
            QVERIFY2(f[2].isEmpty() || f[3].toDouble() <= f[4].toDouble(), qPrintable(l));
        }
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
    // A diagram into a folder that cannot be written is refused before the
    // work, with the system's own reason: no right to write (the user is
    // not the superuser), a read-only file system.
    void unwritableTargets_data()
    {
        // A single flag chooses between the two ways of making the folder unwritable.
        QTest::addColumn<bool>("readOnlyFileSystem"); // else a folder the user may not write
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder without the right to write") << false << "ｱｸｾｽする権限がありません";
        QTest::newRow("a read-only file system") << true << "読み取り専用の場所です";
    }
    void unwritableTargets()
    {
        QFETCH(bool, readOnlyFileSystem);
        QFETCH(QString, reason);
        if (!conditions::supports(Condition::ReadPermission))
            QSKIP("the rights to write are access lists here, which the test cannot take away");
        QTemporaryDir work;
        const QDir folder(work.path());
        // Others may read the CSV and pass through the folder.
        QVERIFY(QFile::setPermissions(folder.path(), QFile::permissions(folder.path()) | QFileDevice::ReadOther
                                                          | QFileDevice::ExeOther));
        const QString data = writeTestFile(folder.filePath(QStringLiteral("data.csv")), year2023());
        QVERIFY(QFile::setPermissions(data, QFile::permissions(data) | QFileDevice::ReadOther));
        QVERIFY(folder.mkdir(QStringLiteral("closed")));
        const QString closed = folder.filePath(QStringLiteral("closed"));
        std::optional<conditions::SmallFileSystem> mounted;
        QProcess p;
        if (readOnlyFileSystem) {
            // A 1 MiB file system is mounted at "closed" and remounted read-only. Where that needs
            // root or mount is missing, the row skips.
            mounted.emplace(closed, 1 << 20);
            if (!mounted->isMounted()
                || QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), closed}) != 0)
                QSKIP("a read-only file system of the test's own needs root and mount");
        } else {
            // Only the owner gets the right to write the folder; others may just list it and pass
            // through.
            QVERIFY(QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                      | QFileDevice::ReadOther | QFileDevice::ExeOther));
            // The superuser may write anywhere.
            if (platform::runningAsSuperuser() && !conditions::runAsNobody(p))
                QSKIP("the superuser writes any folder, and cannot run the command as \"nobody\" here");
        }
        p.setWorkingDirectory(folder.path());
        // The forecast is thrown away; only standard error and the exit code are checked.
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral(TAVO_FORECAST_BIN), {"--seed", "1", "--diagram", "closed/net.png", "data.csv"});
        QVERIFY(p.waitForFinished(60000));
        // Only the refusal: nothing was imported or trained first.
        QCOMPARE(textOf(p.readAllStandardError()),
                 QStringLiteral("tavo-forecast: 図をﾌｧｲﾙ「%1」に保存できません: %2｡\n")
                     .arg(QDir::toNativeSeparators(QStringLiteral("closed/net.png")), reason));
        QCOMPARE(p.exitCode(), 1);
        // The refusal comes before any write, so no diagram or leftover file appears in "closed".
        QCOMPARE(QDir(closed).entryList(QDir::Files), QStringList());
    }

    void outputFailures_data()
    {
        QTest::addColumn<QString>("stdoutFile"); // empty: a pipe
        QTest::addColumn<QString>("diagram");    // in the output folder; empty: none
        QTest::addColumn<qint64>("sizeLimit");   // bytes; 0: none
        QTest::addColumn<QString>("message");
        // Writing to /dev/full fails with no space left. The 2000-byte limit is well below the
        // forecast's 366 lines of about 17 bytes each, so the write passes the limit and fails
        // with EFBIG.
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
        if (!conditions::supports(Condition::DeviceFiles) || !conditions::supports(Condition::FileSizeLimit))
            QSKIP("/dev/full and RLIMIT_FSIZE are Linux's");
        QFETCH(QString, stdoutFile);
        QFETCH(QString, diagram);
        QFETCH(qint64, sizeLimit);
        QFETCH(QString, message);
        QTemporaryDir out;
        // png is only used when the row names a diagram; "nowhere" is never created, so its folder
        // is missing.
        const QString png = out.filePath(diagram);
        QProcess p;
        if (!stdoutFile.isEmpty())
            p.setStandardOutputFile(stdoutFile.startsWith('/') ? stdoutFile : out.filePath(stdoutFile));
        if (sizeLimit > 0)
            conditions::limitFileSize(p, sizeLimit);
        QStringList args{"--seed", "1", "--from", "2025-01-01"};
        if (!diagram.isEmpty())
            args << "--diagram" << png;
        // The size limit is applied to p before it starts, so it holds for the child only.
        p.start(QStringLiteral(TAVO_FORECAST_BIN), args << csv);
        QVERIFY(p.waitForFinished(60000));
        const QString err = textOf(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // The diagram rows' message quotes the full path, so %1 is filled with png; the standard
        // output rows quote no path.
        QVERIFY2(err.endsWith(message.contains("%1") ? message.arg(png) : message), qPrintable(err));
        QCOMPARE(p.exitCode(), 1);
        // Nothing but what was asked for is left in the folder, and no diagram cut short.
        const QStringList left = QDir(out.path()).entryList(QDir::Files);
        // A diagram cut short would leave the PNG or a temporary file beside it. Only the
        // redirected out.txt may remain, and only in the row that asked for it.
        QCOMPARE(left, stdoutFile == "out.txt" ? QStringList{"out.txt"} : QStringList{});
        // When the diagram fails, the forecast was not printed either, so the pipe stays empty.
        if (!diagram.isEmpty())
            QCOMPARE(p.readAllStandardOutput(), QByteArray());
    }

    // Where the file system ignores case (Windows, macOS), the CSV in other
    // capitals is the CSV.
    void diagramRefusesTheCsvInAnyCase()
    {
        // CaseBlindFolder yields an empty path when no case-ignoring folder can be made here.
        const conditions::CaseBlindFolder blind;
        if (blind.path().isEmpty())
            QSKIP("no folder that ignores case: needs root, a loop device and exFAT's tools");
        const QDir folder(blind.path());
        const QByteArray data = year2023();
        writeTestFile(folder.filePath(QStringLiteral("data.csv")), data);
        QProcess p;
        p.setWorkingDirectory(folder.path());
        // The diagram target is spelt in other capitals than the CSV argument.
        p.start(QStringLiteral(TAVO_FORECAST_BIN), {"--seed", "1", "--diagram", "Data.CSV", "data.csv"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(textOf(p.readAllStandardError()),
                 QStringLiteral("tavo-forecast: 図をﾌｧｲﾙ「Data.CSV」に保存できません: "
                                "読み込む CSV ﾌｧｲﾙ「data.csv」と同じﾌｧｲﾙです(上書きするとﾃﾞｰﾀが失われます)｡\n"));
        QCOMPARE(p.exitCode(), 1);
        // The CSV is the only file left, and its bytes are unchanged.
        QCOMPARE(folder.entryList(QDir::Files), QStringList{"data.csv"});
        QCOMPARE(contentOf(folder.filePath(QStringLiteral("data.csv"))), data);
    }

    // Standard output or error sent into the CSV itself (a shell's
    // "tavo-forecast data.csv >> data.csv"): nothing is done, the records
    // stay as they were, and the other stream says why. A diagram over the
    // file the messages go to is refused like one over the forecast's.
    void streamsIntoTheCsv_data()
    {
        QTest::addColumn<QString>("stdoutFile"); // in the folder; empty: a pipe
        QTest::addColumn<QString>("stderrFile");
        QTest::addColumn<QStringList>("arguments");
        // The message is on whichever stream does not point into the CSV. In the diagram row it is
        // standard error's own file, log.png.
        QTest::addColumn<QString>("said");     // on the stream that is not the CSV
        const QString intoCsv = QStringLiteral("tavo-forecast: %1が読み込む CSV ﾌｧｲﾙ「data.csv」に向いているため､何もしません"
                                               "(書き込むとﾃﾞｰﾀが失われます)｡\n");
        QTest::newRow("standard output appended to the CSV") << "data.csv" << "" << QStringList{"data.csv"}
                                                             << intoCsv.arg(QStringLiteral("標準出力"));
        QTest::newRow("standard error appended to the CSV") << "" << "data.csv" << QStringList{"data.csv"}
                                                            << intoCsv.arg(QStringLiteral("標準ｴﾗｰ出力"));
        QTest::newRow("the diagram over the messages' file")
            << "" << "log.png" << QStringList{"--diagram", "log.png", "data.csv"}
            << QStringLiteral("tavo-forecast: 図をﾌｧｲﾙ「log.png」に保存できません: "
                              "ﾒｯｾｰｼﾞを書き出している標準ｴﾗｰ出力と同じﾌｧｲﾙです｡\n");
    }
    void streamsIntoTheCsv()
    {
        QFETCH(QString, stdoutFile);
        QFETCH(QString, stderrFile);
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        QTemporaryDir work;
        const QDir folder(work.path());
        const QByteArray data = year2023();
        writeTestFile(folder.filePath(QStringLiteral("data.csv")), data);
        // log.png starts empty, so afterwards it holds only what the command wrote to standard
        // error.
        if (stderrFile == QLatin1String("log.png"))
            writeTestFile(folder.filePath(stderrFile), QByteArray());
        QProcess p;
        p.setWorkingDirectory(folder.path());
        // Append mode mirrors the shell's ">>" and leaves the CSV's current bytes in place for the
        // check.
        if (!stdoutFile.isEmpty())
            p.setStandardOutputFile(folder.filePath(stdoutFile), QIODevice::Append);
        if (!stderrFile.isEmpty())
            p.setStandardErrorFile(folder.filePath(stderrFile), QIODevice::Append);
        p.start(QStringLiteral(TAVO_FORECAST_BIN), QStringList{"--seed", "1"} + arguments);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        // The messages' own file keeps them: the diagram did not replace it.
        const QByteArray told = stderrFile == QLatin1String("log.png") ? contentOf(folder.filePath(stderrFile))
            : stdoutFile.isEmpty()                                      ? p.readAllStandardOutput()
                                                                        : p.readAllStandardError();
        QCOMPARE(textOf(told), said);
        QCOMPARE(contentOf(folder.filePath(QStringLiteral("data.csv"))), data);
    }

    // A save's temporary file that a forced end left beside its target
    // (only this machine's, only of a process that has ended) is swept by
    // the next save there; a running writer's and another machine's stay.
    void savesSweepTheirLeftovers()
    {
        // A process that has already ended gives a pid for the leftover that belongs to no running
        // writer. --help is used because it finishes quickly.
        QProcess ended;
        ended.setStandardOutputFile(QProcess::nullDevice());
        ended.start(QStringLiteral(TAVO_FORECAST_BIN), {QStringLiteral("--help")});
        QVERIFY(ended.waitForStarted());
        const qint64 endedPid = ended.processId();
        QVERIFY(ended.waitForFinished(30000));
        QVERIFY(endedPid > 0);
        // The host part is the first 8 hex digits of the SHA-1 of the machine's host name,
        // matching the leftovers' naming. otherHost is whichever of the two fixed strings differs
        // from it.
        const QString host = QString::fromLatin1(
            QCryptographicHash::hash(QSysInfo::machineHostName().toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
        const QString otherHost = host == QLatin1String("0badf00d") ? QStringLiteral("0badf00e") : QStringLiteral("0badf00d");
        QTemporaryDir work;
        const QDir folder(work.path());
        writeTestFile(folder.filePath(QStringLiteral("data.csv")), year2023());
        // Each name is the target's name, then pid-host-random and ".part". The first is an ended
        // process on this machine, the second this test's own living process, and the third the
        // ended pid on another machine.
        const QString left = QStringLiteral("net.png.%1-%2-0123abcd.part").arg(endedPid).arg(host);
        const QString running = QStringLiteral("net.png.%1-%2-89abcdef.part").arg(QCoreApplication::applicationPid()).arg(host);
        const QString elsewhere = QStringLiteral("net.png.%1-%2-01234567.part").arg(endedPid).arg(otherHost);
        for (const QString &name : {left, running, elsewhere})
            writeTestFile(folder.filePath(name), "left\r\n");

        QProcess p;
        p.setWorkingDirectory(folder.path());
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral(TAVO_FORECAST_BIN), {"--seed", "1", "--diagram", "net.png", "data.csv"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        // Only the ended process's file on this machine is swept. The new net.png appears, and the
        // other two leftovers remain.
        QStringList expected{QStringLiteral("data.csv"), QStringLiteral("net.png"), running, elsewhere};
        expected.sort();
        QCOMPARE(folder.entryList(QDir::Files, QDir::Name), expected);
    }

    // A diagram over an existing file reached through a link replaces the
    // file the link leads to, which keeps its rights; the link stays a link.
    void diagramOverALinkedFileKeepsLinkAndRights()
    {
        if (!conditions::supports(Condition::SymbolicLinks) || !conditions::supports(Condition::ReadPermission))
            QSKIP("symbolic links and Unix rights are Unix's");
        QTemporaryDir work;
        const QDir folder(work.path());
        writeTestFile(folder.filePath(QStringLiteral("data.csv")), year2023());
        const QString real = writeTestFile(folder.filePath(QStringLiteral("net.png")), "old\r\n");
        // The group-write bit is set on purpose, so a save that used default rights would show up
        // as a difference.
        const QFile::Permissions rights = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
            | QFileDevice::WriteGroup | QFileDevice::ReadOther; // 0664
        QVERIFY(QFile::setPermissions(real, rights));
        QVERIFY(QFile::link(QStringLiteral("net.png"), folder.filePath(QStringLiteral("link.png"))));

        QProcess p;
        p.setWorkingDirectory(folder.path());
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral(TAVO_FORECAST_BIN), {"--seed", "1", "--diagram", "link.png", "data.csv"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(QFileInfo(folder.filePath(QStringLiteral("link.png"))).isSymLink());
        QVERIFY(contentOf(real).startsWith("\x89PNG\r\n\x1a\n"));
        // The User bits describe what the current user may do, not the file's mode, so they are
        // masked out before comparing with rights.
        QCOMPARE(QFileInfo(real).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 rights);
    }

    // A diagram saved through a relative link inside a linked folder goes
    // where the system resolves it (real/data.csv, a new file), not where the
    // link's text seems to lead (./data.csv, the CSV): the target's check and
    // the write look at the same file.
    void diagramThroughLinksGoesWhereTheSystemSays()
    {
        if (!conditions::supports(Condition::SymbolicLinks))
            QSKIP("QFile::link makes a shortcut (.lnk) here, which the system does not follow");
        QTemporaryDir work;
        const QDir folder(work.path());
        const QByteArray data = year2023();
        writeTestFile(folder.filePath(QStringLiteral("data.csv")), data);
        QVERIFY(folder.mkpath(QStringLiteral("real/inner")));
        namespace fs = std::filesystem;
        const fs::path root(QFile::encodeName(folder.path()).toStdString());
        std::error_code made;
        // alias points at real/inner. Inside it, "../data.csv" resolves to real/data.csv, which
        // does not exist before the run, not the CSV beside alias.
        fs::create_directory_symlink("real/inner", root / "alias", made);
        QVERIFY2(!made, made.message().c_str());
        fs::create_symlink("../data.csv", root / "alias" / "out.png", made);
        QVERIFY2(!made, made.message().c_str());

        QProcess p;
        p.setWorkingDirectory(folder.path());
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral(TAVO_FORECAST_BIN), {"--seed", "1", "--diagram", "alias/out.png", "data.csv"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        // The CSV keeps its bytes, the PNG is written at real/data.csv, and alias/out.png remains
        // a link.
        QCOMPARE(contentOf(folder.filePath(QStringLiteral("data.csv"))), data);
        QVERIFY(contentOf(folder.filePath(QStringLiteral("real/data.csv"))).startsWith("\x89PNG\r\n\x1a\n"));
        QVERIFY(QFileInfo(folder.filePath(QStringLiteral("alias/out.png"))).isSymLink());
    }

    // Where names ignore case, a link to the CSV spelt in other capitals is
    // the CSV: refused, however the link spells it.
    void diagramLinkedToTheCsvInOtherCapitals()
    {
        if (!conditions::supports(Condition::SymbolicLinks))
            QSKIP("QFile::link makes a shortcut (.lnk) here, which the system does not follow");
        const conditions::CaseBlindFolder blind;
        if (blind.path().isEmpty())
            QSKIP("no folder that ignores case: needs root, a loop device and exFAT's tools");
        QTemporaryDir work;
        const QDir folder(work.path());
        // The CSV sits in the case-ignoring folder as Sub/data.csv, while the link in the ordinary
        // work folder spells its target Sub/DATA.CSV.
        QVERIFY(QDir(blind.path()).mkdir(QStringLiteral("Sub")));
        const QString csv = QDir(blind.path()).filePath(QStringLiteral("Sub/data.csv"));
        const QByteArray data = year2023();
        writeTestFile(csv, data);
        std::error_code made;
        std::filesystem::create_symlink(QFile::encodeName(QDir(blind.path()).filePath(QStringLiteral("Sub/DATA.CSV"))).toStdString(),
                                        QFile::encodeName(folder.filePath(QStringLiteral("lnk.png"))).toStdString(), made);
        QVERIFY2(!made, made.message().c_str());

        QProcess p;
        p.setWorkingDirectory(folder.path());
        p.start(QStringLiteral(TAVO_FORECAST_BIN), {"--seed", "1", "--diagram", "lnk.png", csv});
        QVERIFY(p.waitForFinished(60000));
        const QString err = textOf(p.readAllStandardError());
        // The CSV's path in the message is not checked whole, because it is the absolute path of
        // the case-ignoring folder.
        QVERIFY2(err.startsWith(QStringLiteral("tavo-forecast: 図をﾌｧｲﾙ「lnk.png」に保存できません: 読み込む CSV ﾌｧｲﾙ「")), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("」と同じﾌｧｲﾙです(上書きするとﾃﾞｰﾀが失われます)｡")), qPrintable(err));
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(contentOf(csv), data);
        QCOMPARE(QDir(QDir(blind.path()).filePath(QStringLiteral("Sub"))).entryList(QDir::Files), QStringList{"data.csv"});
    }

    // A Windows console is given whole characters, wherever the stream's
    // writes cut the UTF-8 bytes; one that refuses text fails the stream,
    // which the command reports.
    void consoleGetsWholeCharacters()
    {
        const QString text = QStringLiteral("tavo-forecast: 図をﾌｧｲﾙ「ｸﾞﾗﾌ.png」に保存できません: ﾌｧｲﾙではなくﾌｫﾙﾀﾞです｡\n");
        const QByteArray bytes = text.toUtf8();
        // Every cut from 1 to size − 1 is tried, including cuts that fall inside a multibyte
        // character, such as the half-width kana.
        for (qsizetype cut = 1; cut < bytes.size(); ++cut) {
            QStringList writes;
            // The callback records each piece handed to the console and accepts it by returning
            // true.
            ConsoleDevice console([&writes](QStringView t) {
                writes << t.toString();
                return true;
            });
            // Each write must report all of its bytes as taken, even when the end of a character
            // is held back for the next write.
            QCOMPARE(console.write(bytes.left(cut)), cut);
            QCOMPARE(console.write(bytes.mid(cut)), bytes.size() - cut);
            // Joined, the pieces must give back the text, and no piece may hold a replacement
            // character, which would mark a character split across writes.
            QCOMPARE(writes.join(QString()), text);
            for (const QString &w : writes)
                QVERIFY2(!w.contains(QChar::ReplacementCharacter), qPrintable(QStringLiteral("cut at %1").arg(cut)));
        }
        // A console that returns false for every piece must leave the QTextStream in the
        // WriteFailed state after the flush.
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
        // resize makes the file 20 MiB long without writing its bytes one by one.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(20 << 20));
        f.close();
        QProcess p;
#ifdef TAVO_ASAN
        // malloc, which Qt's containers use, then returns null and Qt throws
        // std::bad_alloc.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With allocator_may_return_null and an 8 MB cap on each allocation, the read's allocation
        // of more than 20 MB fails as null instead of aborting.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   QStringLiteral("allocator_may_return_null=1:max_allocation_size_mb=8:detect_leaks=1"));
        p.setProcessEnvironment(env);
#else
        if (!conditions::supports(Condition::HeapLimit))
            QSKIP("no way to limit the memory of a child process here");
        // 16 MiB is below the 20 MiB the read asks for at once.
        conditions::limitHeap(p, 16 << 20);
#endif
        p.start(QStringLiteral(TAVO_FORECAST_BIN), {big});
        QVERIFY(p.waitForFinished(60000));
        const QString err = textOf(p.readAllStandardError());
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
        // The real binary's output is one line per forecast day, 366 newlines.
        QCOMPARE(p.readAllStandardOutput().count('\n'), 366);
        // The same QProcess is started again once the previous run has finished.
        p.start(QStringLiteral(TAVO_FORECAST_BIN), {"--help"});
        QVERIFY(p.waitForFinished(60000));
        const QString help = textOf(p.readAllStandardOutput());
        QVERIFY(help.contains(QStringLiteral("--diagram")) && help.contains(QStringLiteral("使い方")));
        // The training check's figures and when it warns, in both languages.
        QVERIFY(help.contains(QStringLiteral("2015/01/01からの予想と平年値の差: 3.47℃(366日)､記録のない月: なし")));
        QVERIFY(help.contains(QStringLiteral("more than 1.6 times")));
        QVERIFY(help.contains(QStringLiteral("予想と平年値の差が記録のばらつきの 1.6 倍を超える")));
        QVERIFY(help.contains(QStringLiteral("--normals")));
        // An unknown option ends with status 2, as in the in-process failures.
        p.start(QStringLiteral(TAVO_FORECAST_BIN), {"--nope"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 2);
    }

    void windowAndCommandAgree()
    {
        // The command's lines are computed first, with the same seed and start day the form is
        // given below.
        const Run cli = forecast({"--seed", "11", "--from", "2025-03-01", csv});
        QCOMPARE(cli.status, 0);

        // The folder, the boxes and the global data module come back however the test ends.
        std::optional<CurrentDir> inDir(std::in_place, dir.path());
        // Each member holds the handler that was in place before; setMessageBox's result is what
        // the destructor puts back. While the test runs, the message box is replaced by a callback
        // that does nothing, so no dialog waits for a user.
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
        // Any error box the form raises is collected and must stay empty.
        dialogs::setErrorBox([&](const QString &t) { errors << t; });
        Tdm module;
        // The form uses the global dm; Restore puts back its earlier value.
        dm = &module;
        TtavoF form;
        form.linkDataSource(module);
        form.setTrainingSeed(11);
        // Fixing today at 2025-03-01 matches the command's --from.
        form.setToday([] { return QDate(2025, 3, 1); });
        form.FormActivate();
        // The three buttons are clicked in this order with the shared folder current.
        form.a07rdB->click();
        form.a02lnb->click();
        form.a03ysB->click();
        // Resetting inDir restores the previous current folder before the comparisons.
        inDir.reset();
        QVERIFY(errors.isEmpty());

        const auto points = form.Series1->points();
        QCOMPARE(points.size(), cli.lines.size());
        for (int i = 0; i < points.size(); ++i) {
            const QStringList f = cli.lines[i].split(QLatin1Char(','));
            // Each point's x is milliseconds since the epoch; its date must equal the line's ISO
            // date.
            QCOMPARE(f[0], QDateTime::fromMSecsSinceEpoch(qint64(points[i].x())).date().toString(Qt::ISODate));
            // y printed with two decimals must equal the command's text for that day.
            QCOMPARE(f[1], QString::number(points[i].y(), 'f', 2));
        }
    }
};

// QTEST_MAIN builds a full application object, because windowAndCommandAgree creates widgets and
// clicks buttons.
QTEST_MAIN(TestForecastCli)
#include "test_forecast_cli.moc"
