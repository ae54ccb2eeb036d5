/*
 * Checks parseCsvLine, lineFaultText and startsWithDate against table-driven cases. Each *_data
 * slot builds named rows, and the slot of the same name fetches one row, parses its line and
 * compares the result with the row's expected columns. records covers lines that become a Record,
 * others covers Blank, Missing and Bad lines under the default layout, faultTexts checks the
 * message for each fault, and withLayout passes a {fields, quality} layout. startsWithDate tests
 * only whether a line opens with a date.
 */
#include "data/CsvLine.h"

#include <QTest>

// Registering both enums lets addColumn, QFETCH and QTEST carry LineKind and LineFault values as
// data columns.
Q_DECLARE_METATYPE(LineKind)
Q_DECLARE_METATYPE(LineFault)

class TestCsvLine : public QObject {
    Q_OBJECT
private slots:
    void records_data()
    {
        QTest::addColumn<QByteArray>("line");
        // year, month and day are expected as the raw text of the line, not as numbers.
        QTest::addColumn<QByteArray>("year");
        QTest::addColumn<QByteArray>("month");
        QTest::addColumn<QByteArray>("day");
        QTest::addColumn<QByteArray>("tavoh");
        QTest::addColumn<int>("tenths");
        // Worked example: "9.8" gives tavoh "98" and tenths 98, so the point is dropped and the
        // value counts tenths of a degree.
        QTest::newRow("worked example") << QByteArray("2023/1/5,9.8,8") << QByteArray("2023") << QByteArray("1")
                                        << QByteArray("5") << QByteArray("98") << 98;
        QTest::newRow("agency line") << QByteArray("2024/7/1,29.4,8,1") << QByteArray("2024") << QByteArray("7")
                                     << QByteArray("1") << QByteArray("294") << 294;
        QTest::newRow("negative") << QByteArray("2024/1/2,-1.5,8,1") << QByteArray("2024") << QByteArray("1")
                                  << QByteArray("2") << QByteArray("-15") << -15;
        // "0.5" gives tavoh "05": the digit before the point is kept, so tavoh is the line's
        // digits and not a rendering of tenths.
        QTest::newRow("below one") << QByteArray("2024/1/2,0.5,8,1") << QByteArray("2024") << QByteArray("1")
                                   << QByteArray("2") << QByteArray("05") << 5;
        // A whole number gets a zero appended: "12" becomes "120" and 120 tenths.
        QTest::newRow("whole number") << QByteArray("2024/1/2,12,8,1") << QByteArray("2024") << QByteArray("1")
                                      << QByteArray("2") << QByteArray("120") << 120;
        // Leading zeros in month and day survive in the text fields.
        QTest::newRow("leading zeros kept") << QByteArray("2024/08/05,10.0,8,1") << QByteArray("2024")
                                            << QByteArray("08") << QByteArray("05") << QByteArray("100") << 100;
        // Year, month and day in three comma fields parse the same as the slashed form.
        QTest::newRow("separate layout") << QByteArray("2024,7,1,29.4,8,1") << QByteArray("2024") << QByteArray("7")
                                         << QByteArray("1") << QByteArray("294") << 294;
        // Under the default layout, one comma after the temperature is enough and later fields are
        // not required.
        QTest::newRow("only a comma after the temperature") << QByteArray("2024/7/1,29.4,") << QByteArray("2024")
                                                            << QByteArray("7") << QByteArray("1") << QByteArray("294") << 294;
        QTest::newRow("29 February of a leap year") << QByteArray("2024/2/29,7.8,8,1") << QByteArray("2024")
                                                    << QByteArray("2") << QByteArray("29") << QByteArray("78") << 78;
        // The limits themselves: beyond every record on Earth, but not by much.
        QTest::newRow("60.0 degrees") << QByteArray("2024/1/1,60.0,8") << QByteArray("2024") << QByteArray("1")
                                      << QByteArray("1") << QByteArray("600") << 600;
        // Both limits are inclusive: -90.0 and 60.0 are records, while -90.1 and 60.1 below are
        // Range faults.
        QTest::newRow("-90.0 degrees") << QByteArray("2024/1/1,-90.0,8") << QByteArray("2024") << QByteArray("1")
                                       << QByteArray("1") << QByteArray("-900") << -900;
        QTest::newRow("60 as a whole number") << QByteArray("2024/1/1,60,8") << QByteArray("2024") << QByteArray("1")
                                              << QByteArray("1") << QByteArray("600") << 600;
    }
    void records()
    {
        QFETCH(QByteArray, line);
        // The input is kept in a named local for the whole test, so r's fields, read through
        // data() and size(), stay backed by it.
        const std::string text = line.toStdString();
        const CsvLine r = parseCsvLine(text);
        QCOMPARE(r.kind, LineKind::Record);
        // The bytes are compared with an explicit size, so the fields need not be null-terminated.
        QTEST(QByteArray(r.year.data(), qsizetype(r.year.size())), "year");
        QTEST(QByteArray(r.month.data(), qsizetype(r.month.size())), "month");
        QTEST(QByteArray(r.day.data(), qsizetype(r.day.size())), "day");
        QTEST(QByteArray(r.tavoh().data(), qsizetype(r.tavoh().size())), "tavoh");
        // The cast matches the int column, because QTEST needs the same type on both sides.
        QTEST(int(r.tenths), "tenths");
    }

