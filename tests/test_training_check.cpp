// The records' normals and their range, and the check after a training run:
// when a forecast is judged broken, and what the warning says.
#include "NetworkWeights.h"
#include "SyntheticStation.h"
#include "TestFiles.h"
#include "data/CsvImport.h"
#include "data/Dm.h"
#include "common/TavoError.h"
#include "forecast/Normals.h"
#include "forecast/Training.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

using Rows = std::vector<ObservationRow>;
Q_DECLARE_METATYPE(Rows)

namespace {

bool sameWeights(const std::vector<TFann_Connection> &a, const std::vector<TFann_Connection> &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].from_neuron != b[i].from_neuron || a[i].to_neuron != b[i].to_neuron || a[i].weight != b[i].weight)
            return false;
    }
    return true;
}

// A network that answers 15 °C for every day: with all weights 0 each
// sigmoid gives 0.5, and 0.5 decodes to 0.5 * 70 - 20 = 15.
std::unique_ptr<TVelFann> fifteenDegrees()
{
    std::unique_ptr<TVelFann> net = createForecastNetwork();
    std::vector<TFann_Connection> c = connectionsOf(*net);
    for (TFann_Connection &w : c)
        w.weight = 0;
    setWeights(*net, c);
    return net;
}

// Rows of every day from `from` to `to`, the temperature in degrees given by
// degrees(date), stored in tenths as the import stores it.
template <typename Degrees>
Rows everyDay(QDate from, QDate to, Degrees degrees)
{
    Rows rows;
    for (QDate d = from; d <= to; d = d.addDays(1))
        rows.push_back({std::int16_t(d.year()), std::int8_t(d.month()), std::int8_t(d.day()),
                        std::int16_t(std::lround(10 * degrees(d)))});
    return rows;
}

// The middle of a day as a fraction of its year.
double yearFraction(QDate d) { return (d.dayOfYear() - 0.5) / d.daysInYear(); }

// The agency's header and those lines of a fixture whose date lies in
// from..to and in one of the months (all when empty).
QByteArray fixtureLines(const QString &name, QDate from, QDate to, const QList<int> &months = {})
{
    QFile f(QStringLiteral(TAVO_SAMPLE_DIR "/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("no fixture %s", qPrintable(name));
    QByteArray out = kAgencyHeader;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QDate d = QDate::fromString(QString::fromLatin1(line.left(line.indexOf(','))), QStringLiteral("yyyy/M/d"));
        if (d.isValid() && d >= from && d <= to && (months.isEmpty() || months.contains(d.month())))
            out += line + '\n';
    }
    return out;
}

} // namespace

class TestTrainingCheck : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // A data module holding the file, with its view open.
    std::unique_ptr<Tdm> imported(const QString &path)
    {
        auto module = std::make_unique<Tdm>();
        module->createTable();
        module->openView();
        importCsvFile(*module, path);
        return module;
    }

