#include "CsvFixtures.h"
#include "SyntheticStation.h"
#include "TestFiles.h"
#include "app/Dialogs.h"
#include "app/tavoU.h"
#include "data/Dm.h"
#include "tools/ForecastCommand.h"

#include <QDir>
#include <QFile>
#include <QLineSeries>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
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
#if !defined(TAVO_ASAN) && defined(Q_OS_LINUX)
#include <sys/resource.h>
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
        QCOMPARE(a.err.section(QLatin1Char('\n'), 0, 0), QStringLiteral("365 records, highest 27.0 °C, lowest 3.0 °C"));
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
    // counts: records, extremes and the skipped lines.
    void summary_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("line");
        const QByteArray day1 = "2024/7/1,29.4,8,1\r\n", day2 = "2024/7/2,31.4,8,1\r\n";
        QTest::newRow("one record") << kAgencyHeader + day1 << "1 record, highest 29.4 °C, lowest 29.4 °C";
        QTest::newRow("one missing observation") << kAgencyHeader + day1 + "2024/7/2,,0,1\r\n" + day2
                                                 << "2 records, highest 31.4 °C, lowest 29.4 °C, "
                                                    "1 missing observation skipped";
        QTest::newRow("one blank line") << kAgencyHeader + day1 + "\r\n" + day2
                                        << "2 records, highest 31.4 °C, lowest 29.4 °C, 1 blank line skipped";
        QTest::newRow("both") << kAgencyHeader + "2024/7/1,,0,1\r\n\r\n" + day1 + "2024/7/2,,0,1\r\n\r\n" + day2
                              << "2 records, highest 31.4 °C, lowest 29.4 °C, "
                                 "2 missing observations and 2 blank lines skipped";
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
                                      << QStringList{"「nowhere.csv」を開けません: ファイルがありません"};
        QTest::newRow("unknown option") << QStringList{"--fast"} << QByteArray() << 2
                                        << QStringList{"unknown option --fast"};
        QTest::newRow("bad date") << QStringList{"--from", "2024-02-30"} << QByteArray() << 2 << QStringList{"--from"};
        QTest::newRow("bad seed") << QStringList{"--seed", "-1"} << QByteArray() << 2 << QStringList{"--seed"};
        QTest::newRow("value missing") << QStringList{"--seed"} << QByteArray() << 2 << QStringList{"needs a value"};
        QTest::newRow("two files") << QStringList{"a.csv", "b.csv"} << QByteArray() << 2 << QStringList{"only one"};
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

    // The training check on standard error, after the import summary: the
    // first year of the two-year sample fails (its monthly normals are
    // 3.0118 °C, worked out with awk); thirty synthetic years do not. A
    // forecast is made either way.
    void trainingCheckOnStandardError()
    {
        QFile sample(QStringLiteral(TAVO_SAMPLE_DIR "/jma-daily-max-combined.csv"));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        const QString firstYear = writeTestFile(dir.filePath(QStringLiteral("first-year.csv")),
                                                sample.readAll().split('\n').mid(0, 6 + 366).join('\n') + '\n');
        const QString thirty =
            writeTestFile(dir.filePath(QStringLiteral("thirty-years.csv")), syntheticStation(QDate(1995, 1, 1), 30));

        const QRegularExpression figures(QStringLiteral(
            "^fit on the (\\d+) training records \\(RMSE\\): network (\\d+\\.\\d\\d) °C, monthly normals (\\d+\\.\\d\\d) °C$"));
        const Run bad = forecast({"--seed", "1", firstYear});
        QCOMPARE(bad.status, 0);
        QCOMPARE(bad.lines.size(), 366);
        // The figures and the warning are the last four lines, after the summary.
        const QStringList err = bad.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(err.size() >= 5, qPrintable(bad.err));
        QVERIFY(err.first().startsWith(QStringLiteral("366 records, highest ")));
        const QStringList check = err.sliced(err.size() - 4);
        const QRegularExpressionMatch m = figures.match(check[0]);
        QVERIFY2(m.hasMatch(), qPrintable(check[0]));
        QCOMPARE(m.captured(1), QStringLiteral("366"));
        QCOMPARE(m.captured(3), QStringLiteral("3.01"));
        QVERIFY2(m.captured(2).toDouble() > 1.5 * 3.0118, qPrintable(check[0]));
        QCOMPARE(check[1], QStringLiteral("この予想は信頼できません｡"));
        QCOMPARE(check[2], QStringLiteral("学習したﾃﾞｰﾀでの誤差(RMSE)は､ﾈｯﾄﾜｰｸが %1℃ で､月ごとの平均気温で予想した場合の 3.0℃ より大きくなっています｡")
                             .arg(m.captured(2).toDouble(), 0, 'f', 1));
        QCOMPARE(check[3], QStringLiteral("10年分以上のﾃﾞｰﾀをﾀﾞｳﾝﾛｰﾄﾞして読み込むか､もう一度学習してください｡"));

        const Run good = forecast({"--seed", "1", thirty});
        QCOMPARE(good.status, 0);
        const QStringList quiet = good.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(quiet.first().startsWith(QStringLiteral("10958 records, highest ")));
        QVERIFY2(figures.match(quiet.last()).hasMatch(), qPrintable(good.err));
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
        QVERIFY2(err.contains(QStringLiteral("tavo-forecast: メモリが足りません。処理を中止しました。\n")), qPrintable(err));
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
        QVERIFY(help.contains(QStringLiteral("1.5 倍より大きく、しかも 3℃ を超える")));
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
