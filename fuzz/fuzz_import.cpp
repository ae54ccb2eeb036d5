// Fuzzing of the whole import: a fresh store holding the rows of an earlier
// import, then the input imported from a buffer. All or nothing is checked
// after every input against an oracle built from the pure pieces alone (the
// line parser, the date test and the header reader, each fuzzed or tested on
// its own) and the file rules written out again here:
//  - UTF-16 or UTF-32 (by the rule below), a web page, an agency header
//    whose first value column is not the daily maximum: refused whole;
//  - a bad line, or a day that an earlier line holds too: a TavoError naming
//    the file and that line (and the earlier one), nothing changed;
//  - no bad line and no record: a TavoError saying that no data line was
//    found and how many lines the file had, nothing changed;
//  - otherwise: the records numbered 1..n in file order with the parsed
//    texts, TYO empty, the view open on n rows, the summary matching:
//    counts by kind, lines not read, the first day out of order, the period.
#include "data/AgencyHeader.h"
#include "data/CsvImport.h"
#include "data/CsvLine.h"
#include "data/Dm.h"
#include "common/TavoError.h"

#include <QBuffer>
#include <QCoreApplication>

#include <sqlite3.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <map>
#include <tuple>
#include <string>
#include <string_view>
#include <vector>

// The fuzzer reads the store back through SQLite itself, not through the
// view under test.
struct ConnectionTestAccess {
    static sqlite3 *handle(TConnection &c) { return c.handle(); }
};

namespace {

const QString kName = QStringLiteral("data.csv");

// The rows of an earlier import. They go in by plain statements: a second
// import per input would halve the rate, and only their survival matters.
const char *const kEarlierRows[] = {
    " insert into tavo (cnt, dy, dm, dd, tavoh) values (1, '2024', '7', '1', '294') ",
    " insert into tavo (cnt, dy, dm, dd, tavoh) values (2, '2024', '7', '2', '-15') ",
    " insert into tavo (cnt, dy, dm, dd, tavoh) values (3, '2024', '7', '3', '05') ",
};

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "fuzz_import: %s\n", what.c_str());
    std::abort();
}

std::vector<std::string> query(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        fail(std::string("cannot read the store: ") + sqlite3_errmsg(db));
    std::vector<std::string> rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
            row.append(text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, i))) : "<null>");
            row += '|';
        }
        rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        fail("reading the store failed");
    return rows;
}

// Every row with the storage class of each value, in insertion order.
std::vector<std::string> tableRows(Tdm &dm)
{
    return query(ConnectionTestAccess::handle(dm.csq), "select cnt, typeof(cnt), dy, typeof(dy), dm, dd, tavoh, typeof(tavoh), tyo "
                              "from tavo order by rowid");
}

std::vector<std::string> schema(Tdm &dm)
{
    return query(ConnectionTestAccess::handle(dm.csq), "select type, name, tbl_name, sql from sqlite_master order by name");
}

std::string row(std::int64_t cnt, const CsvLine &r)
{
    const auto s = [](std::string_view v) { return std::string(v); };
    return std::to_string(cnt) + "|integer|" + s(r.year) + "|text|" + s(r.month) + "|" + s(r.day) + "|" +
           s(r.tavoh()) + "|text|<null>|";
}

// UTF-32 or UTF-16: a byte-order mark, or within the first 4 KB at least 8
// units, and a quarter of all, that hold an ASCII digit, "," "/" "." "-" CR
// or LF with NUL in all their other bytes, all on the same side.
int wideUnits(std::string_view d)
{
    if (d.starts_with(std::string_view("\xff\xfe\0\0", 4)) || d.starts_with(std::string_view("\0\0\xfe\xff", 4)))
        return 4;
    if (d.starts_with("\xff\xfe") || d.starts_with("\xfe\xff"))
        return 2;
    const std::string_view head = d.substr(0, 4096);
    for (const std::size_t width : {std::size_t(4), std::size_t(2)}) {
        std::size_t first = 0, last = 0, units = head.size() / width;
        for (std::size_t u = 0; u < units; ++u) {
            const std::string_view unit = head.substr(u * width, width);
            const auto ascii = [](char c) { return std::string_view("0123456789,/.-\r\n").find(c) != std::string_view::npos; };
            std::size_t nuls = 0;
            for (char c : unit)
                nuls += c == '\0';
            if (nuls == width - 1 && ascii(unit.front()))
                ++first;
            if (nuls == width - 1 && ascii(unit.back()))
                ++last;
        }
        const std::size_t most = std::max(first, last);
        if (most >= 8 && 4 * most >= units)
            return static_cast<int>(width);
    }
    return 0;
}

