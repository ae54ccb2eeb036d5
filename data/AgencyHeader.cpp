#include "data/AgencyHeader.h"
#include "data/TextLines.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>

namespace {

struct Line {
    std::string_view text;
    std::int64_t number = 0; // 0: no such line
};


bool startsWithAny(std::string_view s, std::initializer_list<std::string_view> starts)
{
    return std::any_of(starts.begin(), starts.end(), [s](std::string_view start) { return s.starts_with(start); });
}

// "ダウンロードした時刻", in Shift-JIS or UTF-8.
bool isDownloadTime(std::string_view s)
{
    return startsWithAny(s, {"\x83\x5f\x83\x45\x83\x93\x83\x8d\x81\x5b\x83\x68\x82\xb5\x82\xbd\x8e\x9e\x8d\x8f",
                             "\xe3\x83\x80\xe3\x82\xa6\xe3\x83\xb3\xe3\x83\xad\xe3\x83\xbc\xe3\x83\x89\xe3\x81\x97"
                             "\xe3\x81\x9f\xe6\x99\x82\xe5\x88\xbb"});
}

// The element row: "年月日," or "年,月,日,", in Shift-JIS or UTF-8.
bool isElementRow(std::string_view s)
{
    return startsWithAny(s, {"\x94\x4e\x8c\x8e\x93\xfa,", "\x94\x4e,\x8c\x8e,\x93\xfa,",
                             "\xe5\xb9\xb4\xe6\x9c\x88\xe6\x97\xa5,", "\xe5\xb9\xb4,\xe6\x9c\x88,\xe6\x97\xa5,"});
}

// The header's other rows leave the date column empty.
bool opensEmpty(std::string_view s) { return s.starts_with(','); }

QStringList fieldsOf(const Line &line, TextEncoding encoding)
{
    if (line.number == 0)
        return {};
    QStringList fields = displayText(line.text, encoding).split(QLatin1Char(','));
    for (QString &f : fields)
        f = f.trimmed();
    return fields;
}

// The labels of the columns that follow a value and belong to it.
bool isFlagLabel(const QString &label)
{
    for (const char16_t *flag : {u"品質情報", u"均質番号", u"現象なし情報"}) {
        if (label == QString::fromUtf16(flag))
            return true;
    }
    return false;
}

// A sub-row of flag labels.
bool namesFlags(const QStringList &labels)
{
    return std::any_of(labels.begin(), labels.end(), isFlagLabel);
}

// "最高気温(℃)" -> "最高気温": the element without its unit.
QString withoutUnit(const QString &field)
{
    qsizetype end = field.size();
    for (const QChar open : {QChar(u'('), QChar(u'（')}) {
        const qsizetype at = field.indexOf(open);
        if (at >= 0)
            end = std::min(end, at);
    }
    return field.left(end).trimmed();
}

// The header's rows, as found around the element row.
struct Rows {
    Line prefectures, stations, elements;
    std::array<Line, 2> subRows{};
    std::array<std::int64_t, 8> numbers{}; // every line of the header
    int count = 0;