    void others_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<LineKind>("kind");
        QTest::addColumn<LineFault>("fault");
        // Empty and whitespace-only lines are Blank and carry no fault.
        QTest::newRow("empty") << QByteArray("") << LineKind::Blank << LineFault::None;
        QTest::newRow("blanks") << QByteArray("  \t ") << LineKind::Blank << LineFault::None;
        // An empty temperature field makes the line Missing rather than Bad.
        QTest::newRow("missing observation") << QByteArray("2024/7/1,,0,1") << LineKind::Missing << LineFault::None;
        QTest::newRow("missing, nothing after") << QByteArray("2024/7/1,,") << LineKind::Missing << LineFault::None;
        // A temperature must be followed by ",": these lines were cut.
        QTest::newRow("cut inside the temperature") << QByteArray("2024/12/31,2") << LineKind::Bad << LineFault::Cut;
        // Compare with "2024/7/1,29.4,", which is a Record: only the comma after the value tells a
        // whole line from a cut one.
        QTest::newRow("cut after the temperature") << QByteArray("2024/12/31,2.4") << LineKind::Bad << LineFault::Cut;
        // "2024/7/1," is Cut, but "2024/7/1,," is Missing.
        QTest::newRow("cut after the date") << QByteArray("2024/7/1,") << LineKind::Bad << LineFault::Cut;
        QTest::newRow("cut, separate layout") << QByteArray("2024,7,1,29.4") << LineKind::Bad << LineFault::Cut;
        QTest::newRow("just above 60") << QByteArray("2024/7/1,60.1,8") << LineKind::Bad << LineFault::Range;
        QTest::newRow("just below -90") << QByteArray("2024/1/1,-90.1,8") << LineKind::Bad << LineFault::Range;
        QTest::newRow("9999.9") << QByteArray("2024/1/1,9999.9,8,1") << LineKind::Bad << LineFault::Range;
        // A wrongly shaped date is a Layout fault, while a well-shaped date that does not exist is
        // a Date fault.
        QTest::newRow("dashed date") << QByteArray("2023-01-05,9.8,8") << LineKind::Bad << LineFault::Layout;
        QTest::newRow("no temperature column") << QByteArray("2023/1/5") << LineKind::Bad << LineFault::Layout;
        QTest::newRow("short line") << QByteArray("2023") << LineKind::Bad << LineFault::Layout;
        // These rows check the calendar: month length, leap years, month and day zero, year zero,
        // and an empty or three-digit month.
        QTest::newRow("30 February") << QByteArray("2023/2/30,9.8,8") << LineKind::Bad << LineFault::Date;
        QTest::newRow("29 February, common year") << QByteArray("2023/2/29,9.8") << LineKind::Bad << LineFault::Date;
        QTest::newRow("month 13") << QByteArray("2023/13/1,9.8") << LineKind::Bad << LineFault::Date;
        QTest::newRow("month 0") << QByteArray("2023/0/1,9.8") << LineKind::Bad << LineFault::Date;
        QTest::newRow("day 0") << QByteArray("2023/1/0,9.8") << LineKind::Bad << LineFault::Date;
        QTest::newRow("31 April") << QByteArray("2023/4/31,9.8") << LineKind::Bad << LineFault::Date;
        QTest::newRow("empty month") << QByteArray("2023//5,9.8") << LineKind::Bad << LineFault::Date;
        QTest::newRow("year 0") << QByteArray("0000/1/1,9.8") << LineKind::Bad << LineFault::Date;
        QTest::newRow("three-digit month") << QByteArray("2023/001/1,9.8") << LineKind::Bad << LineFault::Date;
        // A two-digit year is a Layout fault, although a three-digit month is a Date fault.
        QTest::newRow("two-digit year") << QByteArray("23/1/5,9.8,8") << LineKind::Bad << LineFault::Layout;
        // The accepted form is an optional minus, digits, and at most one decimal after a point
        // with digits on both sides. Any other character, including a plus sign or a quote, is a
        // Temperature fault.
        QTest::newRow("two decimals") << QByteArray("2023/1/5,12.34,8") << LineKind::Bad << LineFault::Temperature;
        QTest::newRow("trailing dot") << QByteArray("2023/1/5,12.,8") << LineKind::Bad << LineFault::Temperature;
        QTest::newRow("leading dot") << QByteArray("2023/1/5,.5,8") << LineKind::Bad << LineFault::Temperature;
        QTest::newRow("letters") << QByteArray("2023/1/5,9.8x,8") << LineKind::Bad << LineFault::Temperature;
        QTest::newRow("plus sign") << QByteArray("2023/1/5,+9.8,8") << LineKind::Bad << LineFault::Temperature;
        QTest::newRow("quote in temperature") << QByteArray("2023/1/5,9'8,8") << LineKind::Bad << LineFault::Temperature;
        QTest::newRow("quote in month") << QByteArray("2023/1'/5,9.8") << LineKind::Bad << LineFault::Date;
        // Any text in the day field is a Date fault.
        QTest::newRow("SQL in the day") << QByteArray("2023/1/5'); drop table tavo; --,9.8")
                                        << LineKind::Bad << LineFault::Date;
        // 214748364.8 would be 2147483648 tenths, one above the largest 32-bit int (2147483647).
        // It is reported as Range.
        QTest::newRow("beyond 32 bits") << QByteArray("2023/1/5,214748364.8,8") << LineKind::Bad << LineFault::Range;
        QTest::newRow("far beyond") << QByteArray("2023/1/5,-99999999999999999999.9,8") << LineKind::Bad
                                    << LineFault::Range;
        // The explicit length of 15 keeps the NUL byte inside the QByteArray, which would
        // otherwise end at it.
        QTest::newRow("NUL inside") << QByteArray("2023/1/5,9\0.8,8", 15) << LineKind::Bad << LineFault::Temperature;
    }
    void others()
    {
        QFETCH(QByteArray, line);
        // A string_view built from constData and size passes the whole line, embedded NULs
        // included, to the parser.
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
                             << QStringLiteral("最高気温の後に「,」がありません(行が途中で切れています)");
        // The Range message repeats the value as written in the line.
        QTest::newRow("too hot") << QByteArray("2024/1/1,9999.9,8,1")
                                 << QStringLiteral("最高気温 9999.9 は日最高気温としてありえない値です(-90.0～60.0℃の範囲外)");
        QTest::newRow("too cold") << QByteArray("2024/1/1,-90.1,8,1")
                                  << QStringLiteral("最高気温 -90.1 は日最高気温としてありえない値です(-90.0～60.0℃の範囲外)");
        QTest::newRow("not a number") << QByteArray("2024/1/1,9.8x,8,1")
                                      << QStringLiteral("最高気温が数値ではありません(例: 9.8, -1.5, 12)");
        // A record yields an empty QString, so lineFaultText has no text for a line without a
        // fault.
        QTest::newRow("a record") << QByteArray("2024/1/1,9.8,8,1") << QString();
    }
    void faultTexts()
    {
        QFETCH(QByteArray, line);
        QTEST(lineFaultText(parseCsvLine(std::string_view(line.constData(), std::size_t(line.size())))), "text");
    }

    // The header says how many fields the daily maximum has and where its
    // quality flag stands; the line is read by that.
    void withLayout_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("fields");
        QTest::addColumn<int>("quality");
        QTest::addColumn<LineKind>("kind");
        QTest::addColumn<LineFault>("fault");
        QTest::addColumn<QString>("text"); // the fault's reason
        const QString cut = QStringLiteral("最高気温の後に「,」がありません(行が途中で切れています)");
        // A line with no comma after the value gets cut, while a line with too few fields after
        // the value gets cutLater.
        const QString cutLater = QStringLiteral("最高気温の後の列が足りません(行が途中で切れています)");
        // The defaults fill fault and text for rows that are not Bad.
        const auto row = [](const char *name, const char *line, int fields, int quality, LineKind kind,
                            LineFault fault = LineFault::None, const QString &text = {}) {
            QTest::newRow(name) << QByteArray(line) << fields << quality << kind << fault << text;
        };
        // With fields 1, nothing is needed after the value, so this line is a Record where the
        // default layout would call it Cut.
        row("values only", "2015/1/1,13.2", 1, 0, LineKind::Record);
        row("values only, two stations", "2015/1/1,13.2,12.1", 1, 0, LineKind::Record);
        // Under this layout "2015/1/1," is Missing, while the default layout calls it Cut.
        row("values only, missing", "2015/1/1,", 1, 0, LineKind::Missing);
        row("values only, separate layout", "2015,1,1,13.2", 1, 0, LineKind::Record);
        row("three fields", "2024/7/1,29.4,8,1", 3, 1, LineKind::Record);
        // With 3 fields, the value and two more are needed, and "29.4,8" has only one more.
        row("three fields, cut before the last", "2024/7/1,29.4,8", 3, 1, LineKind::Bad, LineFault::Cut, cutLater);
        row("three fields, cut in the value", "2024/7/1,29", 3, 1, LineKind::Bad, LineFault::Cut, cut);
        row("three fields, missing", "2024/7/1,,1,1", 3, 1, LineKind::Missing);
        // The field count is checked before the empty value, so a short line is Cut even when the
        // value is missing.
        row("missing, cut", "2024/7/1,,1", 3, 1, LineKind::Bad, LineFault::Cut, cutLater);
        // Flags 8 and 5 keep the line a Record, and 4, 2, 1 and 0 make it Flagged.
        row("flag 8", "2024/7/1,29.4,8,1", 3, 1, LineKind::Record);
        row("flag 5", "2024/7/1,29.4,5,1", 3, 1, LineKind::Record);
        row("flag 4", "2024/7/1,29.4,4,1", 3, 1, LineKind::Flagged);
        row("flag 2", "2024/7/1,29.4,2,1", 3, 1, LineKind::Flagged);
        row("flag 1", "2024/7/1,29.4,1,1", 3, 1, LineKind::Flagged);
        row("flag 0", "2024/7/1,29.4,0,1", 3, 1, LineKind::Flagged);
        // A Flagged line skips the range check, since 99.9 with flag 2 passes while 99.9 with flag
        // 8 is a Range fault. Number format is still checked, as the row for "x" shows.
        row("flag 2 beyond every record", "2024/7/1,99.9,2,1", 3, 1, LineKind::Flagged);
        row("flag 8 beyond every record", "2024/7/1,99.9,8,1", 3, 1, LineKind::Bad, LineFault::Range,
            QStringLiteral("最高気温 99.9 は日最高気温としてありえない値です(-90.0～60.0℃の範囲外)"));
        row("flag 2, not a number", "2024/7/1,x,2,1", 3, 1, LineKind::Bad, LineFault::Temperature,
            QStringLiteral("最高気温が数値ではありません(例: 9.8, -1.5, 12)"));
        // Any other flag text, even empty or two digits, is a Quality fault, and the message
        // quotes the field.
        row("flag 9", "2024/7/1,29.4,9,1", 3, 1, LineKind::Bad, LineFault::Quality,
            QStringLiteral("品質情報「9」が気象庁の値(8, 5, 4, 2, 1, 0)ではありません"));
        row("flag 88", "2024/7/1,29.4,88,1", 3, 1, LineKind::Bad, LineFault::Quality,
            QStringLiteral("品質情報「88」が気象庁の値(8, 5, 4, 2, 1, 0)ではありません"));
        row("flag empty", "2024/7/1,29.4,,1", 3, 1, LineKind::Bad, LineFault::Quality,
            QStringLiteral("品質情報「」が気象庁の値(8, 5, 4, 2, 1, 0)ではありません"));
        // Without flags named in the header, the third field is not read.
        row("no flags named", "2024/7/1,29.4,9,1", 3, 0, LineKind::Record);
        // Precipitation's order: value, 現象なし情報, 品質情報, 均質番号.
        row("flag in the third place", "2024/7/1,29.4,0,4,1", 4, 2, LineKind::Flagged);
        // quality counts from the value as field 0. In "29.4,0,8,1", index 2 is "8", and with
        // quality 1 in the rows above, index 1 of "29.4,8,1" is "8". Quality 0 would point at the
        // value, and the row with it does not read the third field.
        row("flag in the third place, normal", "2024/7/1,29.4,0,8,1", 4, 2, LineKind::Record);
    }
    void withLayout()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, fields);
        QFETCH(int, quality);
        // The second argument is the {fields, quality} layout, and the other slots use the
        // default.
        const CsvLine r = parseCsvLine(std::string_view(line.constData(), std::size_t(line.size())), {fields, quality});
        QTEST(r.kind, "kind");
        QTEST(r.fault, "fault");
        QTEST(lineFaultText(r), "text");
    }

    void startsWithDate_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("date");
        QTest::newRow("agency line") << QByteArray("2024/7/1,29.4,8,1") << true;
        QTest::newRow("separate layout") << QByteArray("2024,7,1,29.4,8,1") << true;
        QTest::newRow("two-digit month and day") << QByteArray("2024/12/31,1") << true;
        QTest::newRow("date alone") << QByteArray("2024/7/1") << true;
        // Only the shape is tested here: a day or month that cannot exist still counts as a date.
        QTest::newRow("no real day") << QByteArray("2023/2/30,9.8") << true;
        QTest::newRow("month 13") << QByteArray("2023/13/1,9.8") << true;
        // The three parts must use the same separator throughout.
        QTest::newRow("mixed separators") << QByteArray("2024/7,1,29.4") << false;
        QTest::newRow("three-digit day") << QByteArray("2024/7/100,1") << false;
        QTest::newRow("empty month") << QByteArray("2024//1,1") << false;
        QTest::newRow("dashes") << QByteArray("2024-07-01,29.4") << false;
        QTest::newRow("quoted") << QByteArray("\"2024/7/1\",29.4") << false;
        QTest::newRow("two-digit year") << QByteArray("24/7/1,29.4") << false;
        // The date must be followed by a comma or by the end of the line, since "date alone" is
        // accepted.
        QTest::newRow("a day then text") << QByteArray("2024/7/1x,29.4") << false;
        QTest::newRow("numbers") << QByteArray("20240701,29.4") << false;
        QTest::newRow("empty") << QByteArray() << false;
        // The bytes of a non-ASCII header line are not a date.
        QTest::newRow("header") << QByteArray("\x94N\x8c\x8e\x93\xfa,\x8d\xc5") << false;
    }
    void startsWithDate()
    {
        QFETCH(QByteArray, line);
        // The global function is named with :: because this slot has the same name and would hide
        // it.
        QTEST(::startsWithDate(std::string_view(line.constData(), std::size_t(line.size()))), "date");
    }
};

// The tests need no GUI, so a core application runs them.
QTEST_GUILESS_MAIN(TestCsvLine)
#include "test_csvline.moc"
