// Fuzzing of the whole import: a fresh store holding the rows of an earlier
// import, then the input imported from a buffer. All or nothing is checked
// after every input against an oracle built from the line parser alone:
//  - a bad line: a TavoError naming the file and that line, and the table,
//    its schema and the view exactly as before;
//  - no bad line and no record: a TavoError naming the file, saying that no
//    data line was found and how many lines the file had, nothing changed;
//  - otherwise: the records numbered 1..n in file order with the parsed
//    texts, TYO empty, the view open on n rows, the summary matching.
// Files refused whole: UTF-16 (by the rule below), and an agency header
// whose first value column is not the daily maximum (only where line 4
// starts with the agency's date column).
#include "data/CsvImport.h"
#include "data/CsvLine.h"
#include "data/Dm.h"
#include "common/TavoError.h"

#include <QBuffer>
#include <QCoreApplication>

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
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

// The agency's files begin with six header lines.
constexpr std::int64_t kAgencyHeaderLines = 6;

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

// A BOM, or within the first kilobyte (at least 16 bytes, even count) NUL in
// none of the even bytes and in at least half of the odd ones, or the reverse.
bool utf16(std::string_view d)
{
    if (d.size() >= 2 && ((d[0] == '\xff' && d[1] == '\xfe') || (d[0] == '\xfe' && d[1] == '\xff')))
        return true;
    std::size_t n = std::min<std::size_t>(d.size(), 1024);
    n -= n % 2;
    if (n < 16)
        return false;
    std::size_t even = 0, odd = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (d[i] == '\0')
            ++(i % 2 ? odd : even);
    }
    return (even == 0 && 2 * odd >= n / 2) || (odd == 0 && 2 * even >= n / 2);
}

// Line 4 starts with the agency's date column(s), in Shift-JIS or UTF-8.
bool agencyDateColumn(std::string_view line)
{
    for (std::string_view start : {"\x94N\x8c\x8e\x93\xfa,", "\x94N,\x8c\x8e,\x93\xfa,", "\xe5\xb9\xb4\xe6\x9c\x88\xe6\x97\xa5,",
                                   "\xe5\xb9\xb4,\xe6\x9c\x88,\xe6\x97\xa5,"}) {
        if (line.starts_with(start))
            return true;
    }
    return false;
}

// What the import must do with a file, from the line parser alone.
struct Oracle {
    bool isUtf16 = false;
    bool agencyHeader = false; // line 4 names the date column as the agency does
    std::vector<std::string> rows;
    std::int64_t badLine = 0; // 0: no bad line
    std::int64_t lines = 0;   // when there is none
    std::int32_t missing = 0;
    std::int32_t blank = 0;
    std::optional<std::int32_t> highest, lowest;

    explicit Oracle(std::string_view rest)
    {
        isUtf16 = utf16(rest);
        std::int64_t lineNo = 0;
        while (!rest.empty()) {
            const auto eol = rest.find('\n');
            std::string_view line = rest.substr(0, eol);
            rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
            lines = ++lineNo;
            if (lineNo == 4)
                agencyHeader = agencyDateColumn(line);
            if (lineNo <= kAgencyHeaderLines)
                continue;
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            const CsvLine r = parseCsvLine(line);
            // A CR left inside a line (days ended by CR alone) makes it bad too.
            if (r.kind == LineKind::Bad || line.find('\r') != std::string_view::npos) {
                badLine = lineNo;
                return;
            }
            if (r.kind == LineKind::Blank)
                ++blank;
            if (r.kind == LineKind::Missing)
                ++missing;
            if (r.kind != LineKind::Record)
                continue;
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
        if (want.isUtf16) {
            check(message.contains(QStringLiteral("は UTF-16 で保存されていて読み込めません")), "UTF-16 not named");
        } else if (message.contains(QStringLiteral("は日最高気温のデータではありません"))) {
            check(want.agencyHeader && want.lines >= kAgencyHeaderLines, "refused a header that is not the agency's");
        } else if (want.badLine != 0) {
            check(message.contains(QStringLiteral("%1 行目").arg(want.badLine)), "the error names the wrong line");
        } else {
            check(want.rows.empty(), "the import failed on a file with records and without a bad line");
            check(message.contains(QStringLiteral("データの行が見つかりません（全 %1 行）").arg(want.lines)),
                  "the error does not say that no data line was found in so many lines");
        }
        check(tableRows(dm) == rowsBefore, "a failed import changed the table");
        check(schema(dm) == schemaBefore, "a failed import changed the schema");
        dm.qa.fetchAll();
        check(dm.qa.isOpen() && dm.qa.rowCount() == 3, "the view is not back on the previous rows");
        return 0;
    }
    check(!want.isUtf16, "the import accepted UTF-16");
    check(want.badLine == 0, "the import accepted a bad line");
    check(!want.rows.empty(), "the import accepted a file without a record");
    check(got.count == static_cast<std::int32_t>(want.rows.size()), "the summary counts the wrong number of records");
    check(got.missing == want.missing && got.blank == want.blank, "the summary counts the wrong skipped lines");
    check(got.highest == want.highest && got.lowest == want.lowest, "the extremes are wrong");
    check(tableRows(dm) == want.rows, "the table does not hold the records 1..n of the file");
    check(schema(dm) == schemaBefore, "the import changed the schema");
    dm.qa.fetchAll();
    check(dm.qa.isOpen() && dm.qa.rowCount() == got.count, "the view does not show the new rows");
    return 0;
}
