#include "CsvFixtures.h"
#include "TestFiles.h"
#include "StoreState.h"
#include "data/CsvImport.h"
#include "data/Dm.h"
#include "common/TavoError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

namespace {

const QByteArray kHeader = kAgencyHeader;

// scripts/memcheck runs this under valgrind, where a million lines take
// minutes; the paths are the same with fewer lines.
const int kManyLines = qEnvironmentVariableIsSet("TAVO_MEMCHECK") ? 20000 : 1000000;

} // namespace

class TestImport : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<Tdm> dm;

    QString write(const QByteArray &content, const QString &name = QStringLiteral("data.csv"))
    {
        return writeTestFile(dir.filePath(name), content);
    }

private slots:
    void init()
    {
        dm = std::make_unique<Tdm>();
        dm->createTable();
        dm->openView();
    }
    void cleanup() { dm.reset(); }

    // Extremes counted by hand in the two samples (awk over the temperature
    // column, "." removed): the combined one holds 2024 and 2025.
    void agencySamples_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("highest");
        QTest::addColumn<int>("lowest");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("combined") << "jma-daily-max-combined.csv" << 731 << 373 << 17 << "1|2024|1|1|88|<null>"
                                  << "731|2025|12|31|143|<null>";
        QTest::newRow("separate") << "jma-daily-max-separate.csv" << 5 << 355 << 294 << "1|2024|7|1|294|<null>"
                                  << "5|2024|7|5|355|<null>";
    }
    void agencySamples()
    {
        QFETCH(QString, file);
        const ImportSummary s = importCsvFile(*dm, QStringLiteral(TAVO_SAMPLE_DIR "/") + file);
        QTEST(int(s.count), "count");
        QTEST(*s.highest, "highest");
        QTEST(*s.lowest, "lowest");
        QCOMPARE(s.missing + s.blank, 0);
        const QStringList rows = tableRows(*dm);
        QTEST(int(rows.size()), "count");
        QTEST(rows.first(), "first");
        QTEST(rows.last(), "last");
        QVERIFY(dm->qa.isOpen());
        QTEST(viewRowCount(*dm), "count");
    }

    // Files the import takes: every record numbered 1..n in file order, the
    // skipped lines counted, the extremes those of the records.
    void acceptedFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("missing");
        QTest::addColumn<int>("blank");
        QTest::addColumn<int>("highest");
        QTest::addColumn<int>("lowest");
        QTest::addColumn<QString>("last");
        const QByteArray day1 = "2024/7/1,29.4,8,1\r\n", day2 = "2024/7/2,31.4,8,1\r\n";

        QTest::newRow("no last line end") << kHeader + day1 + "2024/7/2,31.4,8,1" << 2 << 0 << 0 << 314 << 294
                                          << "2|2024|7|2|314|<null>";
        QTest::newRow("LF only") << QByteArray(kHeader).replace("\r\n", "\n") + "2024/7/1,29.4,8,1\n" << 1 << 0 << 0
                                 << 294 << 294 << "1|2024|7|1|294|<null>";
        QTest::newRow("missing observation in the middle")
            << kHeader + day1 + "2024/7/2,,0,1\r\n2024/7/3,33.3,8,1\r\n" << 2 << 1 << 0 << 333 << 294
            << "2|2024|7|3|333|<null>";
        QTest::newRow("missing observation first") << kHeader + "2024/7/1,,0,1\r\n" + day2 << 1 << 1 << 0 << 314
                                                   << 314 << "1|2024|7|2|314|<null>";
        QTest::newRow("blank line between records") << kHeader + day1 + "\r\n" + day2 << 2 << 0 << 1 << 314 << 294
                                                    << "2|2024|7|2|314|<null>";
        QTest::newRow("trailing blank line") << kHeader + day1 + "\r\n" << 1 << 0 << 1 << 294 << 294
                                             << "1|2024|7|1|294|<null>";
        // Neither extreme starts at 10.0 degrees.
        QTest::newRow("all below 10 degrees") << kHeader + "2024/1/1,3.5,8,1\r\n2024/1/2,-1.5,8,1\r\n" << 2 << 0 << 0
                                              << 35 << -15 << "2|2024|1|2|-15|<null>";
        QTest::newRow("all above 10 degrees") << kHeader + "2024/8/1,35.2,8,1\r\n2024/8/2,30.1,8,1\r\n" << 2 << 0 << 0
                                              << 352 << 301 << "2|2024|8|2|301|<null>";
        QTest::newRow("below one degree") << kHeader + "2024/1/8,0.5,8,1\r\n" << 1 << 0 << 0 << 5 << 5
                                          << "1|2024|1|8|05|<null>";
        QTest::newRow("leading zeros kept") << kHeader + "2024/08/05,10.0,8,1\r\n" << 1 << 0 << 0 << 100 << 100
                                            << "1|2024|08|05|100|<null>";
        QTest::newRow("whole degrees") << kHeader + "2024/8/1,12,8,1\r\n" << 1 << 0 << 0 << 120 << 120
                                       << "1|2024|8|1|120|<null>";

        // The BOM stands before the first header line.
        const QString text = QStringLiteral("ダウンロードした時刻：2024/07/22\r\n\r\n,東京\r\n年月日,最高気温\r\n,\r\n,品質\r\n");
        QTest::newRow("UTF-8 with BOM") << "\xef\xbb\xbf" + text.toUtf8() + day1 + "2024/7/2,31.4,8,1" << 2 << 0 << 0
                                        << 314 << 294 << "2|2024|7|2|314|<null>";
        QTest::newRow("SQL in the ignored fields") << kHeader + "2024/7/1,29.4,8,1'); drop table tavo; --,\"1\";\r\n" << 1
                                                   << 0 << 0 << 294 << 294 << "1|2024|7|1|294|<null>";
        QTest::newRow("SQL in the header") << "'); drop table tavo; --\r\n\"\r\n;\r\n'\r\n\r\n\r\n" + day1 << 1 << 0
                                           << 2 << 294 << 294 << "1|2024|7|1|294|<null>";
        QTest::newRow("29 February 2000") << kHeader + "2000/2/29,9.8,8,1\r\n" << 1 << 0 << 0 << 98 << 98
                                          << "1|2000|2|29|98|<null>";
        QTest::newRow("the limits, -90.0 and 60.0") << kHeader + "2024/7/1,-90.0,8,1\r\n2024/7/2,60.0,8,1\r\n" << 2
                                                    << 0 << 0 << 600 << -900 << "2|2024|7|2|600|<null>";
        QTest::newRow("missing observation last, no line end") << kHeader + day1 + "2024/7/2,,0,1" << 1 << 1 << 0
                                                               << 294 << 294 << "1|2024|7|1|294|<null>";

        // goodLines: whole degrees -5..34 and tenths 0..9 in turn, so -5.0
        // is the lowest and 34.9 the highest.
        const QDate lastDay = QDate(1000, 1, 1).addDays(kManyLines - 1);
        QTest::newRow("a million lines")
            << kHeader + goodLines(kManyLines, 1000) << kManyLines << 0 << 0 << 349 << -50
            << QStringLiteral("%1|%2|%3|%4|%5%6|<null>")
                   .arg(kManyLines)
                   .arg(lastDay.year())
                   .arg(lastDay.month())
                   .arg(lastDay.day())
                   .arg((kManyLines - 1) % 40 - 5)
                   .arg((kManyLines - 1) % 10);
    }
    void acceptedFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, count);
        const QStringList schema = queryRows(*dm, QStringLiteral("select type, name, sql from sqlite_master"));
        const ImportSummary s = importCsvFile(*dm, write(content));
        QCOMPARE(s.count, count);
        QTEST(int(s.missing), "missing");
        QTEST(int(s.blank), "blank");
        QTEST(*s.highest, "highest");
        QTEST(*s.lowest, "lowest");
        // Numbered 1..n without gaps, every row complete, nothing else in the store.
        const qint64 n = count;
        QCOMPARE(queryRows(*dm, QStringLiteral("select count(*), min(cnt), max(cnt), sum(cnt), "
                                                   "count(distinct cnt), count(dy), count(dm), count(dd), "
                                                   "count(tavoh), count(tyo) from tavo")),
                 QStringList{QStringLiteral("%1|1|%1|%2|%1|%1|%1|%1|%1|0").arg(n).arg(n * (n + 1) / 2)});
        // In file order; texts as written, the number as a number.
        QCOMPARE(queryRows(*dm, QStringLiteral("select count(*) from tavo where cnt <> rowid or "
                                                   "typeof(cnt) <> 'integer' or typeof(dy) <> 'text' or "
                                                   "typeof(dm) <> 'text' or typeof(dd) <> 'text' or "
                                                   "typeof(tavoh) <> 'text'")),
                 QStringList{"0"});
        QTEST(queryRows(*dm, QStringLiteral("select cnt, dy, dm, dd, tavoh, tyo from tavo "
                                                "order by rowid desc limit 1"))
                  .value(0),
              "last");
        QCOMPARE(queryRows(*dm, QStringLiteral("select type, name, sql from sqlite_master")), schema);
        QVERIFY(dm->qa.isOpen());
        if (count <= 1000) // the view fetches every row to count them
            QCOMPARE(viewRowCount(*dm), count);
    }

    // Every layout of the agency's page and files without its header: the
    // header is found by its shape and the days by their dates, every day
    // loads, and the end message says which days arrived and what was left
    // out or not read.
    void layouts_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        const auto sjis = [](const QStringList &lines) { return shiftJis(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")); };
        const QString time = QStringLiteral("ダウンロードした時刻：2026/07/22 21:05:15");
        const QString stations = QStringLiteral(",東京,東京,東京");
        const QString elements = QStringLiteral("年月日,最高気温(℃),最高気温(℃),最高気温(℃)");
        const QString empty = QStringLiteral(",,,"), flags = QStringLiteral(",,品質情報,均質番号");
        const QByteArray days = "2024/7/1,29.4,8,1\r\n2024/7/2,31.4,8,1\r\n2024/7/3,33.3,5,1\r\n";
        const QString three = QStringLiteral("3件  読込を終了しました\n期間: 2024/7/1～2024/7/3(3日)");
        const QString day1 = QStringLiteral("1|2024|7|1|294|<null>"), day3 = QStringLiteral("3|2024|7|3|333|<null>");
        // A fourth day whose value is flagged 4: left out where the header
        // names the flags.
        const QByteArray flagged = "2024/7/4,30.0,4,1\r\n";
        const QString fourDays = QStringLiteral("3件  読込を終了しました\n期間: 2024/7/1～2024/7/4(4日)\n資料不足値 1件は除外しました｡");

        QTest::newRow("6 header lines") << sjis({time, "", stations, elements, empty, flags}) + days + flagged << 3 << fourDays
                                        << day1 << day3;
        QTest::newRow("5 header lines: no empty sub-row")
            << sjis({time, "", stations, elements, flags}) + days + flagged << 3 << fourDays << day1 << day3;
        QTest::newRow("7 header lines: prefecture row")
            << sjis({time, "", QStringLiteral(",東京都,東京都,東京都"), stations, elements, empty, flags}) + days + flagged << 3
            << fourDays << day1 << day3;
        QTest::newRow("6 header lines, no flag labels")
            << sjis({time, "", stations, elements, empty, empty}) + days + flagged << 4
            << QStringLiteral("4件  読込を終了しました\n期間: 2024/7/1～2024/7/4(4日)") << day1 << "4|2024|7|4|300|<null>";
        QTest::newRow("2 header lines: stations and elements") << sjis({stations, elements}) + days << 3 << three << day1
                                                               << day3;
        QTest::newRow("4 header lines: values only")
            << sjis({time, "", QStringLiteral(",東京"), QStringLiteral("年月日,最高気温(℃)")}) + "2015/1/1,13.2\r\n2015/1/2,-0.5\r\n"
            << 2 << QStringLiteral("2件  読込を終了しました\n期間: 2015/1/1～2015/1/2(2日)") << "1|2015|1|1|132|<null>"
            << "2|2015|1|2|-05|<null>";
        // Ctrl+Z (0x1A), which some Windows tools still put at a file's end:
        // the end, not a line.
        QTest::newRow("Ctrl+Z at the end")
            << sjis({time, "", QStringLiteral(",東京"), QStringLiteral("年月日,最高気温(℃)")}) + "2015/1/1,13.2\r\n2015/1/2,-0.5\r\n\x1a"
            << 2 << QStringLiteral("2件  読込を終了しました\n期間: 2015/1/1～2015/1/2(2日)") << "1|2015|1|1|132|<null>"
            << "2|2015|1|2|-05|<null>";
        // The last value whole, with its decimal: no cut, whatever the line end.
        QTest::newRow("values only, no line end after the last value")
            << sjis({time, "", QStringLiteral(",東京"), QStringLiteral("年月日,最高気温(℃)")}) + "2015/1/1,13.2\r\n2015/1/2,-0.5"
            << 2 << QStringLiteral("2件  読込を終了しました\n期間: 2015/1/1～2015/1/2(2日)") << "1|2015|1|1|132|<null>"
            << "2|2015|1|2|-05|<null>";
        QTest::newRow("values only, two stations")
            << sjis({time, "", QStringLiteral(",東京,横浜"), QStringLiteral("年月日,最高気温(℃),最高気温(℃)"), ",,"})
                   + "2015/1/1,13.2,12.1\r\n"
            << 1 << QStringLiteral("1件  読込を終了しました\n期間: 2015/1/1～2015/1/1(1日)\n2 地点のうち､最初の「東京」を読み込みました｡")
            << "1|2015|1|1|132|<null>" << "1|2015|1|1|132|<null>";
        QTest::newRow("split date columns")
            << sjis({time, "", QStringLiteral(",,,東京,東京,東京"), QStringLiteral("年,月,日,最高気温(℃),最高気温(℃),最高気温(℃)"),
                     ",,,,,", QStringLiteral(",,,,品質情報,均質番号")})
                   + "2024,7,1,29.4,8,1\r\n2024,7,2,31.4,8,1\r\n2024,7,3,33.3,5,1\r\n2024,7,4,30.0,4,1\r\n"
            << 3 << fourDays << day1 << day3;
        // Only 8 (normal) and 5 (quasi-normal) are used; a doubtful value
        // goes whatever it says, even beyond every record.
        QTest::newRow("quality flags 8, 5, 4, 2, 1, 0")
            << kHeader + "2024/7/1,29.4,8,1\r\n2024/7/2,31.4,5,1\r\n2024/7/3,33.3,4,1\r\n2024/7/4,99.9,2,1\r\n"
                         "2024/7/5,-30.0,1,1\r\n2024/7/6,50.0,0,1\r\n2024/7/7,,1,1\r\n"
            << 2
            << QStringLiteral("2件  読込を終了しました\n期間: 2024/7/1～2024/7/7(7日)\n"
                              "欠測 2件・観測なし 1件・疑問値 1件・資料不足値 1件は除外しました｡")
            << day1 << "2|2024|7|2|314|<null>";
        QTest::newRow("two stations")
            << sjis({time, "", QStringLiteral(",東京,東京,東京,横浜,横浜,横浜"),
                     QStringLiteral("年月日,最高気温(℃),最高気温(℃),最高気温(℃),最高気温(℃),最高気温(℃),最高気温(℃)"), ",,,,,,",
                     QStringLiteral(",,品質情報,均質番号,,品質情報,均質番号")})
                   + "2024/7/1,29.4,8,1,27.9,8,1\r\n2024/7/2,31.4,4,1,28.0,8,1\r\n"
            << 1
            << QStringLiteral("1件  読込を終了しました\n期間: 2024/7/1～2024/7/2(2日)\n資料不足値 1件は除外しました｡\n"
                              "2 地点のうち､最初の「東京」を読み込みました｡")
            << day1 << day1;
        QTest::newRow("no header") << days << 3 << three << day1 << day3;
        QTest::newRow("no header: flags not read") << days + flagged << 4
                                                   << QStringLiteral("4件  読込を終了しました\n期間: 2024/7/1～2024/7/4(4日)")
                                                   << day1 << "4|2024|7|4|300|<null>";
        QTest::newRow("no header, LF, no last line end") << QByteArray(days).replace("\r\n", "\n").chopped(1) << 3 << three
                                                         << day1 << day3;
        QTest::newRow("text and a blank line before the days")
            << sjis({QStringLiteral("東京の日最高気温"), "", QStringLiteral("単位: ℃")}) + days << 3
            << three + QStringLiteral("\n空行 1行は除外しました｡\n見出しでも日付の行でもない 2 行(1～3 行目)は読み飛ばしました｡")
            << day1 << day3;
        QTest::newRow("a note between the header and the days")
            << kHeader + shiftJis(QStringLiteral("備考: 観測場所を移転\r\n")) + days << 3
            << three + QStringLiteral("\n見出しでも日付の行でもない 7 行目は読み飛ばしました｡") << day1 << day3;
        QTest::newRow("UTF-8 with BOM")
            << "\xef\xbb\xbf" + QStringList{time, "", stations, elements, empty, flags}.join("\r\n").toUtf8() + "\r\n" + days
                   + flagged
            << 3 << fourDays << day1 << day3;
        QTest::newRow("BOM before the first day") << "\xef\xbb\xbf" + days << 3 << three << day1 << day3;
        QTest::newRow("LF") << QByteArray(kHeader + days).replace("\r\n", "\n") << 3 << three << day1 << day3;
        QTest::newRow("days out of order")
            << kHeader + "2024/7/2,31.4,8,1\r\n2024/7/1,29.4,8,1\r\n2024/7/3,33.3,5,1\r\n" << 3
            << three + QStringLiteral("\n8 行目で日付が前の行より前に戻っています｡ﾌｧｲﾙの順のまま読み込みました｡")
            << "1|2024|7|2|314|<null>" << day3;
        // Going back twice: the first place is named, not the last.
        QTest::newRow("days going back twice")
            << kHeader + "2024/7/2,31.4,8,1\r\n2024/7/1,29.4,8,1\r\n2024/7/4,33.3,5,1\r\n2024/7/3,30.0,8,1\r\n" << 4
            << QStringLiteral("4件  読込を終了しました\n期間: 2024/7/1～2024/7/4(4日)\n"
                              "8 行目で日付が前の行より前に戻っています｡ﾌｧｲﾙの順のまま読み込みました｡")
            << "1|2024|7|2|314|<null>" << "4|2024|7|3|300|<null>";
        // Three years asked for, cut at a line end on 1 July 2023: only
        // the last date shows it.
        QTest::newRow("download cut at a line end")
            << kHeader + dataLines(QDate(2022, 1, 1), 547, [](int) { return 20; }) << 547
            << QStringLiteral("547件  読込を終了しました\n期間: 2022/1/1～2023/7/1(547日)") << "1|2022|1|1|200|<null>"
            << "547|2023|7|1|206|<null>";
    }
    void layouts()
    {
        QFETCH(QByteArray, content);
        const ImportSummary s = importCsvFile(*dm, write(content));
        QTEST(importEndMessage(s), "message");
        QTEST(int(s.count), "count");
        const QStringList rows = tableRows(*dm);
        QTEST(int(rows.size()), "count");
        QTEST(rows.first(), "first");
        QTEST(rows.last(), "last");
    }

    // The agency's header names the stations: a file of several imports the
    // first value column and says whose it is; a header of another shape is
    // no reason to refuse a file, but its lines are named.
    void stations_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("firstRow");
        const QByteArray day = "2024/7/1,29.4,8,1,27.9,8,1\r\n";
        const QString tokyo = QStringLiteral("1|2024|7|1|294|<null>");
        const QString oneDay = QStringLiteral("1件  読込を終了しました\n期間: 2024/7/1～2024/7/1(1日)");
        QTest::newRow("one station") << agencyHeader(",東京,東京,東京", "年月日,最高気温(℃),最高気温(℃),最高気温(℃)") + day
                                     << oneDay << tokyo;
        QTest::newRow("two stations")
            << agencyHeader(",東京,東京,東京,横浜,横浜,横浜",
                            "年月日,最高気温(℃),最高気温(℃),最高気温(℃),最高気温(℃),最高気温(℃),最高気温(℃)") +
                   day + "2024/7/2,,0,1,28.0,8,1\r\n"
            << "1件  読込を終了しました\n期間: 2024/7/1～2024/7/2(2日)\n欠測 1件は除外しました｡\n"
               "2 地点のうち､最初の「東京」を読み込みました｡"
            << tokyo;
        QTest::newRow("three stations, separate layout")
            << agencyHeader(",,,札幌,札幌,札幌,那覇,那覇,那覇,東京,東京,東京",
                            "年,月,日,最高気温(℃),最高気温(℃),最高気温(℃),最高気温(℃),最高気温(℃),最高気温(℃),"
                            "最高気温(℃),最高気温(℃),最高気温(℃)") +
                   "2024,7,1,25.1,8,1,31.0,8,1,29.4,8,1\r\n"
            << oneDay + "\n3 地点のうち､最初の「札幌」を読み込みました｡" << "1|2024|7|1|251|<null>";
        // Kanji that no short list of header words holds.
        QTest::newRow("two stations of rare kanji")
            << agencyHeader(",宇都宮,宇都宮,宇都宮,雫石,雫石,雫石",
                            "年月日,最高気温(℃),最高気温(℃),最高気温(℃),最高気温(℃),最高気温(℃),最高気温(℃)") + day
            << oneDay + "\n2 地点のうち､最初の「宇都宮」を読み込みました｡" << tokyo;
        // Without a prefecture row two stations of one name show only by
        // their flags: each value has its own, and the first station's
        // values are judged by its own (the 2 on 7/1 leaves it out).
        QTest::newRow("two stations of one name, no prefecture row")
            << shiftJis(QStringLiteral("ダウンロードした時刻：2026/07/22 21:05:15\r\n\r\n,東京,東京,東京,東京,東京,東京\r\n"
                                       "年月日,最高気温(℃),最高気温(℃),最高気温(℃),最高気温(℃),最高気温(℃),最高気温(℃)\r\n"
                                       ",,,,,,\r\n,,品質情報,均質番号,,品質情報,均質番号\r\n"))
                   + "2024/7/1,29.4,2,1,30.0,8,1\r\n2024/7/2,31.0,8,1,28.0,2,1\r\n"
            << "1件  読込を終了しました\n期間: 2024/7/1～2024/7/2(2日)\n疑問値 1件は除外しました｡"
            << "1|2024|7|2|310|<null>";
        QTest::newRow("one station, maximum then mean")
            << agencyHeader(",東京,東京,東京,東京,東京,東京",
                            "年月日,最高気温(℃),最高気温(℃),最高気温(℃),平均気温(℃),平均気温(℃),平均気温(℃)") +
                   day
            << oneDay << tokyo;
        QTest::newRow("hand-made header")
            << agencyHeader("地点,那覇", "日付,平均気温") + day
            << oneDay + "\n空行 1行は除外しました｡\n見出しでも日付の行でもない 5 行(1～6 行目)は読み飛ばしました｡" << tokyo;
        QTest::newRow("numbers as header") << QByteArray("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n") + day
                                           << oneDay + "\n見出しでも日付の行でもない 6 行(1～6 行目)は読み飛ばしました｡" << tokyo;
    }
    void stations()
    {
        QFETCH(QByteArray, content);
        const ImportSummary s = importCsvFile(*dm, write(content));
        QTEST(importEndMessage(s), "message");
        QTEST(tableRows(*dm).value(0), "firstRow");
    }

    void secondImportReplacesTheFirst()
    {
        importCsvFile(*dm, write(kHeader + goodLines(50)));
        importCsvFile(*dm, write(kHeader + "2024/7/1,29.4,8,1\r\n2024/7/2,31.4,8,1\r\n"));
        QCOMPARE(tableRows(*dm), (QStringList{"1|2024|7|1|294|<null>", "2|2024|7|2|314|<null>"}));
        QCOMPARE(viewRowCount(*dm), 2);
    }

    void endMessage_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("missing");
        QTest::addColumn<int>("blank");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << 365 << 0 << 0 << QStringLiteral("365件  読込を終了しました");
        QTest::newRow("none") << 0 << 0 << 0 << QStringLiteral("0件  読込を終了しました");
        QTest::newRow("missing") << 362 << 3 << 0 << QStringLiteral("362件  読込を終了しました\n欠測 3件は除外しました｡");
        QTest::newRow("blank") << 1 << 0 << 2 << QStringLiteral("1件  読込を終了しました\n空行 2行は除外しました｡");
        QTest::newRow("both") << 9 << 1 << 2 << QStringLiteral("9件  読込を終了しました\n欠測 1件・空行 2行は除外しました｡");
        QTest::newRow("station") << 5 << 0 << 0 << QStringLiteral("5件  読込を終了しました\n2 地点のうち､最初の「東京」を読み込みました｡");
    }
    void endMessage()
    {
        QFETCH(int, count);
        QFETCH(int, missing);
        QFETCH(int, blank);
        ImportSummary s;
        s.count = count;
        s.missing = missing;
        s.blank = blank;
        if (QByteArray(QTest::currentDataTag()) == "station") {
            s.station = QStringLiteral("東京");
            s.stations = 2;
        }
        QTEST(importEndMessage(s), "text");
    }

    void viewAndStore()
    {
        // Creating twice is harmless; the view orders CNT as a number.
        dm->createTable();
        importCsvFile(*dm, write(kHeader + goodLines(12)));
        dm->qa.first();
        for (int i = 0; i < 9; ++i)
            dm->qa.next();
        QCOMPARE(dm->qa.fieldAsFloat(dm->qa.fieldIndex(QStringLiteral("cnt"))), 10.0);
        QCOMPARE(dm->qa.fieldAsFloat(dm->qa.fieldIndex(QStringLiteral("tavoh"))), 49.0); // 4.9 degrees
        for (int i = 0; i < 20; ++i)
            dm->qa.next();
        QCOMPARE(dm->qa.recNo(), 11);
        // The display widths every opening of the view gives its fields, in characters.
        const QList<std::pair<QString, int>> widths{{"CNT", 5}, {"DY", 5}, {"DM", 3}, {"DD", 3}, {"TAVOH", 3}, {"TYO", 12}};
        for (const auto &[field, chars] : widths)
            QCOMPARE(dm->qa.displayWidth(field), chars);
        const auto rows = dm->readRows();
        QCOMPARE(rows.size(), std::size_t(12));
        QCOMPARE(int(rows[0].dy), 1990);
        QCOMPARE(int(rows[11].tavoh), 61); // 6.1 degrees
    }

    // The view's order needs no sort: SQLite reads the table in CNT order
    // through the index made with it, so opening the view after an import
    // reads its first rows, not the whole table. Asked of SQLite's own plan,
    // on an empty table and on a full one.
    void viewNeedsNoSort()
    {
        const QString plan = QStringLiteral("explain query plan  select CNT, DY, DM, DD, TAVOH, TYO from tavo order by CNT ");
        for (const int lines : {0, 5000}) {
            if (lines > 0)
                importCsvFile(*dm, write(kHeader + goodLines(lines)));
            const QString steps = queryRows(*dm, plan).join(QLatin1Char('\n'));
            QVERIFY2(steps.contains(QStringLiteral("SCAN tavo USING INDEX")), qPrintable(steps));
            QVERIFY2(!steps.contains(QStringLiteral("TEMP B-TREE")), qPrintable(steps));
        }
    }

    // The view fetches its rows as they are asked for; whoever moves, scrolls
    // or reads reaches every one, and the grid's model stays consistent.
    void viewReachesEveryRow()
    {
        // The training run reads every row without the view holding them:
        // the grid's model neither grows nor resets, and the cursor stays.
        importCsvFile(*dm, write(kHeader + goodLines(1000)));
        const int held = dm->dsa.rowCount();
        QVERIFY2(held < 1000, "the import's refresh read every row");
        dm->qa.setRecNo(5);
        {
            QSignalSpy inserted(&dm->dsa, &QAbstractItemModel::rowsInserted);
            QSignalSpy reset(&dm->dsa, &QAbstractItemModel::modelReset);
            const std::vector<ObservationRow> rows = dm->readRows();
            QCOMPARE(rows.size(), std::size_t(1000));
            QCOMPARE(int(rows[999].dy), 1992);   // 1990/1/1 and 999 days
            QCOMPARE(int(rows[999].tavoh), 349); // 34.9 degrees, goodLines' highest
            QCOMPARE(inserted.count(), 0);
            QCOMPARE(reset.count(), 0);
        }
        QCOMPARE(dm->dsa.rowCount(), held);
        QCOMPARE(dm->qa.recNo(), 5);

        // The grid reaches every row all the same, and hears of each.
        int shown = held;
        {
            QSignalSpy inserted(&dm->dsa, &QAbstractItemModel::rowsInserted);
            while (dm->dsa.canFetchMore({}))
                dm->dsa.fetchMore({});
            for (const QList<QVariant> &rows : inserted)
                shown += rows[2].toInt() - rows[1].toInt() + 1;
        }
        QCOMPARE(shown, 1000);
        QCOMPARE(dm->dsa.rowCount(), 1000);

        dm->qa.first();
        for (int i = 0; i < 600; ++i)
            dm->qa.next();
        QCOMPARE(dm->qa.fieldAsFloat(dm->qa.fieldIndex(QStringLiteral("cnt"))), 601.0);
        dm->qa.setRecNo(999);
        QCOMPARE(dm->qa.fieldAsFloat(dm->qa.fieldIndex(QStringLiteral("cnt"))), 1000.0);

        // A grid scrolled to the end after the next import: the model
        // announces every row it adds after its reset.
        QSignalSpy reset(&dm->dsa, &QAbstractItemModel::modelReset);
        importCsvFile(*dm, write(kHeader + goodLines(700)));
        QVERIFY(!reset.isEmpty());
        int announced = dm->dsa.rowCount();
        QSignalSpy inserted(&dm->dsa, &QAbstractItemModel::rowsInserted);
        while (dm->dsa.canFetchMore({}))
            dm->dsa.fetchMore({});
        for (const QList<QVariant> &rows : inserted)
            announced += rows[2].toInt() - rows[1].toInt() + 1;
        QCOMPARE(announced, 700);
        QCOMPARE(dm->dsa.rowCount(), 700);
        QCOMPARE(dm->dsa.index(699, 0).data().toString(), QStringLiteral("700"));
        QCOMPARE(dm->dsa.index(699, 5).data(), QVariant()); // TYO is NULL
    }
};

QTEST_GUILESS_MAIN(TestImport)
#include "test_import.moc"
