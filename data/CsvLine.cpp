#include "data/CsvLine.h"
#include "data/FileText.h"


namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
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

} // namespace

// One pass over the line from its start; each step refuses the line with
// the first rule it breaks, in the order the rules are listed in the header.
CsvLine parseCsvLine(std::string_view line, const LineLayout &layout)
{
    Q_ASSERT(layout.fields >= 1 && layout.quality >= 0 && layout.quality < layout.fields);
    CsvLine r;
    const auto fail = [&r](LineFault fault) {
        r.kind = LineKind::Bad;
        r.fault = fault;
        return r;
    };
    const char *const s = line.data();
    const std::size_t n = line.size();
    if ((n == 0 || s[0] == ' ' || s[0] == '\t') && line.find_first_not_of(" \t") == std::string_view::npos) {
        r.kind = LineKind::Blank;
        return r;
    }
    if (n < 5)
        return fail(LineFault::Layout);

    // The date: year, then month and day after the layout's separator.
    const char mark = s[4];
    if (mark != '/' && mark != ',')
        return fail(LineFault::Layout);
    const std::size_t monthEnd = findIn(s, 5, n, mark);
    if (monthEnd == n)
        return fail(LineFault::Layout);
    const std::size_t dayEnd = findIn(s, monthEnd + 1, n, ',');
    if (dayEnd == n)
        return fail(LineFault::Layout);
    r.year = line.substr(0, 4);
    r.month = line.substr(5, monthEnd - 5);
    r.day = line.substr(monthEnd + 1, dayEnd - monthEnd - 1);
    const int y = digitsValue(s, 0, 4, 4);
    const int m = digitsValue(s, 5, monthEnd, 2);
    const int d = digitsValue(s, monthEnd + 1, dayEnd, 2);
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m))
        return fail(LineFault::Date);
    r.y = y;
    r.m = m;
    r.d = d;

    // The fields after the date, as far as the layout reads them: the
    // value first, the quality flag at its place.
    std::size_t at = dayEnd + 1;
    bool whole = false;
    for (int i = 0;; ++i) {
        const std::size_t end = findIn(s, at, n, ',');
        const std::string_view field(s + at, end - at);
        if (i == 0)
            r.temperature = field;
        if (i == layout.quality && i > 0)
            r.quality = field;
        r.fields = i + 1;
        if (i + 1 >= layout.fields) {
            whole = true;
            break;
        }
        if (end == n)
            break;
        at = end + 1;
    }
    if (!whole)
        return fail(LineFault::Cut);
    const std::string_view temp = r.temperature;
    if (temp.empty()) {
        r.kind = LineKind::Missing;
        return r;
    }

    // [-]digits[.digit]
    const bool negative = temp.front() == '-';
    const std::size_t wholeFrom = negative ? 1 : 0;
    const std::size_t dot = findIn(temp.data(), wholeFrom, temp.size(), '.');
    const bool tenth = dot < temp.size();
    if (tenth && temp.size() - dot - 1 != 1)
        return fail(LineFault::Temperature);
    if (dot == wholeFrom || (tenth && !isDigit(temp[dot + 1])))
        return fail(LineFault::Temperature);
    for (std::size_t i = wholeFrom; i < dot; ++i) {
        if (!isDigit(temp[i]))
            return fail(LineFault::Temperature);
    }

    if (layout.quality > 0) {
        const std::string_view q = r.quality;
        if (q.size() != 1)
            return fail(LineFault::Quality);
        switch (q.front()) {
        case quality::kNormal:
        case quality::kQuasiNormal:
            break;
        case quality::kTooLittleData:
        case quality::kDoubtful:
        case quality::kMissing:
        case quality::kNotObserved:
            // Left out whatever it says: a doubtful value may well lie
            // beyond every record.
            r.kind = LineKind::Flagged;
            return r;
        default:
            return fail(LineFault::Quality);
        }
    }

    // Keep the text as written, less its ".", and read it as tenths.
    const std::size_t len = wholeFrom + (dot - wholeFrom) + 1;
    if (len > r.tavohBuf.size())
        return fail(LineFault::Range);
    std::int64_t value = 0;
    std::size_t k = 0;
    if (negative)
        r.tavohBuf[k++] = '-';
    for (std::size_t i = wholeFrom; i < dot; ++i) {
        r.tavohBuf[k++] = temp[i];
        value = value * 10 + (temp[i] - '0');
    }
    const char last = tenth ? temp[dot + 1] : '0';
    r.tavohBuf[k++] = last;
    value = value * 10 + (last - '0');
    if (negative)
        value = -value;
    if (value < kLowestTenths || value > kHighestTenths)
        return fail(LineFault::Range);

    r.tavohLen = k;
    r.tenths = static_cast<std::int32_t>(value);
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
