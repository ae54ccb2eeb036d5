// The training run against FANN used directly: the same settings, seed and
// samples fed to a plain C loop of fann_train must end on the same weights,
// bit for bit, so the passes, the order and the samples per pass are proven
// by the library itself. And the one-year forecast's days and values.

#include "bench/plain_fann_train.h"
#include "CsvFixtures.h"
#include "NetworkWeights.h"
#include "common/TavoError.h"
#include "data/CsvImport.h"
#include "data/Dm.h"
#include "forecast/Training.h"

#include <QBuffer>
#include <QTest>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace {

constexpr unsigned kSeed = 20240815;
constexpr int kPasses = 100;
constexpr int kConnections = 16; // 3 inputs + bias to 3 hidden, 3 hidden + bias to 1 output

// Seven samples, each different in every value.
const std::vector<Sample> kSamples{
    {{0.24f, 0.63f, 0.46f}, {0.75f}}, {{0.25f, 0.01f, 0.90f}, {0.31f}}, {{0.10f, 0.45f, 0.02f}, {0.52f}},
    {{0.33f, 0.99f, 0.57f}, {0.66f}}, {{0.01f, 0.27f, 0.75f}, {0.18f}}, {{0.48f, 0.55f, 0.33f}, {0.90f}},
    {{0.62f, 0.12f, 0.11f}, {0.43f}},
};

// The plain C loop, fed the samples at the given indices in that order in
// each of its 100 passes.
std::vector<float> plainWeights(const QList<int> &sequence)
{
    std::vector<float> inputs;
    std::vector<float> outputs;
    for (const int i : sequence) {
        const Sample &s = kSamples[static_cast<std::size_t>(i)];
        inputs.insert(inputs.end(), s.inputs.begin(), s.inputs.end());
        outputs.push_back(s.output[0]);
    }
    std::vector<float> w(kConnections);
    if (plain_fann_train(inputs.data(), outputs.data(), static_cast<int>(outputs.size()), kPasses, kSeed, w.data(),
                         kConnections) != 0)
        qFatal("the plain loop could not create its network");
    return w;
}

QList<int> indices(const QString &text)
{
    QList<int> out;
    for (const QString &part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out << part.toInt();
    return out;
}

} // namespace

class TestTraining : public QObject {
    Q_OBJECT
private slots:
    // 100 passes, the rows in order from the first in every pass; a count
    // above the rows repeats the last row, one below leaves later rows out.
    // The cursor ends on the row after the last one read, on the last row
    // when the count reaches the rows, on the first without samples.
    void passesProvenByTheWeights_data()
    {
        QTest::addColumn<int>("sampleCount");
        QTest::addColumn<QString>("samplesPerPass");
        QTest::addColumn<int>("cursorRow");
        QTest::newRow("all rows") << 7 << "0 1 2 3 4 5 6" << 6;
        QTest::newRow("three above the rows") << 10 << "0 1 2 3 4 5 6 6 6 6" << 6;
        QTest::newRow("one above the rows") << 8 << "0 1 2 3 4 5 6 6" << 6;
        QTest::newRow("four of seven") << 4 << "0 1 2 3" << 4;
        QTest::newRow("one") << 1 << "0" << 1;
        QTest::newRow("none") << 0 << "" << 0;
        QTest::newRow("negative") << -3 << "" << 0;
    }
    void passesProvenByTheWeights()
    {
        QFETCH(int, sampleCount);
        QFETCH(QString, samplesPerPass);
        QFETCH(int, cursorRow);
        const std::unique_ptr<TVelFann> net = createForecastNetwork(kSeed);
        const int cursor = trainPasses(*net, kSamples, sampleCount);
        QCOMPARE(weightsOf(*net), plainWeights(indices(samplesPerPass)));
        QCOMPARE(cursor, cursorRow);
    }

    void samplesWithoutRowsFail()
    {
        const std::unique_ptr<TVelFann> net = createForecastNetwork(kSeed);
        QVERIFY_THROWS_EXCEPTION(TavoError, trainPasses(*net, std::span<const Sample>(), 1));
    }

