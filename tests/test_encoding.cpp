#include "forecast/Encoding.h"

#include <QTest>

// Expected values are the exact 32-bit floats, written as doubles: compared
// as doubles, neighbouring floats differ, so a value narrowed too early shows.

class TestEncoding : public QObject {
    Q_OBJECT
private slots:
    void dates_data()
    {
        QTest::addColumn<double>("year");
        QTest::addColumn<double>("month");
        QTest::addColumn<double>("day");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("m");
        QTest::addColumn<double>("d");
        QTest::newRow("15 Aug 2024") << 2024.0 << 8.0 << 15.0 << 0.23999999463558197 << 0.6363636255264282
                                     << 0.46666666865348816;
        QTest::newRow("1 Jan 2000") << 2000.0 << 1.0 << 1.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("31 Dec 2100") << 2100.0 << 12.0 << 31.0 << 1.0 << 1.0 << 1.0;
        // 28/30, like the 29th of any month.
        QTest::newRow("29 Feb 2028") << 2028.0 << 2.0 << 29.0 << 0.2800000011920929 << 0.09090909361839294
                                     << 0.9333333373069763;
        QTest::newRow("not clamped below") << 1999.0 << 1.0 << 1.0 << -0.009999999776482582 << 0.0 << 0.0;
        QTest::newRow("not clamped above") << 2101.0 << 1.0 << 1.0 << 1.0099999904632568 << 0.0 << 0.0;
    }
    void dates()
    {
        QFETCH(double, year);
        QFETCH(double, month);
        QFETCH(double, day);
        const DateInputs in = EncodeDateInputs(year, month, day);
        QTEST(static_cast<double>(in[0]), "y");
        QTEST(static_cast<double>(in[1]), "m");
        QTEST(static_cast<double>(in[2]), "d");
    }

    void temperatures_data()
    {
        QTest::addColumn<double>("tenths");
        QTest::addColumn<double>("encoded");
        QTest::newRow("32.5") << 325.0 << 0.75;
        QTest::newRow("-20") << -200.0 << 0.0;
        QTest::newRow("50") << 500.0 << 1.0;
        QTest::newRow("-1.5") << -15.0 << 0.26428571343421936;
        // Narrowed once, at the end: in float steps 17.8 and -10.9 would
        // come out one float lower and higher.
        QTest::newRow("17.8") << 178.0 << 0.5400000214576721;
        QTest::newRow("-10.9") << -109.0 << 0.12999999523162842;
        QTest::newRow("-25 below the range") << -250.0 << -0.0714285746216774;
        QTest::newRow("55 above the range") << 550.0 << 1.0714285373687744;
    }
    void temperatures()
    {
        QFETCH(double, tenths);
        QTEST(static_cast<double>(EncodeTemperature(tenths)), "encoded");
    }

    void decoding_data()
    {
        QTest::addColumn<float>("output");
        QTest::addColumn<double>("degrees");
        QTest::newRow("0.75") << 0.75f << 32.5;
        QTest::newRow("0") << 0.0f << -20.0;
        QTest::newRow("0.5") << 0.5f << 15.0;
        QTest::newRow("1") << 1.0f << 50.0;
        // Widened before the arithmetic: 0.1f is 0.100000001490116119384765625,
        // and 70 times it less 20 is exact in double (in float it is -13).
        QTest::newRow("0.1") << 0.1f << -12.99999989569187164306640625;
    }
    void decoding()
    {
        QFETCH(float, output);
        QTEST(DecodeTemperature(output), "degrees");
    }
};

QTEST_GUILESS_MAIN(TestEncoding)
#include "test_encoding.moc"
