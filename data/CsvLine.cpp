#include "data/CsvLine.h"
#include "data/FileText.h"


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

// The fields after the date, as far as the layout reads them.
struct Fields {
    std::string_view value;
    std::string_view quality;
    int found = 0;      // fields there, as far as the layout reads
    bool whole = false; // every field of the layout is there
};

Fields takeFields(std::string_view rest, const LineLayout &layout)
{
    Fields f;
    std::size_t from = 0;
    for (int i = 0;; ++i) {
        const auto comma = rest.find(',', from);
        const std::string_view field = rest.substr(from, comma == std::string_view::npos ? comma : comma - from);
        if (i == 0)
            f.value = field;
        if (i == layout.quality && i > 0)
            f.quality = field;
        f.found = i + 1;
        if (i + 1 >= layout.fields) {
            f.whole = true;
            return f;
        }
        if (comma == std::string_view::npos)
            return f;
        from = comma + 1;
    }
}

} // namespace

CsvLine parseCsvLine(std::string_view line, const LineLayout &layout)
{
    Q_ASSERT(layout.fields >= 1 && layout.quality >= 0 && layout.quality < layout.fields);
    CsvLine r;
    if (line.find_first_not_of(" \t") == std::string_view::npos) {
        r.kind = LineKind::Blank;
        return r;
    }
    if (line.size() < 5)
        return fail(r, LineFault::Layout);

    r.year = line.substr(0, 4);
    const char layoutMark = line[4];
    std::string_view rest = line.substr(5);
    if (layoutMark == '/') {
        if (!take(rest, '/', r.month) || !take(rest, ',', r.day))
            return fail(r, LineFault::Layout);
    } else if (layoutMark == ',') {
        if (!take(rest, ',', r.month) || !take(rest, ',', r.day))
            return fail(r, LineFault::Layout);
    } else {
        return fail(r, LineFault::Layout);
    }
    if (!validDate(r.year, r.month, r.day))
        return fail(r, LineFault::Date);
    r.y = toInt(r.year);
    r.m = toInt(r.month);
    r.d = toInt(r.day);

    const Fields fields = takeFields(rest, layout);
    const std::string_view temp = fields.value;
    r.temperature = temp;
    r.quality = fields.quality;
    r.fields = fields.found;
    if (!fields.whole)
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

    if (layout.quality > 0) {
        const std::string_view q = fields.quality;
        if (q.size() != 1)
            return fail(r, LineFault::Quality);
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
            return fail(r, LineFault::Quality);
        }
    }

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