    // The table's texts to the network's numbers: year, month and day to the
    // inputs in that order, the tenths to the output. A leading zero changes
    // nothing (a file holds each day once: the third line is the next day).
    void rowsOfTheTableEncode()
    {
        Tdm dm;
        dm.createTable();
        dm.openView();
        QByteArray file = kAgencyHeader + "2024/8/15,32.5,8,1\r\n2001/12/1,-1.5,8,1\r\n2024/08/16,17.8,8,1\r\n";
        QBuffer in(&file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        importCsv(dm, in, QStringLiteral("data.csv"));

        const std::vector<Sample> s = encodeRows(dm.readRows());
        QCOMPARE(s.size(), std::size_t(3));
        const std::array<std::array<double, 4>, 3> expected{{
            {0.23999999463558197, 0.6363636255264282, 0.46666666865348816, 0.75},
            {0.009999999776482582, 1.0, 0.0, 0.26428571343421936},
            {0.23999999463558197, 0.6363636255264282, 0.5, 0.54000002145767212},
        }};
        for (std::size_t r = 0; r < s.size(); ++r) {
            // Doubles compare exactly enough to tell neighbouring floats apart.
            for (std::size_t c = 0; c < 3; ++c)
                QCOMPARE(static_cast<double>(s[r].inputs[c]), expected[r][c]);
            QCOMPARE(static_cast<double>(s[r].output[0]), expected[r][3]);
        }
    }

    void forecastDays_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QDate>("leapDay"); // invalid when the year has none
        QTest::newRow("15 Aug 2024") << QDate(2024, 8, 15) << QDate(2025, 8, 15) << QDate();
        QTest::newRow("1 Jan 2024") << QDate(2024, 1, 1) << QDate(2024, 12, 31) << QDate(2024, 2, 29);
        QTest::newRow("1 Mar 2023") << QDate(2023, 3, 1) << QDate(2024, 2, 29) << QDate(2024, 2, 29);
    }
    void forecastDays()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, last);
        QFETCH(QDate, leapDay);
        const std::unique_ptr<TVelFann> net = createForecastNetwork(kSeed);
        const std::vector<ForecastDay> points = ::forecastDays(*net, from, DailyNormals());
        QCOMPARE(points.size(), std::size_t(366));
        QCOMPARE(points.front().date, from);
        QCOMPARE(points.back().date, last);
        for (std::size_t i = 1; i < points.size(); ++i)
            QCOMPARE(points[i].date, points[i - 1].date.addDays(1));
        if (leapDay.isValid()) {
            QVERIFY(std::any_of(points.begin(), points.end(),
                                [&](const ForecastDay &p) { return p.date == leapDay; }));
        }
    }

    // A network with chosen weights, worked out by hand: with steepness 0.5
    // FANN's sigmoid is s(x) = 1 / (1 + e^-x);
    //   h1 = s(4 year), h2 = s(3 month), h3 = s(2 day) on the encoded date,
    //   output = s(h1 - 2 h2 + 3 h3 - 0.5), temperature = 70 output - 20.
    void forecastValuesOfKnownWeights_data()
    {
        QTest::addColumn<int>("day");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<double>("temperature");
        QTest::newRow("first day") << 0 << QDate(2024, 8, 15) << 25.74629;
        QTest::newRow("second day") << 1 << QDate(2024, 8, 16) << 26.37513;
        QTest::newRow("new year") << 139 << QDate(2025, 1, 1) << 27.25263;
        QTest::newRow("last day") << 365 << QDate(2025, 8, 15) << 25.87193;
    }
    void forecastValuesOfKnownWeights()
    {
        QFETCH(int, day);
        QFETCH(QDate, date);
        QFETCH(double, temperature);
        const std::unique_ptr<TVelFann> net = createForecastNetwork(kSeed);
        std::vector<TFann_Connection> c(kConnections);
        net->GetConnectionArray(c);
        // Neurons: inputs 0-2 and their bias 3, hidden 4-6 and their bias 7, output 8.
        const std::map<std::pair<unsigned, unsigned>, float> chosen{
            {{0, 4}, 4.0f}, {{1, 5}, 3.0f}, {{2, 6}, 2.0f},
            {{4, 8}, 1.0f}, {{5, 8}, -2.0f}, {{6, 8}, 3.0f}, {{7, 8}, -0.5f},
        };
        for (auto &x : c) {
            const auto it = chosen.find({x.from_neuron, x.to_neuron});
            x.weight = it == chosen.end() ? 0.0f : it->second;
        }
        setWeights(*net, c);

        const std::vector<ForecastDay> points = ::forecastDays(*net, QDate(2024, 8, 15), DailyNormals());
        const ForecastDay &p = points.at(static_cast<std::size_t>(day));
        QCOMPARE(p.date, date);
        QVERIFY2(qAbs(p.temperature - temperature) < 1e-4, qPrintable(QString::number(p.temperature, 'f', 6)));
    }
};

QTEST_GUILESS_MAIN(TestTraining)
#include "test_training.moc"
