#include "data/CsvLine.h"
#include "data/FileText.h"

#include <QDate>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int daysInMonth(int y, int m)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && QDate::isLeapYear(y) ? 29 : days[m - 1];
}

// The first c in s[from, end), or end. A plain loop: a line's fields are a
// few characters long, too short for a library search to pay.
std::size_t findIn(const char *s, std::size_t from, std::size_t end, char c)
{
    while (from < end && s[from] != c)
        ++from;
    return from;
}

// s[from, to) as a number: one to `most` digits and nothing else, or -1.
int digitsValue(const char *s, std::size_t from, std::size_t to, std::size_t most)
{
    if (to <= from || to - from > most)
        return -1;
    int v = 0;
    for (std::size_t i = from; i < to; ++i) {
        if (!isDigit(s[i]))
            return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// The date at the line's start: year, then month and day after the
// layout's separator. Sets at to the first field after the date.
LineFault readDate(std::string_view line, CsvLine &r, std::size_t &at)
{
    const char *const s = line.data();
    const std::size_t n = line.size();
    if (n < 5)
        return LineFault::Layout;
    const char mark = s[4];
    if (mark != '/' && mark != ',')
        return LineFault::Layout;
    const std::size_t monthEnd = findIn(s, 5, n, mark);
    if (monthEnd == n)
        return LineFault::Layout;
    const std::size_t dayEnd = findIn(s, monthEnd + 1, n, ',');
    if (dayEnd == n)
        return LineFault::Layout;
    r.year = line.substr(0, 4);
    r.month = line.substr(5, monthEnd - 5);
    r.day = line.substr(monthEnd + 1, dayEnd - monthEnd - 1);
    const int y = digitsValue(s, 0, 4, 4);
    const int m = digitsValue(s, 5, monthEnd, 2);
    const int d = digitsValue(s, monthEnd + 1, dayEnd, 2);
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m))
        return LineFault::Date;
    r.y = y;
    r.m = m;
    r.d = d;
    at = dayEnd + 1;
    return LineFault::None;
}

// The fields from at, as far as the layout reads them: the value first,
// the quality flag at its place. Whether the line holds them all.
bool readFields(std::string_view line, std::size_t at, const LineLayout &layout, CsvLine &r)
{
    const char *const s = line.data();
    const std::size_t n = line.size();
    for (int i = 0;; ++i) {
        const std::size_t end = findIn(s, at, n, ',');
        const std::string_view field(s + at, end - at);
        if (i == 0)
            r.temperature = field;
        if (i == layout.quality && i > 0)
            r.quality = field;
        r.fields = i + 1;
        if (i + 1 >= layout.fields)
            return true;
        if (end == n)
            return false;
        at = end + 1;
    }
}

// A temperature's text, [-]digits[.digit], taken apart.
struct Number {
    bool negative = false;
    std::size_t wholeFrom = 0; // the first digit
    std::size_t dot = 0;       // the ".", or the end
    bool tenth = false;        // whether a tenth follows the "."
};

// Whether temp is [-]digits[.digit]; its parts in num.
bool readNumber(std::string_view temp, Number &num)
{
    num.negative = temp.front() == '-';
    num.wholeFrom = num.negative ? 1 : 0;
    num.dot = findIn(temp.data(), num.wholeFrom, temp.size(), '.');
    num.tenth = num.dot < temp.size();
    if (num.tenth && temp.size() - num.dot - 1 != 1)
        return false;
    if (num.dot == num.wholeFrom || (num.tenth && !isDigit(temp[num.dot + 1])))
        return false;
    for (std::size_t i = num.wholeFrom; i < num.dot; ++i) {
        if (!isDigit(temp[i]))
            return false;
    }
    return true;
}

// What a quality flag makes of its value: Record (used), Flagged (left out
// whatever it says: a doubtful value may well lie beyond every record), or
// Bad (a flag the agency does not write).
LineKind qualityKind(std::string_view flag)
{
    if (flag.size() != 1)
        return LineKind::Bad;
    switch (flag.front()) {
    case quality::kNormal:
    case quality::kQuasiNormal:
        return LineKind::Record;
    case quality::kTooLittleData:
    case quality::kDoubtful:
    case quality::kMissing:
    case quality::kNotObserved:
        return LineKind::Flagged;
    default:
        return LineKind::Bad;
    }
}