    void add(const Line &l) { numbers[static_cast<std::size_t>(count++)] = l.number; }
    bool has(std::int64_t n) const { return std::find(numbers.begin(), numbers.begin() + count, n) != numbers.begin() + count; }
};

// Finds the element row and the rows the agency puts around it: the
// station row (and a prefecture row) above, the blank line and the
// download time above those, up to two sub-rows below.
Rows findRows(std::string_view preamble)
{
    Rows rows;
    std::array<Line, 4> above{}; // above[0] is the line right above
    std::array<Line, 2> below{};
    std::size_t belowCount = 0;
    TextLines lines(preamble);
    for (Line line; lines.next(line.text);) {
        line.number = lines.number();
        if (rows.elements.number == 0) {
            if (isElementRow(line.text)) {
                rows.elements = line;
                continue;
            }
            std::move_backward(above.begin(), above.end() - 1, above.end());
            above[0] = line;
        } else if (belowCount < below.size()) {
            below[belowCount++] = line;
        } else {
            break;
        }
    }
    if (rows.elements.number == 0)
        return rows;

    rows.add(rows.elements);
    std::size_t up = 0;
    if (above[0].number != 0 && opensEmpty(above[0].text)) {
        rows.stations = above[up++];
        rows.add(rows.stations);
        if (above[1].number != 0 && opensEmpty(above[1].text)) {
            rows.prefectures = above[up++];
            rows.add(rows.prefectures);
        }
    }
    if (above[up].number != 0 && isBlank(above[up].text) && above[up + 1].number != 0
        && isDownloadTime(above[up + 1].text)) {
        rows.add(above[up]);
        rows.add(above[up + 1]);
    } else if (above[up].number != 0 && isDownloadTime(above[up].text)) {
        rows.add(above[up]);
    }
    for (std::size_t i = 0; i < belowCount && (isBlank(below[i].text) || opensEmpty(below[i].text)); ++i) {
        rows.subRows[i] = below[i];
        rows.add(below[i]);
    }
    return rows;
}

// Whether column i differs from column first in a row that reaches it.
bool differs(const QStringList &row, qsizetype i, qsizetype first) { return i < row.size() && row[i] != row.value(first); }

} // namespace

AgencyHeader readAgencyHeader(std::string_view preamble, TextEncoding encoding)
{
    AgencyHeader h;
    const Rows rows = findRows(preamble);
    TextLines lines(preamble);
    for (Line line; lines.next(line.text);) {
        line.number = lines.number();
        if (rows.has(line.number))
            continue;
        if (isBlank(line.text)) {
            ++h.blank;
            continue;
        }
        if (h.unread++ == 0)
            h.firstUnread = line.number;
        h.lastUnread = line.number;
    }
    if (rows.elements.number == 0)
        return h;
    // Counted before any row is taken apart.
    h.recognised = true;
    h.elementLine = rows.elements.number;
    for (const Line &row : {rows.prefectures, rows.stations, rows.elements, rows.subRows[0], rows.subRows[1]}) {
        const std::int64_t columns = static_cast<std::int64_t>(std::count(row.text.begin(), row.text.end(), ',')) + 1;
        if (row.number != 0 && columns > kMaxHeaderColumns) {
            h.tooWideLine = row.number;
            h.tooWideColumns = columns;
            return h;
        }
    }

    const QStringList elements = fieldsOf(rows.elements, encoding);
    const QStringList stations = fieldsOf(rows.stations, encoding);
    const QStringList prefectures = fieldsOf(rows.prefectures, encoding);
    // The element row opened with the date column(s): one, or three.
    const qsizetype first = elements.value(0) == QStringLiteral("年月日") ? 1 : 3;
    h.element = withoutUnit(elements.value(first));
    h.station = stations.value(first);

    // The flag labels, where a sub-row names them.
    QStringList labels;
    for (const Line &sub : rows.subRows) {
        if (QStringList row = fieldsOf(sub, encoding); namesFlags(row)) {
            labels = std::move(row);
            break;
        }
    }
    // The first station's first element: the columns that name both. Where
    // the labels name the flags, a column without one is the next value:
    // two stations of one name (no prefecture row) have their own flags.
    qsizetype end = first + 1;
    while (end < elements.size() && elements[end] == elements[first] && !differs(stations, end, first)
           && !differs(prefectures, end, first) && (labels.isEmpty() || isFlagLabel(labels.value(end))))
        ++end;
    h.layout.fields = static_cast<int>(end - first);
    // Flags are read only where the labels say which column holds them.
    for (int i = 1; i < h.layout.fields; ++i) {
        if (labels.value(first + i) == QStringLiteral("品質情報"))
            h.layout.quality = i;
    }
    QSet<QString> seen;
    for (qsizetype i = first; i < stations.size(); ++i) {
        if (!stations[i].isEmpty())
            seen.insert(prefectures.value(i) + QLatin1Char('\n') + stations[i]);
    }
    h.stations = static_cast<int>(seen.size());
    return h;
}
