#include "forecast/Encoding.h"

#include <QTest>

class TestEncoding : public QObject {
    Q_OBJECT
private slots:
    void dates_data()
    {
        QTest::addColumn<double>("year");
        QTest::addColumn<double>("month");
        QTest::addColumn<double>("day");
        QTest::addColumn<float>("y");
        QTest::addColumn<float>("m");
        QTest::addColumn<float>("d");
        QTest::newRow("15 Aug 2024") << 2024.0 << 8.0 << 15.0 << float(0.23999999463558197)
                                     << float(0.6363636255264282) << float(0.46666666865348816);
        QTest::newRow("first and last") << 2000.0 << 1.0 << 1.0 << 0.0f << 0.0f << 0.0f;
        QTest::newRow("31 Dec 2100") << 2100.0 << 12.0 << 31.0 << 1.0f << 1.0f << 1.0f;
        QTest::newRow("29 Feb") << 2028.0 << 2.0 << 29.0 << float(0.28) << float(1.0 / 11) << float(28.0 / 30);
        QTest::newRow("not clamped below") << 1999.0 << 1.0 << 1.0 << float(-0.01) << 0.0f << 0.0f;
        QTest::newRow("not clamped above") << 2101.0 << 1.0 << 1.0 << float(1.01) << 0.0f << 0.0f;
    }
    void dates()
    {
        QFETCH(double, year);
        QFETCH(double, month);
        QFETCH(double, day);
        const DateInputs in = EncodeDateInputs(year, month, day);
        QFETCH(float, y);
        QFETCH(float, m);
        QFETCH(float, d);
        // Narrowed once, from the double result: exact equality is the point.
        QVERIFY(in[0] == y && in[1] == m && in[2] == d);
    }

    void temperatures_data()
    {
        QTest::addColumn<double>("tenths");
        QTest::addColumn<float>("encoded");
        QTest::newRow("32.5") << 325.0 << 0.75f;
        QTest::newRow("-20") << -200.0 << 0.0f;
        QTest::newRow("50") << 500.0 << 1.0f;
        QTest::newRow("-25 below the range") << -250.0 << float(-5.0 / 70);
        QTest::newRow("55 above the range") << 550.0 << float(75.0 / 70);
    }
    void temperatures()
    {
        QFETCH(double, tenths);
        QFETCH(float, encoded);
        QCOMPARE(EncodeTemperature(tenths), encoded);
    }

    void decoding()
    {
        QCOMPARE(DecodeTemperature(0.75f), 32.5);
        QCOMPARE(DecodeTemperature(0.0f), -20.0);
        QCOMPARE(DecodeTemperature(0.5f), 15.0);
        QCOMPARE(DecodeTemperature(1.0f), 50.0);
        // Widened before the arithmetic: the float's own error shows, nothing more.
        QCOMPARE(DecodeTemperature(0.1f), static_cast<double>(0.1f) * 70 - 20);
    }
};

QTEST_GUILESS_MAIN(TestEncoding)
#include "test_encoding.moc"
