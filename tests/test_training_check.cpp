// The check after a training run: the network's error on the rows it learned
// next to the monthly normals of those rows, and when it warns.
#include "NetworkWeights.h"
#include "SyntheticStation.h"
#include "TestFiles.h"
#include "data/CsvImport.h"
#include "data/Dm.h"
#include "common/TavoError.h"
#include "forecast/Training.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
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
    net->SetWeightArray(c);
    return net;
}

} // namespace

class TestTrainingCheck : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString longFile;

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
    void initTestCase()
    {
        longFile =
            writeTestFile(dir.filePath(QStringLiteral("thirty-years.csv")), syntheticStation(QDate(1995, 1, 1), 30));
    }

    // Expected figures by hand, against a network that says 15 °C everywhere.
    void figures_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<double>("network");
        QTest::addColumn<double>("normals");
        QTest::addColumn<bool>("warns");

        QTest::newRow("no rows") << Rows{} << 0.0 << 0.0 << false;
        // 35 - 15 = 20; a single row is its own month's mean.
        QTest::newRow("one row") << Rows{{2024, 7, 1, 350}} << 20.0 << 0.0 << true;
        // Equal temperatures: the normals fit exactly, the network is 3 off,
        // which is the floor itself; 4 off is above it.
        QTest::newRow("all equal, at the floor")
            << Rows{{2024, 1, 1, 180}, {2024, 2, 1, 180}, {2024, 3, 1, 180}} << 3.0 << 0.0 << false;
        QTest::newRow("all equal, above the floor")
            << Rows{{2024, 1, 1, 190}, {2024, 2, 1, 190}, {2024, 3, 1, 190}} << 4.0 << 0.0 << true;
        // January 14, 16 (mean 15), February 8, 22 (mean 15), interleaved:
        // network errors 1, 7, 1, 7 -> sqrt(100 / 4) = 5; normals the same.
        // Above the floor but no worse than the normals.
        QTest::newRow("as good as the normals")
            << Rows{{2024, 1, 10, 140}, {2024, 2, 10, 80}, {2024, 1, 20, 160}, {2024, 2, 20, 220}} << 5.0 << 5.0
            << false;
        // A calendar month across years: January 14, 16 (mean 15), February
        // 18, 32 (mean 25). Network errors 1, 3, 1, 17 -> sqrt(300 / 4) =
        // sqrt(75) = 8.660254; normals 1, 7, 1, 7 -> 5. 8.66 > 1.5 * 5.
        QTest::newRow("worse than 1.5 x the normals")
            << Rows{{2023, 1, 5, 140}, {2024, 2, 10, 180}, {2024, 1, 20, 160}, {2025, 2, 28, 320}}
            << 8.660254037844386 << 5.0 << true;
        // January 13, 17 (mean 15), February 21, 25 (mean 23): network errors
        // 2, 2, 6, 10 -> sqrt(144 / 4) = 6; normals 2 each -> 2.
        QTest::newRow("six against two")
            << Rows{{2024, 1, 1, 130}, {2024, 1, 2, 170}, {2024, 2, 1, 210}, {2024, 2, 2, 250}} << 6.0 << 2.0
            << true;
    }
    void figures()
    {
        QFETCH(Rows, rows);
        QFETCH(double, network);
        QFETCH(double, normals);
        const auto net = fifteenDegrees();
        const TrainingCheck check = checkTraining(*net, rows, QDate()); // the fit alone
        QCOMPARE(check.rows, rows.size());
        QVERIFY(std::isfinite(check.networkRmse) && std::isfinite(check.normalsRmse));
        QVERIFY2(std::abs(check.networkRmse - network) < 1e-9, qPrintable(QString::number(check.networkRmse, 'g', 17)));
        QVERIFY2(std::abs(check.normalsRmse - normals) < 1e-9, qPrintable(QString::number(check.normalsRmse, 'g', 17)));
        QTEST(check.warns, "warns");
    }

    // Real training runs from fixed starting weights (the same on every
    // system). The first year of the two-year sample fails from every start
    // we tried; thirty synthetic years train well from these. Only the first
    // sampleCount rows count: the normals of the sample's first year are
    // 3.0118 °C, of both years 2.9578 °C (worked out from the file with awk).
    void trainingRuns_data()
    {
        QTest::addColumn<bool>("longFile");
        QTest::addColumn<int>("sampleCount");
        QTest::addColumn<unsigned>("start");
        QTest::addColumn<bool>("warns");
        for (unsigned start : {1u, 3u, 7u})
            QTest::addRow("first year of the sample, start %u", start) << false << 366 << start << true;
        for (unsigned start : {1u, 2u, 4u})
            QTest::addRow("thirty synthetic years, start %u", start) << true << 10958 << start << false; // 30 * 365 + 8 leap days
    }
    void trainingRuns()
    {
        QFETCH(bool, longFile);
        QFETCH(int, sampleCount);
        QFETCH(unsigned, start);
        QFETCH(bool, warns);
        const auto module = imported(longFile ? this->longFile : QStringLiteral(TAVO_SAMPLE_DIR "/jma-daily-max-combined.csv"));
        const auto net = createForecastNetwork();
        setStartingWeights(*net, start);
        const TrainingCheck check = trainOnView(*net, *module, sampleCount, QDate(2025, 1, 1)).check;
        QCOMPARE(check.rows, std::size_t(sampleCount));
        QCOMPARE(check.warns, warns);
        QCOMPARE(check.fitWarns, warns);
        QCOMPARE(check.forecast.missingMonths, std::vector<int>{});
        if (warns) {
            QVERIFY2(std::abs(check.normalsRmse - 3.0118) < 1e-4, qPrintable(QString::number(check.normalsRmse)));
            QVERIFY2(check.networkRmse > 1.5 * check.normalsRmse, qPrintable(QString::number(check.networkRmse)));
        } else {
            QVERIFY2(check.networkRmse < 1.5 * check.normalsRmse, qPrintable(QString::number(check.networkRmse)));
        }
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

    // The forecast against the records' monthly normals, on hand-made
    // forecasts from 1 January 2025: 366 days, January counted twice (32
    // days), every other month once. The records: one on the 15th of each
    // listed month of 2024, m degrees in month m, so the normal of month m is m.
    void forecastAgainstNormals_data()
    {
        QTest::addColumn<QList<int>>("months");   // months with a record
        QTest::addColumn<double>("offset");       // forecast - normal, every day...
        QTest::addColumn<double>("julyOffset");   // ...but in July
        QTest::addColumn<QList<int>>("missing");
        QTest::addColumn<int>("days");
        QTest::addColumn<double>("rmse");
        QTest::addColumn<int>("farthest");
        QTest::addColumn<double>("farthestForecast");
        QTest::addColumn<bool>("apart");
        const QList<int> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        // Ties go to the first month.
        QTest::newRow("close to the normals") << all << 0.5 << 0.5 << QList<int>{} << 366 << 0.5 << 1 << 1.5 << false;
        QTest::newRow("on the normals, half a year") << QList<int>{1, 2, 3, 4, 5, 6} << 0.0 << 0.0
                                                     << QList<int>{7, 8, 9, 10, 11, 12} << 182 << 0.0 << 1 << 1.0
                                                     << false;
        // sqrt((335 * 9 + 31 * 25) / 366) = sqrt(3790 / 366) = 3.217948...
        QTest::newRow("3 above, July 5 below") << all << 3.0 << -5.0 << QList<int>{} << 366 << 3.2179483 << 7 << 2.0
                                               << true;
        // No record at all: nothing to compare with.
        QTest::newRow("no records") << QList<int>{} << 1.0 << 1.0 << all << 0 << 0.0 << 0 << 0.0 << false;
    }
    void forecastAgainstNormals()
    {
        QFETCH(QList<int>, months);
        QFETCH(double, offset);
        QFETCH(double, julyOffset);
        QFETCH(QList<int>, missing);
        Rows rows;
        for (int m : months)
            rows.push_back({2024, double(m), 15, 10.0 * m});
        std::vector<ForecastPoint> forecast;
        for (QDate d(2025, 1, 1); d < QDate(2026, 1, 2); d = d.addDays(1))
            forecast.push_back({d, d.month() + (d.month() == 7 ? julyOffset : offset)});
        QCOMPARE(forecast.size(), std::size_t(366));

        const ForecastJudgement j = judgeForecast(rows, forecast);
        QCOMPARE(j.missingMonths, std::vector<int>(missing.begin(), missing.end()));
        QTEST(int(j.days), "days");
        QFETCH(double, rmse);
        QVERIFY2(std::abs(j.apartRmse - rmse) < 1e-6, qPrintable(QString::number(j.apartRmse, 'g', 17)));
        QTEST(j.farthestMonth, "farthest");
        QFETCH(double, farthestForecast);
        QCOMPARE(j.farthestForecast, farthestForecast);
        QCOMPARE(j.farthestNormal, double(j.farthestMonth));
        QTEST(j.apart, "apart");
    }

    // The whole check with a network that says 15 °C for every day, and its
    // message word for word.
    void fixedNetwork_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QString>("message"); // empty: silent
        Rows fifteen, halfYear, threeApart, fourApart;
        for (int m = 1; m <= 12; ++m) {
            fifteen.push_back({2024, double(m), 10, 150});
            if (m <= 6)
                halfYear.push_back({2024, double(m), 10, 150});
            // 6 and 30 degrees: normal 18, the forecast 3 below it every
            // day, and on the rows the network is no worse than the normals
            // (RMSE sqrt((81 + 225) / 2) = 12.37 against 12).
            threeApart.push_back({2024, double(m), 10, 60});
            threeApart.push_back({2024, double(m), 20, 300});
            // 6 and 32: normal 19, 4 apart; 13.60 against 13 on the rows.
            fourApart.push_back({2024, double(m), 10, 60});
            fourApart.push_back({2024, double(m), 20, 320});
        }
        QTest::newRow("a good one") << fifteen << QString();
        QTest::newRow("3 degrees from the normals") << threeApart << QString();
        QTest::newRow("months missing")
            << halfYear
            << QStringLiteral("この予想は信頼できません｡\n"
                              "ﾃﾞｰﾀには 7月､8月､9月､10月､11月､12月 の記録がなく､その月の予想には根拠がありません｡\n"
                              "1年を通した最近の10年分以上のﾃﾞｰﾀをﾀﾞｳﾝﾛｰﾄﾞして読み込んでください｡");
        QTest::newRow("4 degrees from the normals")
            << fourApart
            << QStringLiteral("この予想は信頼できません｡\n"
                              "予想が記録の月ごとの平均気温から離れています(差のRMSE 4.0℃)｡最も離れている 1月は､予想の平均が 15.0℃ で､記録の平均は 19.0℃ です｡\n"
                              "予測する年に近い最近の10年分以上のﾃﾞｰﾀをﾀﾞｳﾝﾛｰﾄﾞして読み込むか､もう一度学習してください｡");
    }
    void fixedNetwork()
    {
        QFETCH(Rows, rows);
        QFETCH(QString, message);
        const auto net = fifteenDegrees();
        const TrainingCheck check = checkTraining(*net, rows, QDate(2025, 3, 15));
        QCOMPARE(check.forecastFrom, QDate(2025, 3, 15));
        QVERIFY(!check.fitWarns);
        QCOMPARE(check.warns, !message.isEmpty());
        if (check.warns)
            QCOMPARE(trainingWarning(check), message);
    }

    // Real runs whose forecast is out of its depth: half a year of the
    // sample, and its two years forecast 60 years on.
    void outOfItsDepth_data()
    {
        QTest::addColumn<int>("sampleCount");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<bool>("missing");
        QTest::newRow("January to June 2024") << 182 << QDate(2024, 7, 1) << true;
        QTest::newRow("2024-2025, forecast for 2085") << 731 << QDate(2085, 1, 1) << false;
    }
    void outOfItsDepth()
    {
        QFETCH(int, sampleCount);
        QFETCH(QDate, from);
        QFETCH(bool, missing);
        const auto module = imported(QStringLiteral(TAVO_SAMPLE_DIR "/jma-daily-max-combined.csv"));
        const auto net = createForecastNetwork(5);
        const TrainingCheck check = trainOnView(*net, *module, sampleCount, from).check;
        QVERIFY(check.warns);
        QCOMPARE(check.forecast.missingMonths.empty(), !missing);
        if (!missing) {
            QVERIFY2(check.forecast.apart, qPrintable(QString::number(check.forecast.apartRmse)));
        }
        QVERIFY(trainingWarning(check).startsWith(QStringLiteral("この予想は信頼できません｡\n")));
    }

    void warningText()
    {
        TrainingCheck check;
        check.networkRmse = 11.24;
        check.normalsRmse = 3.0118;
        QCOMPARE(trainingWarning(check),
                 QStringLiteral("この予想は信頼できません｡\n"
                                "学習したﾃﾞｰﾀでの誤差(RMSE)は､ﾈｯﾄﾜｰｸが 11.2℃ で､月ごとの平均気温で予測した場合の 3.0℃ より大きくなっています｡\n"
                                "10年分以上のﾃﾞｰﾀをﾀﾞｳﾝﾛｰﾄﾞして読み込むか､もう一度学習してください｡"));
    }
};

QTEST_MAIN(TestTrainingCheck)
#include "test_training_check.moc"
