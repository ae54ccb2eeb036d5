#pragma once

// Files in the agency's format, made at test time.

#include "system/SystemConditions.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <cstdio>

// The agency's six header lines, Shift-JIS, as its page writes them by
// default: "ダウンロードした時刻：2026/07/22 21:05:15", a blank line,
// ",東京,東京,東京", "年月日,最高気温(℃),最高気温(℃),最高気温(℃)", ",,," and
// ",,品質情報,均質番号": the value, its quality flag and its homogeneity number.
inline const QByteArray kAgencyHeader =
    "\x83_\x83" "E\x83\x93\x83\x8d\x81[\x83h\x82\xb5\x82\xbd\x8e\x9e\x8d\x8f\x81" "F2026/07/22 21:05:15\r\n"
    "\r\n"
    ",\x93\x8c\x8b\x9e,\x93\x8c\x8b\x9e,\x93\x8c\x8b\x9e\r\n"
    "\x94N\x8c\x8e\x93\xfa,\x8d\xc5\x8d\x82\x8b" "C\x89\xb7(\x81\x8e),\x8d\xc5\x8d\x82\x8b" "C\x89\xb7(\x81\x8e),"
    "\x8d\xc5\x8d\x82\x8b" "C\x89\xb7(\x81\x8e)\r\n"
    ",,,\r\n"
    ",,\x95i\x8e\xbf\x8f\xee\x95\xf1,\x8b\xcf\x8e\xbf\x94\xd4\x8d\x86\r\n";

// Text as the agency writes it: Shift-JIS.
inline QByteArray shiftJis(const QString &text) { return conditions::shiftJis(text); }

// Six header lines with the given station and element lines (3 and 4).
inline QByteArray agencyHeader(const QString &stations, const QString &elements)
{
    return shiftJis(QStringLiteral("ダウンロードした時刻：2026/07/22 21:05:15\r\n\r\n%1\r\n%2\r\n,,,\r\n,,品質情報,均質番号\r\n")
                        .arg(stations, elements));
}

// n daily lines "Y/M/D,W.T,8,1" from `from` on, CRLF: whole degrees W from
// wholeDegrees(i), tenths T = i % 10.
template <typename WholeDegrees>
QByteArray dataLines(QDate from, int n, WholeDegrees wholeDegrees)
{
    QByteArray out;
    out.reserve(qsizetype(n) * 24);
    char line[64];
    int year = 0, month = 0, day = 0;
    from.getDate(&year, &month, &day);
    for (int i = 0; i < n; ++i) {
        const int len = std::snprintf(line, sizeof line, "%d/%d/%d,%d.%d,8,1\r\n", year, month, day,
                                      int(wholeDegrees(i)), i % 10);
        out.append(line, len);
        if (++day > QDate(year, month, 1).daysInMonth()) {
            day = 1;
            if (++month > 12)
                month = 1, ++year;
        }
    }
    return out;
}

// n days from 1 January of startYear, whole degrees i % 40 - 5: line i + 1
// reads -5.0, -4.1, ..., -1.4, 0.5, 1.6, ... 34.9, then again -5.0.
inline QByteArray goodLines(int n, int startYear = 1990)
{
    return dataLines(QDate(startYear, 1, 1), n, [](int i) { return i % 40 - 5; });
}

// A file the import must refuse, and what its message must say besides the
// file's name. One table for the import (where nothing may change) and for
// tavo-forecast (status 1, the message on standard error).
struct RefusedFile {
    const char *name;
    QByteArray content;
    QStringList fragments;
};