// Keeps the text as written, less its ".", and reads it as tenths; whether
// the value is one a daily maximum can have.
bool storeTenths(std::string_view temp, const Number &num, CsvLine &r)
{
    const std::size_t len = num.wholeFrom + (num.dot - num.wholeFrom) + 1;
    if (len > r.tavohBuf.size())
        return false;
    std::int64_t value = 0;
    std::size_t k = 0;
    if (num.negative)
        r.tavohBuf[k++] = '-';
    for (std::size_t i = num.wholeFrom; i < num.dot; ++i) {
        r.tavohBuf[k++] = temp[i];
        value = value * 10 + (temp[i] - '0');
    }
    const char last = num.tenth ? temp[num.dot + 1] : '0';
    r.tavohBuf[k++] = last;
    value = value * 10 + (last - '0');
    if (num.negative)
        value = -value;
    if (value < kLowestTenths || value > kHighestTenths)
        return false;
    r.tavohLen = k;
    r.tenths = static_cast<std::int32_t>(value);
    return true;
}

} // namespace

bool isBlank(std::string_view line)
{
    return (line.empty() || line[0] == ' ' || line[0] == '\t')
        && line.find_first_not_of(" \t") == std::string_view::npos;
}

// One pass over the line from its start; each step refuses the line with
// the first rule it breaks, in the order the rules are listed in the header.
// The steps are this file's own functions, so the compiler folds them in.
CsvLine parseCsvLine(std::string_view line, const LineLayout &layout)
{
    Q_ASSERT(layout.fields >= 1 && layout.quality >= 0 && layout.quality < layout.fields);
    CsvLine r;
    const auto fail = [&r](LineFault fault) {
        r.kind = LineKind::Bad;
        r.fault = fault;
        return r;
    };
    if (isBlank(line)) {
        r.kind = LineKind::Blank;
        return r;
    }
    std::size_t at = 0;
    if (const LineFault fault = readDate(line, r, at); fault != LineFault::None)
        return fail(fault);
    if (!readFields(line, at, layout, r))
        return fail(LineFault::Cut);
    if (r.temperature.empty()) {
        r.kind = LineKind::Missing;
        return r;
    }
    Number num;
    if (!readNumber(r.temperature, num))
        return fail(LineFault::Temperature);
    if (layout.quality > 0) {
        r.kind = qualityKind(r.quality);
        if (r.kind == LineKind::Flagged)
            return r;
        if (r.kind == LineKind::Bad)
            return fail(LineFault::Quality);
    }
    if (!storeTenths(r.temperature, num, r))
        return fail(LineFault::Range);
    r.kind = LineKind::Record;
    return r;
}

bool startsWithDate(std::string_view line)
{
    const auto digits = [&line](std::size_t at, std::size_t most) {
        std::size_t n = 0;
        while (at + n < line.size() && n < most && isDigit(line[at + n]))
            ++n;
        return n;
    };
    if (line.size() < 8 || digits(0, 4) != 4 || (line[4] != '/' && line[4] != ','))
        return false;
    const char sep = line[4];
    const std::size_t month = digits(5, 2);
    if (month == 0 || 5 + month >= line.size() || line[5 + month] != sep)
        return false;
    const std::size_t dayAt = 6 + month;
    const std::size_t day = digits(dayAt, 2);
    return day > 0 && (dayAt + day == line.size() || line[dayAt + day] == ',');
}

QString lineFaultText(const CsvLine &line)
{
    switch (line.fault) {
    case LineFault::None:
        return {};
    case LineFault::Layout:
        return QStringLiteral("「年/月/日,最高気温,…」または「年,月,日,最高気温,…」の形ではありません");
    case LineFault::Date:
        return QStringLiteral("日付が正しくありません(年は4桁､月と日は実在する日付)");
    case LineFault::Temperature:
        return QStringLiteral("最高気温が数値ではありません(例: 9.8, -1.5, 12)");
    case LineFault::Cut:
        return line.fields <= 1 ? QStringLiteral("最高気温の後に「,」がありません(行が途中で切れています)")
                                : QStringLiteral("最高気温の後の列が足りません(行が途中で切れています)");
    case LineFault::Range:
        // Only digits, "-" and "." reach this fault.
        return QStringLiteral("最高気温 %1 は日最高気温としてありえない値です(%2～%3℃の範囲外)")
            .arg(QString::fromLatin1(line.temperature.data(), static_cast<qsizetype>(line.temperature.size())),
                 QString::number(kLowestTenths / 10.0, 'f', 1), QString::number(kHighestTenths / 10.0, 'f', 1));
    case LineFault::Quality:
        return QStringLiteral("品質情報「%1」が気象庁の値(8, 5, 4, 2, 1, 0)ではありません")
            .arg(quoteLine(line.quality, TextEncoding::Utf8));
    }
    return {};
}