private slots:
    // Normals a person can work out from how the rows were made. The curve
    // reproduces whatever a mean, three yearly harmonics and (over five years
    // or more) a straight line can; the range is the normal plus the 10th and
    // 90th percentile of the departures within a week of the day.
    void normals_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<double>("normal");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<double>("spread");
        const QDate jan1(2023, 1, 1), dec31(2023, 12, 31);
        const Rows constant = everyDay(jan1, dec31, [](QDate) { return 15.0; });
        QTest::newRow("15 every day") << constant << QDate(2023, 6, 15) << 15.0 << 15.0 << 15.0 << 0.0;
        QTest::newRow("15 every day, a year on") << constant << QDate(2024, 2, 29) << 15.0 << 15.0 << 15.0 << 0.0;
        // 13 and 17 by turns: the mean is the normal; any 15 days hold
        // seven or eight of each, so the 10th percentile is 13, the 90th 17.
        const Rows byTurns = everyDay(jan1, dec31, [](QDate d) { return d.dayOfYear() % 2 ? 13.0 : 17.0; });
        QTest::newRow("13 and 17 by turns") << byTurns << QDate(2023, 6, 15) << 15.0 << 13.0 << 17.0 << 2.0;
        QTest::newRow("13 and 17 by turns, new year") << byTurns << QDate(2024, 1, 1) << 15.0 << 13.0 << 17.0 << 2.0;
        // 20 + 10 cos(2 pi x), x the day's place in its year: 30 at new
        // year, 10 in the middle of the year (2 July, day 183 of 365).
        const Rows cosine =
            everyDay(jan1, dec31, [](QDate d) { return 20 + 10 * std::cos(2 * std::numbers::pi * yearFraction(d)); });
        QTest::newRow("a cosine, new year") << cosine << QDate(2023, 1, 1) << 30.0 << 30.0 << 30.0 << 0.0;
        QTest::newRow("a cosine, mid-year") << cosine << QDate(2023, 7, 2) << 10.0 << 10.0 << 10.0 << 0.0;
        QTest::newRow("a cosine, April") << cosine << QDate(2023, 4, 1) << 20 + 10 * std::cos(2 * std::numbers::pi * 90.5 / 365)
                                         << 0.0 << 0.0 << 0.0;
        // Ten years warming by 0.5 a year, from 15 at the start of 2015: the
        // normal of 2 July 2020 (mid-year) is 15 + 0.5 * 5.5; outside the
        // records the line stays at its ends, 15 and 20.
        const Rows warming = everyDay(QDate(2015, 1, 1), QDate(2024, 12, 31), [](QDate d) {
            return 15 + 0.5 * (d.year() - 2015 + yearFraction(d));
        });
        QTest::newRow("warming, 2020") << warming << QDate(2020, 7, 2) << 17.75 << 17.75 << 17.75 << 0.0;
        QTest::newRow("warming, after the records") << warming << QDate(2030, 7, 2) << 20.0 << 20.0 << 20.0 << 0.0;
        QTest::newRow("warming, before the records") << warming << QDate(2010, 7, 2) << 15.0 << 15.0 << 15.0 << 0.0;
        // Two years are too few to tell a trend from the weather: 2023 from 15
        // to 16, 2024 from 16 to 17. Mid-year they are at 15.5 and 16.5; the
        // normal is their mean, 16, not a line's end.
        const Rows twoYears = everyDay(jan1, QDate(2024, 12, 31), [](QDate d) {
            return 15 + (d.year() - 2023) + yearFraction(d);
        });
        QTest::newRow("two warming years, no trend") << twoYears << QDate(2025, 7, 2) << 16.0 << 15.5 << 16.5 << -1.0;
        // Fifteen departures, -7 to 7, by turns: any 15 days hold each once.
        // 375 days (25 turns) from 1 January 2023: mid-year the window is
        // 2023's alone. Sorted, the 10th percentile lies 0.4 of the way from
        // the 2nd (-6) to the 3rd (-5), the 90th 0.6 of the way from the 13th
        // (5) to the 14th (6): 15 - 5.6 and 15 + 5.6. The spread is
        // sqrt(2 * (1 + 4 + ... + 49) / 15) = sqrt(280 / 15) = 4.3205.
        const Rows fifteen = everyDay(jan1, QDate(2024, 1, 10), [jan1](QDate d) { return 15.0 + jan1.daysTo(d) % 15 - 7; });
        QTest::newRow("fifteen departures by turns") << fifteen << QDate(2023, 7, 2) << 15.0 << 9.4 << 20.6 << 4.3205;
    }
    void normals()
    {
        QFETCH(Rows, rows);
        QFETCH(QDate, day);
        QFETCH(double, normal);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(double, spread);
        const DailyNormals n(rows);
        QCOMPARE(n.records(), rows.size());
        const std::optional<DailyNormals::Day> at = n.at(day);
        QVERIFY(at);
        // The rows hold tenths: a fitted curve is within their rounding.
        const auto near = [](double a, double b) { return std::abs(a - b) <= 0.051; };
        QVERIFY2(near(at->normal, normal), qPrintable(QString::number(at->normal, 'g', 10)));
        if (low != 0 || high != 0) {
            QVERIFY2(near(at->low, low), qPrintable(QString::number(at->low, 'g', 10)));
            QVERIFY2(near(at->high, high), qPrintable(QString::number(at->high, 'g', 10)));
        }
        if (spread >= 0)
            QVERIFY2(near(n.spread(), spread), qPrintable(QString::number(n.spread(), 'g', 10)));
    }

    // A day has a normal only with records within a week of its calendar
    // day, in any year: here 1 to 10 January 2023.
    void normalsOnlyNearRecords()
    {
        const DailyNormals n(everyDay(QDate(2023, 1, 1), QDate(2023, 1, 10), [](QDate) { return 8.0; }));
        QVERIFY(n.at(QDate(2023, 1, 17)));
        QVERIFY(!n.at(QDate(2023, 1, 18)));
        QVERIFY(n.at(QDate(2030, 1, 5)));
        QVERIFY(n.at(QDate(2022, 12, 25)));
        QVERIFY(!n.at(QDate(2022, 12, 24)));
        QVERIFY(n.coversMonth(1));
        QVERIFY(!n.coversMonth(2));
        QVERIFY(!DailyNormals().at(QDate(2023, 1, 5)));
        QCOMPARE(n.first(), QDate(2023, 1, 1));
        QCOMPARE(n.last(), QDate(2023, 1, 10));
    }

    // Hand-made forecasts of 366 days from 1 January 2025 (January counted
    // twice) against the normals of records at 15 every day.
    void forecastAgainstNormals_data()
    {
        QTest::addColumn<bool>("halfYear"); // records of January to June only
        QTest::addColumn<double>("offset");     // forecast - 15, every day...
        QTest::addColumn<double>("julyOffset"); // ...but in July
        QTest::addColumn<QList<int>>("missing");
        QTest::addColumn<int>("days");
        QTest::addColumn<double>("rmse");
        QTest::addColumn<int>("farthest");
        QTest::addColumn<double>("farthestForecast");
        // sqrt((335 * 0.25 + 31 * 0.36) / 366) = sqrt(94.91 / 366) = 0.509232...
        QTest::newRow("half a degree above, July 0.6") << false << 0.5 << 0.6 << QList<int>{} << 366 << 0.5092319
                                                       << 7 << 15.6;
        // sqrt((335 * 9 + 31 * 25) / 366) = sqrt(3790 / 366) = 3.217948...
        QTest::newRow("3 above, July 5 below") << false << 3.0 << -5.0 << QList<int>{} << 366 << 3.2179483 << 7 << 10.0;
        // Normals from 1 January to 7 July and from 25 December on: 181 +
        // 7 + 7 + 1 = 196 days, 7 of them in July:
        // sqrt((189 * 4 + 7 * 16) / 196) = sqrt(868 / 196) = 2.104417...
        QTest::newRow("half a year of records") << true << 2.0 << 4.0 << QList<int>{7, 8, 9, 10, 11, 12} << 196
                                                << 2.1044171 << 7 << 19.0;
    }
    void forecastAgainstNormals()
    {
        QFETCH(bool, halfYear);
        QFETCH(double, offset);
        QFETCH(double, julyOffset);
        QFETCH(QList<int>, missing);
        const DailyNormals n(everyDay(QDate(2023, 1, 1), halfYear ? QDate(2023, 6, 30) : QDate(2023, 12, 31),
                                      [](QDate) { return 15.0; }));
        std::vector<ForecastDay> forecast;
        for (QDate d(2025, 1, 1); d < QDate(2026, 1, 2); d = d.addDays(1))
            forecast.push_back({d, 15 + (d.month() == 7 ? julyOffset : offset), n.at(d)});
        QCOMPARE(forecast.size(), std::size_t(366));

        const ForecastJudgement j = judgeForecast(n, forecast);
        QCOMPARE(j.missingMonths, std::vector<int>(missing.begin(), missing.end()));
        QTEST(int(j.days), "days");
        QFETCH(double, rmse);
        QVERIFY2(std::abs(j.apartRmse - rmse) < 1e-6, qPrintable(QString::number(j.apartRmse, 'g', 17)));
        QTEST(j.farthestMonth, "farthest");
        QFETCH(double, farthestForecast);
        QVERIFY(std::abs(j.farthestForecast - farthestForecast) < 1e-9);
        QVERIFY(std::abs(j.farthestNormal - 15) < 1e-9);
    }

    // The verdict on real training runs, from starting weights that are the
    // same on every system. Two real stations (2012-2014, forecast 2015) and
    // thirty synthetic years stay quiet; too few days, part of the year and
    // years far from the forecast warn, each for its reason.
    void verdicts_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<unsigned>("start"); // starting weights
        QTest::addColumn<bool>("tooShort");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<bool>("far");
        const QDate y2012(2012, 1, 1), end2014(2014, 12, 31);
        for (const char *station : {"seattle", "newyork"}) {
            const QString name = QStringLiteral("real-%1-2012-2015.csv").arg(QLatin1String(station));
            const QByteArray threeYears = fixtureLines(name, y2012, end2014);
            for (unsigned start : {1u, 2u, 3u})
                QTest::addRow("%s 2012-2014, weights %u", station, start)
                    << threeYears << QDate(2015, 1, 1) << start << false << false << false;
            QTest::addRow("%s 2014", station) << fixtureLines(name, QDate(2014, 1, 1), end2014) << QDate(2015, 1, 1)
                                              << 1u << true << false << false;
            QTest::addRow("%s 2013-2014", station) << fixtureLines(name, QDate(2013, 1, 1), end2014)
                                                   << QDate(2015, 1, 1) << 1u << true << false << false;
            QTest::addRow("%s January-June", station) << fixtureLines(name, y2012, end2014, {1, 2, 3, 4, 5, 6})
                                                      << QDate(2015, 1, 1) << 1u << true << true << false;
            QTest::addRow("%s 2012-2014 for 1960", station) << threeYears << QDate(1960, 1, 1) << 1u << false << false << true;
            QTest::addRow("%s 2012-2014 for 2050", station) << threeYears << QDate(2050, 1, 1) << 1u << false << false << true;
        }
        const QByteArray thirty = syntheticStation(QDate(1995, 1, 1), 30);
        for (unsigned start : {1u, 2u, 4u})
            QTest::addRow("thirty synthetic years, weights %u", start) << thirty << QDate(2025, 1, 1) << start << false << false << false;
    }
    void verdicts()
    {
        QFETCH(QByteArray, file);
        QFETCH(QDate, from);
        QFETCH(unsigned, start);
        QFETCH(bool, tooShort);
        QFETCH(bool, missing);
        QFETCH(bool, far);
        const auto module = imported(writeTestFile(dir.filePath(QStringLiteral("verdict.csv")), file));
        const int count = int(module->readRows().size());
        const auto net = createForecastNetwork();
        setStartingWeights(*net, start);
        const TrainingCheck check = trainOnView(*net, *module, count, from).check;
        const QString figures = trainingFigures(check).join(QLatin1Char('\n'));
        QCOMPARE(check.tooShort, tooShort);
        QCOMPARE(!check.forecast.missingMonths.empty(), missing);
        QCOMPARE(check.far, far);
        // A long record's good forecast lies well inside the weather's spread.
        if (!tooShort && !missing && !far)
            QVERIFY2(!check.apart && !check.warns, qPrintable(figures));
        else
            QVERIFY2(check.warns, qPrintable(figures));
    }

    // A network that learned nothing (15 °C every day) on three real years:
    // far from normals that run from about 5 to 27 °C.
    void networkThatLearnedNothing()
    {
        const auto module = imported(writeTestFile(dir.filePath(QStringLiteral("nothing.csv")),
                                                   fixtureLines(QStringLiteral("real-seattle-2012-2015.csv"),
                                                                QDate(2012, 1, 1), QDate(2014, 12, 31))));
        const auto net = fifteenDegrees();
        const TrainingCheck check = checkTraining(*net, module->readRows(), QDate(2015, 1, 1));
        QVERIFY(!check.tooShort && !check.far && check.forecast.missingMonths.empty());
        QVERIFY2(check.apart && check.warns, qPrintable(trainingFigures(check).join(QLatin1Char('\n'))));
        QVERIFY(check.forecast.apartRmse > kApartRatio * check.normals.spread());
    }

    // The fit figure: a network that says 15 °C everywhere, on rows whose
    // error a person works out.
    void fitFigure_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<double>("network");
        QTest::newRow("no rows") << Rows{} << 0.0;
        QTest::newRow("one row, 35") << Rows{{2024, 7, 1, 350}} << 20.0;
        // Errors 1, 7, 1, 7: sqrt(100 / 4) = 5.
        QTest::newRow("four rows") << Rows{{2024, 1, 10, 140}, {2024, 2, 10, 80}, {2024, 1, 20, 160}, {2024, 2, 20, 220}}
                                   << 5.0;
    }
    void fitFigure()
    {
        QFETCH(Rows, rows);
        QFETCH(double, network);
        const auto net = fifteenDegrees();
        const TrainingCheck check = checkTraining(*net, rows, QDate());
        QCOMPARE(check.rows, rows.size());
        QVERIFY2(std::abs(check.networkRmse - network) < 1e-9, qPrintable(QString::number(check.networkRmse, 'g', 17)));
        QVERIFY(!check.warns); // no forecast judged
    }

    // One extra pass of Run: the weights are those of the training alone,
    // and the view's cursor is where it was.
    void leavesNetworkAndViewAlone()
    {
        const auto module = imported(QStringLiteral(TAVO_SAMPLE_DIR "/jma-daily-max-combined.csv"));
        module->qa.setRecNo(5);

        const auto checked = createForecastNetwork(11);
        const TrainingRun run = trainOnView(*checked, *module, 731, QDate(2026, 1, 1));
        QCOMPARE(run.cursorRow, 730);
        QCOMPARE(module->qa.recNo(), 5);

        const auto trainedOnly = createForecastNetwork(11);
        trainPasses(*trainedOnly, encodeRows(module->readRows()), 731);
        QVERIFY(sameWeights(connectionsOf(*checked), connectionsOf(*trainedOnly)));

        const auto before = connectionsOf(*checked);
        checkTraining(*checked, module->readRows(), QDate(2026, 1, 1));
        QVERIFY(sameWeights(connectionsOf(*checked), before));
    }

    // No rows, or a value that is not a number, fail as the training run
    // always failed: with the training's own error, before any check.
    void badInputFailsAsTrainingDoes()
    {
        Tdm empty;
        empty.createTable();
        empty.openView();
        const auto net = createForecastNetwork(1);
        QVERIFY_THROWS_EXCEPTION(TavoError, trainOnView(*net, empty, 3, QDate(2026, 1, 1)));

        const auto module = imported(QStringLiteral(TAVO_SAMPLE_DIR "/jma-daily-max-separate.csv"));
        module->csq.execute(QStringLiteral("update tavo set TAVOH = 'warm' where CNT = 3"));
        module->openView();
        try {
            trainOnView(*net, *module, 5, QDate(2026, 1, 1));
            QFAIL("no error");
        } catch (const TavoError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("3 行目")), qPrintable(e.message()));
        }
    }

    // The warning word for word, one cause at a time, with the advice that
    // fits it; and the figure lines of tavo-forecast.
    void warningTexts()
    {
        TrainingCheck check;
        check.rows = 365;
        check.normals = DailyNormals(everyDay(QDate(2024, 1, 1), QDate(2024, 12, 30), [](QDate d) {
            return d.dayOfYear() % 2 ? 13.0 : 17.0;
        }));
        check.forecastFrom = QDate(2025, 1, 1);
        check.networkRmse = 4.04;
        check.forecast.days = 366;
        check.forecast.apartRmse = 1.23;
        check.tooShort = true;
        const QString head = QStringLiteral("この予想は信頼できません｡\n");
        QCOMPARE(trainingWarning(check),
                 head + QStringLiteral("ﾃﾞｰﾀは 2024/01/01～2024/12/30 の 365日分です｡3年分に満たないﾃﾞｰﾀでは､ﾈｯﾄﾜｰｸは季節の変化をうまく学習できません｡\n"
                                       "予想と平年値の差 1.2℃(記録の日ごとのばらつき 2.0℃)｡\n"
                                       "最近の10年分以上のﾃﾞｰﾀをﾀﾞｳﾝﾛｰﾄﾞして読み込んでください｡"));
        QCOMPARE(trainingFigures(check),
                 (QStringList{QStringLiteral("記録: 2024/01/01～2024/12/30 の 365件(平年値からのばらつき 2.00℃)"),
                              QStringLiteral("学習したﾃﾞｰﾀでの誤差: 4.04℃"),
                              QStringLiteral("2025/01/01からの予想と平年値の差: 1.23℃(366日)､記録のない月: なし")}));

        check.tooShort = false;
        check.apart = true;
        check.forecast.apartRmse = 5.24;
        check.forecast.farthestMonth = 8;
        check.forecast.farthestForecast = 20.66;
        check.forecast.farthestNormal = 26.1;
        QCOMPARE(trainingWarning(check),
                 head + QStringLiteral("予想と平年値の差 5.2℃(記録の日ごとのばらつき 2.0℃)で､予想が平年値から大きく離れています｡"
                                       "最も離れている 8月は､予想の平均が 20.7℃ で､平年値は 26.1℃ です｡\n"
                                       "もう一度学習してください｡変わらないときは､最近の10年分以上のﾃﾞｰﾀをﾀﾞｳﾝﾛｰﾄﾞして読み込んでください｡"));

        check.apart = false;
        check.far = true;
        check.forecastFrom = QDate(2060, 1, 1);
        check.yearsAway = 36;
        QCOMPARE(trainingWarning(check),
                 head + QStringLiteral("ﾃﾞｰﾀは 2024年～2024年 のもので､予測する 2060年 から 36年 離れています｡\n"
                                       "予想と平年値の差 5.2℃(記録の日ごとのばらつき 2.0℃)｡\n"
                                       "予測する年に近い最近の10年分以上のﾃﾞｰﾀをﾀﾞｳﾝﾛｰﾄﾞして読み込んでください｡"));

        check.far = false;
        check.forecast.missingMonths = {7, 8};
        check.forecast.days = 0;
        QCOMPARE(trainingWarning(check),
                 head + QStringLiteral("ﾃﾞｰﾀには 7月､8月 の記録がなく､その月の予想には根拠がありません｡\n"
                                       "7月､8月 の記録も含む､1年を通したﾃﾞｰﾀをﾀﾞｳﾝﾛｰﾄﾞして読み込んでください｡"));

        // Records the network cannot output: more data would not help.
        check.outOfRange = 1234;
        QCOMPARE(trainingWarning(check).split(QLatin1Char('\n')).last(),
                 QStringLiteral("記録の 1,234件が､ﾈｯﾄﾜｰｸが出力できる -20～50℃ の範囲の外にあります｡"
                                "この地点の気温はﾈｯﾄﾜｰｸで表せないため､ﾃﾞｰﾀを増やしても予想は良くなりません｡"));
    }

    // A record without weather (every day alike) has no spread: the check
    // measures with 1.5 °C instead, so a forecast 2 °C off its normal lies
    // within 1.6 x 1.5 = 2.4 °C and is not apart, one 4 °C off is.
    void spreadHasAFloor_data()
    {
        QTest::addColumn<double>("recorded"); // every day of 2020-2022; the network says 15
        QTest::addColumn<bool>("apart");
        QTest::newRow("2 °C off") << 17.0 << false;
        QTest::newRow("4 °C off") << 19.0 << true;
    }
    void spreadHasAFloor()
    {
        QFETCH(double, recorded);
        const Rows same = everyDay(QDate(2020, 1, 1), QDate(2022, 12, 31), [recorded](QDate) { return recorded; });
        const auto net = fifteenDegrees();
        const TrainingCheck check = checkTraining(*net, same, QDate(2023, 1, 1));
        QVERIFY(!check.tooShort && !check.far && check.forecast.missingMonths.empty());
        QTEST(check.apart, "apart");
    }

    // A station whose days stay below -20 °C: the records say so, however
    // the network was trained.
    void recordsBeyondTheOutput()
    {
        const Rows cold = everyDay(QDate(2020, 1, 1), QDate(2022, 12, 31), [](QDate d) {
            return -35 + 10 * std::cos(2 * std::numbers::pi * yearFraction(d));
        });
        const auto net = fifteenDegrees();
        const TrainingCheck check = checkTraining(*net, cold, QDate(2023, 1, 1));
        QCOMPARE(check.outOfRange, cold.size());
        QVERIFY(check.warns && check.apart);
        QVERIFY(trainingWarning(check).contains(QStringLiteral("ﾃﾞｰﾀを増やしても予想は良くなりません")));
    }
};

QTEST_MAIN(TestTrainingCheck)
#include "test_training_check.moc"
