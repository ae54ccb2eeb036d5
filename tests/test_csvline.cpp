#include "data/CsvLine.h"

#include <QTest>

Q_DECLARE_METATYPE(LineKind)
Q_DECLARE_METATYPE(LineFault)

class TestCsvLine : public QObject {
    Q_OBJECT
private slots:
    void records_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("year");
        QTest::addColumn<QByteArray>("month");
        QTest::addColumn<QByteArray>("day");
        QTest::addColumn<QByteArray>("tavoh");
        QTest::addColumn<int>("tenths");
        QTest::newRow("worked example") << QByteArray("2023/1/5,9.8,8") << QByteArray("2023") << QByteArray("1")
                                        << QByteArray("5") << QByteArray("98") << 98;
        QTest::newRow("agency line") << QByteArray("2024/7/1,29.4,8,1") << QByteArray("2024") << QByteArray("7")
                                     << QByteArray("1") << QByteArray("294") << 294;
        QTest::newRow("negative") << QByteArray("2024/1/2,-1.5,8,1") << QByteArray("2024") << QByteArray("1")
                                  << QByteArray("2") << QByteArray("-15") << -15;
        QTest::newRow("below one") << QByteArray("2024/1/2,0.5,8,1") << QByteArray("2024") << QByteArray("1")
                                   << QByteArray("2") << QByteArray("05") << 5;
        QTest::newRow("whole number") << QByteArray("2024/1/2,12,8,1") << QByteArray("2024") << QByteArray("1")
                                      << QByteArray("2") << QByteArray("120") << 120;
        QTest::newRow("leading zeros kept") << QByteArray("2024/08/05,10.0,8,1") << QByteArray("2024")
                                            << QByteArray("08") << QByteArray("05") << QByteArray("100") << 100;
        QTest::newRow("separate layout") << QByteArray("2024,7,1,29.4,8,1") << QByteArray("2024") << QByteArray("7")
                                         << QByteArray("1") << QByteArray("294") << 294;
        QTest::newRow("only a comma after the temperature") << QByteArray("2024/7/1,29.4,") << QByteArray("2024")
                                                            << QByteArray("7") << QByteArray("1") << QByteArray("294") << 294;
        QTest::newRow("29 February of a leap year") << QByteArray("2024/2/29,7.8,8,1") << QByteArray("2024")
                                                    << QByteArray("2") << QByteArray("29") << QByteArray("78") << 78;
        // The limits themselves: beyond every record on Earth, but not by much.
        QTest::newRow("60.0 degrees") << QByteArray("2024/1/1,60.0,8") << QByteArray("2024") << QByteArray("1")
                                      << QByteArray("1") << QByteArray("600") << 600;
        QTest::newRow("-90.0 degrees") << QByteArray("2024/1/1,-90.0,8") << QByteArray("2024") << QByteArray("1")
                                       << QByteArray("1") << QByteArray("-900") << -900;
        QTest::newRow("60 as a whole number") << QByteArray("2024/1/1,60,8") << QByteArray("2024") << QByteArray("1")
                                              << QByteArray("1") << QByteArray("600") << 600;
    }
    void records()
    {
        QFETCH(QByteArray, line);
        const std::string text = line.toStdString();
        const CsvLine r = parseCsvLine(text);
        QCOMPARE(r.kind, LineKind::Record);
        QTEST(QByteArray(r.year.data(), qsizetype(r.year.size())), "year");
        QTEST(QByteArray(r.month.data(), qsizetype(r.month.size())), "month");
        QTEST(QByteArray(r.day.data(), qsizetype(r.day.size())), "day");
        QTEST(QByteArray(r.tavoh().data(), qsizetype(r.tavoh().size())), "tavoh");
        QTEST(int(r.tenths), "tenths");
    }

    void others_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<LineKind>("kind");
        QTest::addColumn<LineFault>("fault");
        QTest::newRow("empty") << QByteArray("") << LineKind::Blank << LineFault::None;
        QTest::newRow("blanks") << QByteArray("  \t ") << LineKind::Blank << LineFault::None;
        QTest::newRow("missing observation") << QByteArray("2024/7/1,,0,1") << LineKind::Missing << LineFault::None;
        QTest::newRow("missing, nothing after") << QByteArray("2024/7/1,,") << LineKind::Missing << LineFault::None;
        // A temperature must be followed by ",": these lines were cut.
        QTest::newRow("cut inside the temperature") << QByteArray("2024/12/31,2") << LineKind::Bad << LineFault::Cut;
        QTest::newRow("cut after the temperature") << QByteArray("2024/12/31,2.4") << LineKind::Bad << LineFault::Cut;
        QTest::newRow("cut after the date") << QByteArray("2024/7/1,") << LineKind::Bad << LineFault::Cut;
        QTest::newRow("cut, separate layout") << QByteArray("2024,7,1,29.4") << LineKind::Bad << LineFault::Cut;
        QTest::newRow("just above 60") << QByteArray("2024/7/1,60.1,8") << LineKind::Bad << LineFault::Range;
        QTest::newRow("just below -90") << QByteArray("2024/1/1,-90.1,8") << LineKind::Bad << LineFault::Range;
        QTest::newRow("9999.9") << QByteArray("2024/1/1,9999.9,8,1") << LineKind::Bad << LineFault::Range;
        QTest::newRow("dashed date") << QByteArray("2023-01-05,9.8,8") << LineKind::Bad << LineFault::Layout;
        QTest::newRow("no temperature column") << QByteArray("2023/1/5") << LineKind::Bad << LineFault::Layout;
        QTest::newRow("short line") << QByteArray("2023") << LineKind::Bad << LineFault::Layout;
        QTest::newRow("30 February") << QByteArray("2023/2/30,9.8,8") << LineKind::Bad << LineFault::Date;
        QTest::newRow("29 February, common year") << QByteArray("2023/2/29,9.8") << LineKind::Bad << LineFault::Date;
        QTest::newRow("month 13") << QByteArray("2023/13/1,9.8") << LineKind::Bad << LineFault::Date;
        QTest::newRow("month 0") << QByteArray("2023/0/1,9.8") << LineKind::Bad << LineFault::Date;
        QTest::newRow("day 0") << QByteArray("2023/1/0,9.8") << LineKind::Bad << LineFault::Date;
        QTest::newRow("31 April") << QByteArray("2023/4/31,9.8") << LineKind::Bad << LineFault::Date;
        QTest::newRow("empty month") << QByteArray("2023//5,9.8") << LineKind::Bad << LineFault::Date;
        QTest::newRow("year 0") << QByteArray("0000/1/1,9.8") << LineKind::Bad << LineFault::Date;
        QTest::newRow("three-digit month") << QByteArray("2023/001/1,9.8") << LineKind::Bad << LineFault::Date;
        QTest::newRow("two-digit year") << QByteArray("23/1/5,9.8,8") << LineKind::Bad << LineFault::Layout;
        QTest::newRow("two decimals") << QByteArray("2023/1/5,12.34,8") << LineKind::Bad << LineFault::Temperature;
        QTest::newRow("trailing dot") << QByteArray("2023/1/5,12.,8") << LineKind::Bad << LineFault::Temperature;
        QTest::newRow("leading dot") << QByteArray("2023/1/5,.5,8") << LineKind::Bad << LineFault::Temperature;
        QTest::newRow("letters") << QByteArray("2023/1/5,9.8x,8") << LineKind::Bad << LineFault::Temperature;
        QTest::newRow("plus sign") << QByteArray("2023/1/5,+9.8,8") << LineKind::Bad << LineFault::Temperature;
        QTest::newRow("quote in temperature") << QByteArray("2023/1/5,9'8,8") << LineKind::Bad << LineFault::Temperature;
        QTest::newRow("quote in month") << QByteArray("2023/1'/5,9.8") << LineKind::Bad << LineFault::Date;
        QTest::newRow("SQL in the day") << QByteArray("2023/1/5'); drop table tavo; --,9.8")
                                        << LineKind::Bad << LineFault::Date;
        QTest::newRow("beyond 32 bits") << QByteArray("2023/1/5,214748364.8,8") << LineKind::Bad << LineFault::Range;
        QTest::newRow("far beyond") << QByteArray("2023/1/5,-99999999999999999999.9,8") << LineKind::Bad
                                    << LineFault::Range;
        QTest::newRow("NUL inside") << QByteArray("2023/1/5,9\0.8,8", 15) << LineKind::Bad << LineFault::Temperature;
    }
    void others()
    {
        QFETCH(QByteArray, line);
        const CsvLine r = parseCsvLine(std::string_view(line.constData(), std::size_t(line.size())));
        QTEST(r.kind, "kind");
        QTEST(r.fault, "fault");
    }

    // What the import's message says for each fault.
    void faultTexts_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("text");
        QTest::newRow("cut") << QByteArray("2024/12/31,2")
                             << QStringLiteral("最高気温の後に「,」がありません（行が途中で切れています）");
        QTest::newRow("too hot") << QByteArray("2024/1/1,9999.9,8,1")
                                 << QStringLiteral("最高気温 9999.9 は日最高気温としてありえない値です（-90.0〜60.0℃の範囲外）");
        QTest::newRow("too cold") << QByteArray("2024/1/1,-90.1,8,1")
                                  << QStringLiteral("最高気温 -90.1 は日最高気温としてありえない値です（-90.0〜60.0℃の範囲外）");
        QTest::newRow("not a number") << QByteArray("2024/1/1,9.8x,8,1")
                                      << QStringLiteral("最高気温が数値ではありません（例: 9.8, -1.5, 12）");
        QTest::newRow("a record") << QByteArray("2024/1/1,9.8,8,1") << QString();
    }
    void faultTexts()
    {
        QFETCH(QByteArray, line);
        QTEST(lineFaultText(parseCsvLine(std::string_view(line.constData(), std::size_t(line.size())))), "text");
    }

    void quotingForMessages()
    {
        QCOMPARE(quoteLine("2024/1/1,x"), QStringLiteral("2024/1/1,x"));
        QCOMPARE(quoteLine(std::string_view("a\0\xff", 3)), QStringLiteral("a\\x00\\xff"));
        QVERIFY(quoteLine(std::string(10'000, 'z')).size() < 100);
    }
};

QTEST_GUILESS_MAIN(TestCsvLine)
#include "test_csvline.moc"