inline QList<RefusedFile> refusedFileCases()
{
    const QByteArray header = kAgencyHeader;
    const QByteArray day = "2024/7/1,29.4,8,1\r\n";
    QList<RefusedFile> cases;
    const auto add = [&cases](const char *name, const QByteArray &content, const QStringList &fragments) {
        cases.append({name, content, fragments});
    };

    // No data line: all that is there was skipped.
    add("empty file", {}, {"にﾃﾞｰﾀの行が見つかりません(全 0 行)｡\nﾌｧｲﾙが空です｡"});
    const QString noDate = QStringLiteral("日付で始まる行がありません｡日ごとの行は「2024/7/1,29.4,8,1」か「2024,7,1,29.4,8,1」の形です｡");
    add("header only", header, {"にﾃﾞｰﾀの行が見つかりません(全 6 行)｡\n" + noDate});
    add("two lines of text", "a\r\nb\r\n", {"(全 2 行)｡\n" + noDate});
    add("numbers only, LF, no last line end", "1\n2\n3\n4\n5\n6", {"(全 6 行)｡\n" + noDate});
    add("blank lines only", header + "\r\n  \r\n", {"(全 8 行)｡\n" + noDate});
    add("blank lines after the first day", "2024/7/1,,0,1\r\n\r\n  \r\n", {"(全 3 行)｡\n1 行目から後は欠測 1件・空行 2行だけです｡"});
    add("every temperature missing", header + "2024/7/1,,0,1\r\n2024/7/2,,0,1\r\n2024/7/3,,0,1\r\n",
        {"(全 9 行)｡\n7 行目から後は欠測 3件だけです｡"});
    add("missing and blank", header + "2024/7/1,,0,1\r\n\r\n2024/7/3,,0,1", {"(全 9 行)｡\n7 行目から後は欠測 2件・空行 1行だけです｡"});
    // Old Mac line ends: the whole file is one header line.
    add("CR-only line ends", QByteArray(header).replace("\r\n", "\r") + "2024/7/1,29.4,8,1\r2024/7/2,31.4,8,1\r",
        {"(全 1 行)｡\n行末が CR だけです｡行は LF か CRLF で区切られている必要があります｡"});
    // Header lines with CRLF, days with CR alone: one line holding every day.
    add("CR-only line ends after the header", header + "2024/7/1,29.4,8,1\r2024/7/2,31.4,8,1\r2024/7/3,33.3,8,1\r\n",
        {"の 7 行目を読み込めません: 行の途中に CR があります", "「2024/7/1,29.4,8,1?2024/7/2,31.4,8,1?2024/7/3,33.3,8,1」"});

    // Bad lines: the line number and the line.
    add("bad line in the middle of 1000", header + goodLines(500) + "2023/2/30,9.8,8,1\r\n" + goodLines(500, 2010),
        {"の 507 行目を読み込めません: 日付が正しくありません", "「2023/2/30,9.8,8,1」"});
    add("letters as temperature, LF", "1\n2\n3\n4\n5\n6\n2024/1/1,9.9,8\n2024/1/2,x,8\n",
        {"の 8 行目を読み込めません: 最高気温が数値ではありません", "「2024/1/2,x,8」"});
    add("two decimals", header + "2023/1/5,12.34,8,1\r\n", {"の 7 行目を読み込めません: 最高気温が数値ではありません", "「2023/1/5,12.34,8,1」"});

    QByteArray garbage(64 * 1024, Qt::Uninitialized);
    QRandomGenerator random(20240701);
    random.fillRange(reinterpret_cast<quint32 *>(garbage.data()), garbage.size() / 4);
    add("binary garbage", header + garbage, {"にﾃﾞｰﾀの行が見つかりません"});
    add("binary garbage after a day", header + day + garbage, {"の 8 行目を読み込めません"});
    add("NUL inside a temperature", header + QByteArray("2024/7/1,29\0.4,8,1\r\n", 19),
        {"の 7 行目を読み込めません: 最高気温が数値ではありません", "「2024/7/1,29?.4,8,1」"});
    add("NUL bytes only", header + QByteArray(4096, '\0'), {"(全 7 行)｡\n" + noDate});
    add("NUL in a field the import does not read", header + QByteArray("2024/7/1,29.4,8,\0\r\n", 19),
        {"の 7 行目を読み込めません: 行に NUL ﾊﾞｲﾄ(0x00)があります｡ﾌｧｲﾙが壊れています"});
    // Files of other kinds, by the bytes they start with: what they are.
    const QString notCsv = QStringLiteral("」は%1で､気象庁の CSV ではありません｡");
    add("a PNG picture", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), {notCsv.arg("画像(PNG)")});
    add("a JPEG picture", QByteArray("\xff\xd8\xff\xe0\0\x10JFIF\0", 11), {notCsv.arg("画像(JPEG)")});
    add("an Excel book", QByteArray("PK\x03\x04\x14\0\x06\0", 8), {notCsv.arg("Excel ﾌﾞｯｸ(.xlsx)か ZIP ﾌｧｲﾙ")});
    add("an Excel 97-2003 book", QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1\0\0", 10),
        {notCsv.arg("Excel 97-2003 ﾌﾞｯｸ(.xls)")});

    const QString text = QStringLiteral("ダウンロードした時刻：2024/07/22\r\n\r\n,東京\r\n年月日,最高気温\r\n,\r\n,品質\r\n") +
                         QString::fromLatin1(day);
    QByteArray utf16le("\xff\xfe"), utf16be("\xfe\xff");
    for (QChar c : text) {
        utf16le += char(c.unicode() & 0xff), utf16le += char(c.unicode() >> 8);
        utf16be += char(c.unicode() >> 8), utf16be += char(c.unicode() & 0xff);
    }
    const QString utf16 = QStringLiteral("」は UTF-16 で保存されていて読み込めません｡\n"
                                         "気象庁からﾀﾞｳﾝﾛｰﾄﾞしたままのﾌｧｲﾙを使うか､文字ｺｰﾄﾞを Shift-JIS にして保存し直してください｡");
    add("UTF-16LE", utf16le, {utf16});
    add("UTF-16BE", utf16be, {utf16});
    // Without a byte-order mark: NUL in every other byte of the ASCII text.
    QByteArray bareLe, bareBe;
    for (char c : QByteArray("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n") + day) {
        bareLe += c, bareLe += '\0';
        bareBe += '\0', bareBe += c;
    }
    add("UTF-16LE without BOM", bareLe, {utf16});
    add("UTF-16BE without BOM", bareBe, {utf16});
    // The agency's header in UTF-16 without a mark: its kanji (最 is U+6700)
    // put NUL bytes on the side the ASCII keeps free of them.
    add("UTF-16LE without BOM, Japanese header", utf16le.mid(2), {utf16});
    add("UTF-16BE without BOM, Japanese header", utf16be.mid(2), {utf16});
    QByteArray utf32le("\xff\xfe\0\0", 4), utf32be("\0\0\xfe\xff", 4);
    for (QChar c : text) {
        const char low = char(c.unicode() & 0xff), high = char(c.unicode() >> 8);
        utf32le += low, utf32le += high, utf32le += '\0', utf32le += '\0';
        utf32be += '\0', utf32be += '\0', utf32be += high, utf32be += low;
    }
    const QString utf32 = QString(utf16).replace(QStringLiteral("UTF-16"), QStringLiteral("UTF-32"));
    add("UTF-32LE", utf32le, {utf32});
    add("UTF-32BE", utf32be, {utf32});
    add("UTF-32LE without BOM", utf32le.mid(4), {utf32});
    add("UTF-32BE without BOM", utf32be.mid(4), {utf32});

    // Lines cut inside or right after the temperature (a download that
    // stopped early), and values no daily maximum can have.
    const QString cut = QStringLiteral("行目を読み込めません: 最高気温の後に「,」がありません(行が途中で切れています)｡\n「%1」");
    add("last line cut inside its temperature", header + day + "2024/12/31,2", {"の 8 " + cut.arg("2024/12/31,2")});
    add("last line cut after its temperature", header + day + "2024/12/31,23.4\r\n",
        {"の 8 " + cut.arg("2024/12/31,23.4")});
    add("cut after the date", header + "2024/12/31,\r\n" + day, {"の 7 " + cut.arg("2024/12/31,")});
    add("cut, separate layout", header + "2024,7,1,29.4", {"の 7 " + cut.arg("2024,7,1,29.4")});
    // A file of values only: nothing after the value shows a cut, but the
    // agency writes one decimal, so the last line's "2" is the start of
    // "21.5" ("21." is no number at all). "21.5" at the end is whole (it
    // imports: test_import).
    const QByteArray valuesOnly = shiftJis(QStringLiteral("ダウンロードした時刻：2026/07/22 21:05:15\r\n\r\n,東京\r\n"
                                                          "年月日,最高気温(℃)\r\n"))
        + "2024/12/30,20.5\r\n";
    add("values only, last line cut inside its value", valuesOnly + "2024/12/31,2", {"の 6 " + cut.arg("2024/12/31,2")});
    add("values only, last line cut at its decimal point", valuesOnly + "2024/12/31,21.",
        {"の 6 行目を読み込めません: 最高気温が数値ではありません", "「2024/12/31,21.」"});
    // The header gives the maximum three columns: the value, its quality
    // flag and its homogeneity number.
    add("cut before the homogeneity number", header + day + "2024/7/2,31.4,8",
        {"の 8 行目を読み込めません: 最高気温の後の列が足りません(行が途中で切れています)｡\n「2024/7/2,31.4,8」"});
    add("quality flag the agency never writes", header + day + "2024/7/2,31.4,9,1\r\n",
        {"の 8 行目を読み込めません: 品質情報「9」が気象庁の値(8, 5, 4, 2, 1, 0)ではありません｡\n「2024/7/2,31.4,9,1」"});
    add("quality flag missing", header + "2024/7/1,29.4,,1\r\n", {"の 7 行目を読み込めません: 品質情報「」が"});
    const QString range = QStringLiteral("行目を読み込めません: 最高気温 %1 は日最高気温としてありえない値です(-90.0～60.0℃の範囲外)｡\n「%2」");
    add("9999.9 among good years", header + goodLines(3650, 2010) + "2020/1/1,9999.9,8,1\r\n" + goodLines(10, 2021),
        {"の 3657 " + range.arg("9999.9", "2020/1/1,9999.9,8,1")});
    add("just above 60 degrees", header + "2024/7/1,60.1,8,1\r\n", {"の 7 " + range.arg("60.1", "2024/7/1,60.1,8,1")});
    add("just below -90 degrees", header + "2024/7/1,-90.1,8,1\r\n", {"の 7 " + range.arg("-90.1", "2024/7/1,-90.1,8,1")});

    // The agency's header says which element the first value column holds.
    const QString notMaximum = QStringLiteral("」は日最高気温のﾃﾞｰﾀではありません｡4 行目の見出しでは､最初の値の列の項目が「%1」です｡\n"
                                              "気象庁のﾍﾟｰｼﾞで項目に「日最高気温」だけを選んでﾀﾞｳﾝﾛｰﾄﾞしてください｡");
    add("mean temperature before the maximum",
        agencyHeader(QStringLiteral(",東京,東京,東京,東京,東京,東京"),
                     QStringLiteral("年月日,平均気温(℃),平均気温(℃),平均気温(℃),最高気温(℃),最高気温(℃),最高気温(℃)")) +
            "2024/7/1,26.1,8,1,29.4,8,1\r\n",
        {notMaximum.arg("平均気温")});
    add("daily minimum, separate layout",
        agencyHeader(QStringLiteral(",,,東京,東京,東京"), QStringLiteral("年,月,日,最低気温(℃),最低気温(℃),最低気温(℃)")) +
            "2024,7,1,22.0,8,1\r\n",
        {notMaximum.arg("最低気温")});
    add("precipitation, header only",
        agencyHeader(QStringLiteral(",東京,東京,東京"), QStringLiteral("年月日,降水量の合計(mm),降水量の合計(mm),降水量の合計(mm)")),
        {notMaximum.arg("降水量の合計")});
    add("mean temperature, header saved as UTF-8",
        QStringLiteral("ダウンロードした時刻：2026/07/22\r\n\r\n,東京\r\n年月日,平均気温(℃)\r\n,\r\n,品質\r\n").toUtf8() + day,
        {notMaximum.arg("平均気温")});
    // A header row far wider than any of the agency's is refused before it
    // is taken apart (a text per column would cost many times the file).
    add("a header row of 1,001 columns",
        agencyHeader(QStringLiteral(",東京"), QStringLiteral("年月日") + QStringLiteral(",最高気温(℃)").repeated(1000)) + day,
        {"」の 4 行目の見出しは 1,001 列もあり､気象庁のﾌｧｲﾙではありません(気象庁のﾌｧｲﾙの見出しは 1,000 列を超えません)｡"});
    add("2 MB of commas in the element row",
        agencyHeader(QStringLiteral(",東京"), QStringLiteral("年月日") + QString(2'000'000, QLatin1Char(','))) + day,
        {"」の 4 行目の見出しは 2,000,001 列もあり､気象庁のﾌｧｲﾙではありません"});
    add("10 MB line without line end", header + "2024/7/1," + QByteArray(10 << 20, '7'),
        {"の 7 行目を読み込めません", QStringLiteral("「2024/7/1,%1…」").arg(QString(51, QLatin1Char('7')))});
    add("10 MB of text without a date", header + QByteArray(10 << 20, '7'), {"(全 7 行)｡\n" + noDate});

    // Lines quoted as the text they are, in the file's encoding.
    add("a second header inside the days (two downloads joined)", header + day + header + "2024/7/2,31.4,8,1\r\n",
        {"の 8 行目を読み込めません: 「年/月/日,最高気温,…」または「年,月,日,最高気温,…」の形ではありません｡\n"
         "「ダウンロードした時刻：2026/07/22 21:05:15」"});
    add("kanji in a temperature", header + day + shiftJis(QStringLiteral("2024/7/2,欠測,1,1\r\n")),
        {"の 8 行目を読み込めません: 最高気温が数値ではありません(例: 9.8, -1.5, 12)｡\n「2024/7/2,欠測,1,1」"});
    add("bytes of no character", header + day + "2024/7/2,\x93\x8c\x80\xff,8,1\r\n", {"\n「2024/7/2,東??,8,1」"});
    add("kanji in a temperature, UTF-8 file",
        QStringLiteral("年月日,最高気温(℃),最高気温(℃),最高気温(℃)\r\n2024/7/1,29.4,8,1\r\n2024/7/2,欠測,1,1\r\n").toUtf8(),
        {"の 3 行目を読み込めません", "\n「2024/7/2,欠測,1,1」"});

    // One day, one line: two downloads joined, or a file edited by hand.
    add("the same day twice", header + dataLines(QDate(2024, 1, 1), 10, [](int) { return 5; }) +
                                  dataLines(QDate(2024, 1, 8), 10, [](int) { return 6; }),
        {"の 14 行目と 17 行目が同じ日付(2024/1/8)です｡2 つのﾀﾞｳﾝﾛｰﾄﾞをつないだか､手で編集したﾌｧｲﾙのようです｡"
         "1 日 1 行のﾌｧｲﾙを気象庁のﾍﾟｰｼﾞからﾀﾞｳﾝﾛｰﾄﾞし直してください｡"});
    add("the same day twice, decades apart", header + "2000/1/1,5.0,8,1\r\n1950/6/1,25.0,8,1\r\n2050/12/31,9.0,8,1\r\n"
                                                  "1950/6/1,25.0,8,1\r\n",
        {"の 8 行目と 10 行目が同じ日付(1950/6/1)です"});
    add("the same day twice, once missing", header + "2024/7/1,,1,1\r\n" + goodLines(3) + "2024/07/01,29.4,8,1\r\n",
        {"の 7 行目と 11 行目が同じ日付(2024/7/1)です"});

    // What a server sends instead of the data: quoted by what it says.
    const QString page = QStringLiteral("」は CSV ではなく Web ﾍﾟｰｼﾞ(HTML)です%1｡\n"
                                        "ﾃﾞｰﾀの代わりに返されたﾍﾟｰｼﾞです｡気象庁のﾍﾟｰｼﾞで地点・項目・期間を選び直して､"
                                        "ﾀﾞｳﾝﾛｰﾄﾞし直してください｡");
    add("web page with a title",
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>選択要素が多すぎます</title>\n</head>\n<body>\n<p>1</p>\n<p>2</p>\n<p>3</p>\n"
                       "<p>4</p>\n<p>5</p>\n<p>6</p>\n<p>7: 2024/7/1,29.4,8,1</p>\n</body>\n</html>\n").toUtf8(),
        {page.arg(QStringLiteral(": 「選択要素が多すぎます」"))});
    add("web page without a title, Shift-JIS",
        shiftJis(QStringLiteral("<html><body><script>var a = \"<b>\";</script><h1>  エラー </h1>\r\n"
                                "<p>選択要素が多すぎます。期間を短くしてください。</p></body></html>")),
        {page.arg(QStringLiteral(": 「エラー 選択要素が多すぎます。」"))});
    add("web page without words", "<html><body></body></html>", {page.arg(QString())});

    add("quoted fields", header + "\"2024/7/1\",\"29.4\",\"8\",\"1\"\r\n", {"(全 7 行)｡\n" + noDate});
    add("quote and SQL after good lines", header + goodLines(3) + "2023/1/5,9.8'); delete from tavo; --,8\r\n",
        {"10 行目", "9.8'); delete from tavo"});
    add("SQL in the year", header + day + "'; drop table tavo; --/7/1,29.4,8,1\r\n", {"8 行目", "drop table"});
    add("SQL in the month", header + day + "2024/7'); delete from tavo; --/2,29.4,8,1\r\n", {"8 行目", "delete from"});
    add("SQL in the day", header + day + "2024/7/1' or '1'='1,29.4,8,1\r\n", {"8 行目", "or '1'='1"});
    add("SQL in the temperature", header + "2024/7/1,29.4'); drop table tavo; --,8,1\r\n", {"7 行目"});
    add("semicolons as separators", header + day + "2024;7;1;29.4;8;1\r\n", {"8 行目", "2024;7;1"});
    add("semicolons only", header + "2024;7;1;29.4;8;1\r\n", {"(全 7 行)｡\n" + noDate});

    add("30 February", header + day + "2023/2/30,9.8,8,1\r\n", {"8 行目", "2023/2/30"});
    add("month 13", header + "2023/13/1,9.8,8,1\r\n", {"7 行目", "2023/13/1"});
    add("year 0", header + "0000/1/1,9.8,8,1\r\n", {"7 行目", "0000/1/1"});
    add("29 February 1900", header + "1900/2/29,9.8,8,1\r\n", {"7 行目", "1900/2/29"});
    add("tenths beyond 32 bits", header + "2024/7/1,214748364.8,8,1\r\n", {"7 行目", "最高気温 214748364.8 は"});
    add("tenths below 32 bits", header + "2024/7/1,-214748364.9,8,1\r\n", {"7 行目", "最高気温 -214748364.9 は"});
    add("twenty digits", header + "2024/7/1,99999999999999999999,8,1\r\n", {"7 行目"});
    return cases;
}
