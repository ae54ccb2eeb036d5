#include "common/Numbers.h"
#include "forecast/ForecastCsv.h"

#include <QDir>
#include <QLocale>
#include <QTest>

#include <initializer_list>
#include <optional>
#include <utility>

#include <vector>

namespace {

// Records of 20.0 degrees every day from 1 January to 31 March 2023: the
// normal and both ends of its range are 20.0 on the days near them, and a
// day more than a week from any of them has none.
DailyNormals springOnly()
{
    std::vector<ObservationRow> rows;
    for (QDate d(2023, 1, 1); d <= QDate(2023, 3, 31); d = d.addDays(1))
        rows.push_back({std::int16_t(d.year()), std::int8_t(d.month()), std::int8_t(d.day()), 200});
    return DailyNormals(rows);
}

QByteArray bom() { return QByteArray("\xEF\xBB\xBF"); }

// Forecast days of the given temperatures, each with what normals say of it.
std::vector<ForecastDay> days(std::initializer_list<std::pair<QDate, double>> temperatures, const DailyNormals &normals)
{
    std::vector<ForecastDay> out;
    for (const auto &[date, temperature] : temperatures)
        out.push_back({date, temperature, normals.at(date)});
    return out;
}

} // namespace

class TestForecastCsv : public QObject {
    Q_OBJECT

private slots:
    // The bytes of a small forecast: the mark, the source line, the columns,
    // one CRLF line a day with one decimal, and empty normals for a day
    // without records near it.
    void bytes()
    {
        const std::vector<ForecastDay> forecast = days(
            {
                {QDate(2024, 2, 28), 12.34},
                {QDate(2024, 2, 29), -0.04}, // rounds to zero: no sign
                {QDate(2024, 3, 1), 9.96},   // rounds up into the next ten
                {QDate(2024, 9, 1), -12.06}, // no record within a week
            },
            springOnly());
        const QByteArray csv = forecastCsv(forecast, QStringLiteral("/home/aoi/data.csv"), QDate(2024, 8, 15));
        const QByteArray expected = bom()
            + QStringLiteral("元データ,%1,学習日,2024/08/15\r\n"
                             "日付,予想最高気温(℃),平年値(℃),平年の下限(℃),平年の上限(℃)\r\n"
                             "2024/02/28,12.3,20.0,20.0,20.0\r\n"
                             "2024/02/29,0.0,20.0,20.0,20.0\r\n"
                             "2024/03/01,10.0,20.0,20.0,20.0\r\n"
                             "2024/09/01,-12.1,,,\r\n")
                  .arg(QDir::toNativeSeparators(QStringLiteral("/home/aoi/data.csv")))
                  .toUtf8();
        QCOMPARE(csv, expected);
    }

    // Excel's reading: a BOM first, and the source's name as one field,
    // written as the system writes paths (backslashes on Windows).
    void sourceField_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "/data/東京.csv" << "/data/東京.csv";
        QTest::newRow("comma") << "/data/東京,大阪.csv" << "\"/data/東京,大阪.csv\"";
        QTest::newRow("quote") << "/data/\"a\".csv" << "\"/data/\"\"a\"\".csv\"";
        QTest::newRow("blank") << "/my data/a b.csv" << "/my data/a b.csv";
    }
    void sourceField()
    {
        QFETCH(QString, source);
        QFETCH(QString, field);
        const QByteArray csv = forecastCsv(days({{QDate(2025, 1, 1), 5.0}}, DailyNormals()), source, QDate(2024, 12, 31));
        QVERIFY(csv.startsWith(bom()));
        const QString text = QString::fromUtf8(csv.mid(3));
        QCOMPARE(text.section(QStringLiteral("\r\n"), 0, 0),
                 QStringLiteral("元データ,%1,学習日,2024/12/31").arg(QDir::toNativeSeparators(field)));
        QCOMPARE(text.section(QStringLiteral("\r\n"), 2), QStringLiteral("2025/01/01,5.0,,,\r\n"));
    }

    // Every temperature the program writes: the decimals asked for, and no
    // sign on a value that rounds to zero (-0.004 is "0.00", not "-0.00").
    void fixedNumbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("just below zero, 2 decimals") << -0.004 << 2 << "C" << "0.00";
        QTest::newRow("just below zero, 1 decimal") << -0.04 << 1 << "C" << "0.0";
        QTest::newRow("below zero, shown") << -0.006 << 2 << "C" << "-0.01";
        QTest::newRow("negative") << -12.06 << 1 << "C" << "-12.1";
        QTest::newRow("rounds up") << 9.96 << 1 << "C" << "10.0";
        QTest::newRow("Japanese locale") << -0.04 << 1 << "ja_JP" << "0.0";
        QTest::newRow("German locale") << -1.26 << 1 << "de_DE" << "-1,3";
    }
    void fixedNumbers()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, locale);
        QTEST(fixedNumber(value, decimals, QLocale(locale)), "text");
    }

    // Without records there are no normals: every day keeps its three
    // empty fields, so every line has five.
    void withoutNormals()
    {
        std::vector<ForecastDay> forecast;
        for (int i = 0; i < kForecastDays; ++i)
            forecast.push_back({QDate(2024, 8, 15).addDays(i), 20, std::nullopt});
        const QString text = QString::fromUtf8(forecastCsv(forecast, QStringLiteral("a.csv"), QDate(2024, 8, 15)).mid(3));
        QVERIFY(text.endsWith(QStringLiteral("2025/08/15,20.0,,,\r\n")));
        QStringList lines = text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.takeLast(), QString()); // the last line ends too
        QCOMPARE(lines.size(), 2 + 366);
        for (const QString &line : lines.mid(1))
            QCOMPARE(line.count(QLatin1Char(',')), 4);
        // No bare LF anywhere.
        QCOMPARE(text.count(QLatin1Char('\n')), text.count(QStringLiteral("\r\n")));
    }
};

QTEST_GUILESS_MAIN(TestForecastCsv)
#include "test_forecast_csv.moc"
