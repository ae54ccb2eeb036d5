#include "data/CsvLine.h"


namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view s)
{
    for (char c : s) {
        if (!isDigit(c))
            return false;
    }
    return !s.empty();
}

int toInt(std::string_view digits)
{
    int v = 0;
    for (char c : digits)
        v = v * 10 + (c - '0');
    return v;
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

bool validDate(std::string_view y, std::string_view m, std::string_view d)
{
    if (y.size() != 4 || !allDigits(y) || m.size() > 2 || !allDigits(m) || d.size() > 2 || !allDigits(d))
        return false;
    const int year = toInt(y), month = toInt(m), day = toInt(d);
    return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

// Splits off the text up to the next separator; false when it is absent.
bool take(std::string_view &rest, char sep, std::string_view &field)
{
    const auto pos = rest.find(sep);
    if (pos == std::string_view::npos)
        return false;
    field = rest.substr(0, pos);
    rest.remove_prefix(pos + 1);
    return true;
}

CsvLine fail(CsvLine r, LineFault fault)
{
    r.kind = LineKind::Bad;
    r.fault = fault;
    return r;
}

} // namespace

CsvLine parseCsvLine(std::string_view line)
{
    CsvLine r;
    if (line.find_first_not_of(" \t") == std::string_view::npos) {
        r.kind = LineKind::Blank;
        return r;
    }
    if (line.size() < 5)
        return fail(r, LineFault::Layout);

    r.year = line.substr(0, 4);
    const char layout = line[4];
    std::string_view rest = line.substr(5);
    if (layout == '/') {
        if (!take(rest, '/', r.month) || !take(rest, ',', r.day))
            return fail(r, LineFault::Layout);
    } else if (layout == ',') {
        if (!take(rest, ',', r.month) || !take(rest, ',', r.day))
            return fail(r, LineFault::Layout);
    } else {
        return fail(r, LineFault::Layout);
    }
    if (!validDate(r.year, r.month, r.day))
        return fail(r, LineFault::Date);

    const auto comma = rest.find(',');
    const std::string_view temp = rest.substr(0, comma);
    r.temperature = temp;
    if (comma == std::string_view::npos)
        return fail(r, LineFault::Cut);
    if (temp.empty()) {
        r.kind = LineKind::Missing;
        return r;
    }

    const bool negative = temp.front() == '-';
    std::string_view body = negative ? temp.substr(1) : temp;
    std::string_view whole = body;
    std::string_view tenth;
    if (const auto dot = body.find('.'); dot != std::string_view::npos) {
        whole = body.substr(0, dot);
        tenth = body.substr(dot + 1);
        if (tenth.size() != 1)
            return fail(r, LineFault::Temperature);
    }
    if (!allDigits(whole) || (!tenth.empty() && !allDigits(tenth)))
        return fail(r, LineFault::Temperature);

    // Keep the text as written, less its ".", and read it as tenths.
    const std::size_t len = (negative ? 1 : 0) + whole.size() + 1;
    if (len > r.tavohBuf.size())
        return fail(r, LineFault::Range);
    std::int64_t value = 0;
    std::size_t n = 0;
    if (negative)
        r.tavohBuf[n++] = '-';
    for (char c : whole) {
        r.tavohBuf[n++] = c;
        value = value * 10 + (c - '0');
    }
    const char last = tenth.empty() ? '0' : tenth.front();
    r.tavohBuf[n++] = last;
    value = value * 10 + (last - '0');
    if (negative)
        value = -value;
    if (value < kLowestTenths || value > kHighestTenths)
        return fail(r, LineFault::Range);

    r.tavohLen = n;
    r.tenths = static_cast<std::int32_t>(value);
    r.kind = LineKind::Record;
    return r;
}

QString lineFaultText(const CsvLine &line)
{
    switch (line.fault) {
    case LineFault::None:
        return {};
    case LineFault::Layout:
        return QStringLiteral("「年/月/日,最高気温,…」または「年,月,日,最高気温,…」の形ではありません");
    case LineFault::Date:
        return QStringLiteral("日付が正しくありません（年は4桁、月と日は実在する日付）");
    case LineFault::Temperature:
        return QStringLiteral("最高気温が数値ではありません（例: 9.8, -1.5, 12）");
    case LineFault::Cut:
        return QStringLiteral("最高気温の後に「,」がありません（行が途中で切れています）");
    case LineFault::Range:
        return QStringLiteral("最高気温 %1 は日最高気温としてありえない値です（%2〜%3℃の範囲外）")
            .arg(quoteLine(line.temperature), QString::number(kLowestTenths / 10.0, 'f', 1),
                 QString::number(kHighestTenths / 10.0, 'f', 1));
    }
    return {};
}

QString quoteLine(std::string_view line)
{
    constexpr std::size_t kShown = 60;
    QString out;
    for (std::size_t i = 0; i < line.size() && i < kShown; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c >= 0x20 && c < 0x7f)
            out += QLatin1Char(static_cast<char>(c));
        else
            out += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
    }
    if (line.size() > kShown)
        out += QStringLiteral("…");
    return out;
}