// A page: after blanks a "<", and one of a page's tags in the first 4 KB.
bool webPage(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || text[first] != '<')
        return false;
    std::string head(text.substr(first, 4096));
    for (char &c : head)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char *tag : {"<!doctype html", "<html", "<head", "<body", "<title"}) {
        if (head.find(tag) != std::string::npos)
            return true;
    }
    return false;
}

// A picture, a PDF, a ZIP (an Excel book) or an Excel 97-2003 book, by the
// bytes it starts with.
bool otherKind(std::string_view d)
{
    for (const std::string_view signature :
         {std::string_view("\x89PNG\r\n\x1a\n", 8), std::string_view("\xff\xd8\xff"), std::string_view("GIF87a"),
          std::string_view("GIF89a"), std::string_view("%PDF-"), std::string_view("PK\x03\x04", 4),
          std::string_view("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8)}) {
        if (d.starts_with(signature))
            return true;
    }
    return false;
}

// What the import must do with a file.
struct Oracle {
    bool other = false;
    int wide = 0;
    bool page = false;
    bool tooWide = false;
    bool notMaximum = false;
    std::vector<std::string> rows;
    std::int64_t badLine = 0;  // 0: no bad line
    std::int64_t repeated = 0, repeatedFirst = 0; // a day given twice: the second line and the first
    std::int64_t lines = 0;
    std::int64_t outOfOrder = 0;
    std::int32_t missing = 0, notObserved = 0, doubtful = 0, tooLittleData = 0, blank = 0;
    std::int64_t unread = 0;
    std::optional<std::int32_t> highest, lowest;
    std::optional<std::tuple<int, int, int>> earliest, latest;

    explicit Oracle(std::string_view data)
    {
        other = otherKind(data);
        wide = wideUnits(data);
        // A last Ctrl+Z ends the file.
        if (data.ends_with('\x1a'))
            data.remove_suffix(1);
        std::string_view text = data.starts_with("\xef\xbb\xbf") ? data.substr(3) : data;
        page = webPage(text);
        for (char c : text)
            lines += c == '\n';
        lines += !text.empty() && text.back() != '\n';

        // The preamble ends where the first line starts with a date.
        std::size_t at = 0;
        std::int64_t lineNo = 0;
        bool days = false;
        while (at < text.size()) {
            auto eol = text.find('\n', at);
            std::string_view line = text.substr(at, eol == std::string_view::npos ? std::string_view::npos : eol - at);
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            ++lineNo;
            if (startsWithDate(line)) {
                days = true;
                break;
            }
            at = eol == std::string_view::npos ? text.size() : eol + 1;
        }
        const AgencyHeader header = readAgencyHeader(text.substr(0, at), textEncodingOf(text));
        tooWide = header.tooWideLine != 0;
        notMaximum = !tooWide && header.recognised && header.element != QString::fromUtf16(kDailyMaximum);
        blank = static_cast<std::int32_t>(header.blank);
        unread = header.unread;
        if (!days)
            return;

        std::map<std::tuple<int, int, int>, std::int64_t> seen;
        std::optional<std::tuple<int, int, int>> previous;
        std::string_view rest = text.substr(at);
        --lineNo;
        while (!rest.empty()) {
            const auto eol = rest.find('\n');
            const bool ended = eol != std::string_view::npos;
            std::string_view line = rest.substr(0, eol);
            rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
            ++lineNo;
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            const CsvLine r = parseCsvLine(line, header.layout);
            // A CR left inside a line (days ended by CR alone) makes it bad too.
            if (r.kind == LineKind::Bad || line.find('\r') != std::string_view::npos) {
                badLine = lineNo;
                return;
            }
            // A NUL anywhere in a day's line, and a last line without its
            // line end that stops in its value (no decimal yet), are bad too.
            const bool valueLast = !r.temperature.empty()
                && r.temperature.data() + r.temperature.size() == line.data() + line.size();
            const std::size_t dot = r.temperature.find('.');
            const bool cut = !ended && valueLast && (dot == std::string_view::npos || dot + 1 == r.temperature.size());
            if (r.kind != LineKind::Blank && (line.find('\0') != std::string_view::npos || cut)) {
                badLine = lineNo;
                return;
            }
            if (r.kind == LineKind::Blank) {
                ++blank;
                continue;
            }
            const std::tuple<int, int, int> day{r.y, r.m, r.d};
            if (const auto [it, fresh] = seen.emplace(day, lineNo); !fresh) {
                repeated = lineNo;
                repeatedFirst = it->second;
                return;
            }
            if (previous && day < *previous && outOfOrder == 0)
                outOfOrder = lineNo;
            previous = day;
            earliest = earliest ? std::min(*earliest, day) : day;
            latest = latest ? std::max(*latest, day) : day;
            if (r.kind == LineKind::Missing) {
                ++missing;
                continue;
            }
            if (r.kind == LineKind::Flagged) {
                const char q = r.quality.front();
                ++(q == '1' ? missing : q == '0' ? notObserved : q == '2' ? doubtful : tooLittleData);
                continue;
            }
            rows.push_back(row(static_cast<std::int64_t>(rows.size()) + 1, r));
            highest = highest ? std::max(*highest, r.tenths) : r.tenths;
            lowest = lowest ? std::min(*lowest, r.tenths) : r.tenths;
        }
    }
};

void check(bool ok, const char *what)
{
    if (!ok)
        fail(what);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const Oracle want(std::string_view(input.constData(), size));

    Tdm dm;
    dm.createTable();
    dm.openView();
    for (const char *sql : kEarlierRows)
        dm.csq.execute(QString::fromLatin1(sql));
    dm.openView();
    const std::vector<std::string> rowsBefore = tableRows(dm);
    const std::vector<std::string> schemaBefore = schema(dm);

    QByteArray content = input;
    QBuffer file(&content);
    file.open(QIODevice::ReadOnly);
    ImportSummary got;
    try {
        got = importCsv(dm, file, kName);
    } catch (const TavoError &e) {
        const QString message = e.message();
        check(message.contains(kName), "the error does not name the file");
        if (want.other) {
            check(message.contains(QStringLiteral("で､気象庁の CSV ではありません")), "the other kind of file not named");
        } else if (want.wide != 0) {
            check(message.contains(QStringLiteral("は UTF-%1 で保存されていて読み込めません").arg(want.wide * 8)),
                  "UTF-16 or UTF-32 not named");
        } else if (want.page) {
            check(message.contains(QStringLiteral("は CSV ではなく Web ﾍﾟｰｼﾞ(HTML)です")), "the web page not named");
        } else if (want.tooWide) {
            check(message.contains(QStringLiteral("列もあり､気象庁のﾌｧｲﾙではありません")), "the too wide header not named");
        } else if (want.notMaximum) {
            check(message.contains(QStringLiteral("は日最高気温のﾃﾞｰﾀではありません")), "the element not named");
        } else if (want.badLine != 0) {
            check(message.contains(QStringLiteral("の %1 行目を読み込めません").arg(want.badLine)), "the error names the wrong line");
        } else if (want.repeated != 0) {
            check(message.contains(QStringLiteral("の %1 行目と %2 行目が同じ日付").arg(want.repeatedFirst).arg(want.repeated)),
                  "the error does not name both lines of the repeated day");
        } else {
            check(want.rows.empty(), "the import failed on a file with records and without a bad line");
            check(message.contains(QStringLiteral("ﾃﾞｰﾀの行が見つかりません(全 %1 行)").arg(want.lines)),
                  "the error does not say that no data line was found in so many lines");
        }
        check(tableRows(dm) == rowsBefore, "a failed import changed the table");
        check(schema(dm) == schemaBefore, "a failed import changed the schema");
        dm.qa.fetchAll();
        check(dm.qa.isOpen() && dm.qa.rowCount() == 3, "the view is not back on the previous rows");
        return 0;
    }
    check(want.wide == 0 && !want.page && !want.notMaximum, "the import accepted a file to refuse whole");
    check(!want.other, "the import accepted a picture, a PDF or an Excel book");
    check(want.badLine == 0, "the import accepted a bad line");
    check(want.repeated == 0, "the import accepted a day twice");
    check(!want.rows.empty(), "the import accepted a file without a record");
    check(got.count == static_cast<std::int32_t>(want.rows.size()), "the summary counts the wrong number of records");
    check(got.missing == want.missing && got.notObserved == want.notObserved && got.doubtful == want.doubtful
              && got.tooLittleData == want.tooLittleData && got.blank == want.blank,
          "the summary counts the wrong lines left out");
    check(got.unread == want.unread, "the summary counts the wrong lines not read");
    check(got.outOfOrder == want.outOfOrder, "the summary names the wrong first day out of order");
    const auto date = [](const QDate &d) { return std::tuple<int, int, int>{d.year(), d.month(), d.day()}; };
    check(want.earliest && date(got.earliest) == *want.earliest && date(got.latest) == *want.latest,
          "the period is wrong");
    check(got.highest == want.highest && got.lowest == want.lowest, "the extremes are wrong");
    check(importEndMessage(got).startsWith(QStringLiteral("%1件  読込を終了しました\n期間: ").arg(got.count)),
          "the end message does not begin with the count and the period");
    check(tableRows(dm) == want.rows, "the table does not hold the records 1..n of the file");
    check(schema(dm) == schemaBefore, "the import changed the schema");
    dm.qa.fetchAll();
    check(dm.qa.isOpen() && dm.qa.rowCount() == got.count, "the view does not show the new rows");
    return 0;
}
