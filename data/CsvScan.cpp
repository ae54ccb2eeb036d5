#include "data/CsvScan.h"
#include "data/AgencyHeader.h"
#include "data/ImportMessages.h"
#include "data/TextLines.h"
#include "data/WebPage.h"
#include "common/Numbers.h"
#include "common/TavoError.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// A line end of CR alone: the whole file then reads as a few long lines.
bool hasLoneCr(std::string_view data)
{
    for (auto at = data.find('\r'); at != std::string_view::npos; at = data.find('\r', at + 1)) {
        if (at + 1 == data.size() || data[at + 1] != '\n')
            return true;
    }
    return false;
}

// A file that read without a fault but gave no record: say why. firstDay
// is the number of the first line with a date, 0 when there is none;
// leftOut what was left out from there on.
TavoError noDataLines(const QString &displayName, std::int64_t lines, std::int64_t firstDay,
                      const ImportSummary &leftOut, std::string_view data)
{
    QString why;
    if (lines == 0)
        why = QStringLiteral("ﾌｧｲﾙが空です｡");
    else if (hasLoneCr(data))
        why = QStringLiteral("行末が CR だけです｡行は LF か CRLF で区切られている必要があります｡");
    else if (firstDay == 0)
        why = QStringLiteral("日付で始まる行がありません｡日ごとの行は「2024/7/1,29.4,8,1」か「2024,7,1,29.4,8,1」の形です｡");
    else
        why = QStringLiteral("%1 行目から後は%2だけです｡").arg(QString::number(firstDay), leftOutText(leftOut));
    return TavoError(QStringLiteral("ﾌｧｲﾙ「%1」にﾃﾞｰﾀの行が見つかりません(全 %2 行)｡\n%3")
                         .arg(displayName, QString::number(lines), why));
}

// A file of another kind picked or dropped by mistake, known by the bytes
// it starts with: what it is, in the user's words, or nothing.
QString otherKindOf(std::string_view data)
{
    struct Kind {
        std::string_view signature;
        const char16_t *name;
    };
    static const Kind kinds[] = {
        {std::string_view("\x89PNG\r\n\x1a\n", 8), u"画像(PNG)"},
        {"\xff\xd8\xff", u"画像(JPEG)"},
        {"GIF87a", u"画像(GIF)"},
        {"GIF89a", u"画像(GIF)"},
        {"%PDF-", u"PDF ﾌｧｲﾙ"},
        {std::string_view("PK\x03\x04", 4), u"Excel ﾌﾞｯｸ(.xlsx)か ZIP ﾌｧｲﾙ"},
        {std::string_view("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8), u"Excel 97-2003 ﾌﾞｯｸ(.xls)"},
    };
    for (const Kind &k : kinds) {
        if (data.starts_with(k.signature))
            return QString::fromUtf16(k.name);
    }
    return {};
}

void refuseOtherKinds(std::string_view data, const QString &displayName)
{
    const QString kind = otherKindOf(data);
    if (kind.isEmpty())
        return;
    throw TavoError(QStringLiteral("ﾌｧｲﾙ「%1」は%2で､気象庁の CSV ではありません｡\n"
                                   "気象庁のﾍﾟｰｼﾞからﾀﾞｳﾝﾛｰﾄﾞした CSV ﾌｧｲﾙを選んでください"
                                   "(Excel で開いて保存し直したときは､「CSV」形式で保存してください)｡")
                        .arg(displayName, kind));
}

void refuseWideText(std::string_view data, const QString &displayName)
{
    const WideText wide = wideTextOf(data);
    if (wide == WideText::None)
        return;
    throw TavoError(QStringLiteral("ﾌｧｲﾙ「%1」は %2 で保存されていて読み込めません｡\n"
                                   "気象庁からﾀﾞｳﾝﾛｰﾄﾞしたままのﾌｧｲﾙを使うか､"
                                   "文字ｺｰﾄﾞを Shift-JIS にして保存し直してください｡")
                        .arg(displayName, wide == WideText::Utf16 ? QStringLiteral("UTF-16") : QStringLiteral("UTF-32")));
}

void refuseWebPage(std::string_view text, TextEncoding encoding, const QString &displayName)
{
    if (!isWebPage(text))
        return;
    const QString words = pageWords(text, encoding);
    throw TavoError(QStringLiteral("ﾌｧｲﾙ「%1」は CSV ではなく Web ﾍﾟｰｼﾞ(HTML)です%2｡\n"
                                   "ﾃﾞｰﾀの代わりに返されたﾍﾟｰｼﾞです｡気象庁のﾍﾟｰｼﾞで地点・項目・期間を選び直して､"
                                   "ﾀﾞｳﾝﾛｰﾄﾞし直してください｡")
                        .arg(displayName, words.isEmpty() ? QString() : QStringLiteral(": 「%1」").arg(words)));
}

// The agency's header, when the file has one, must name the daily maximum
// as the element of the first value column (the one the records come from).
void checkHeader(const QString &displayName, const AgencyHeader &h, ImportSummary &s)
{
    if (!h.recognised)
        return;
    if (h.tooWideLine != 0) {
        throw TavoError(QStringLiteral("ﾌｧｲﾙ「%1」の %2 行目の見出しは %3 列もあり､気象庁のﾌｧｲﾙではありません"
                                       "(気象庁のﾌｧｲﾙの見出しは %4 列を超えません)｡")
                            .arg(displayName, QString::number(h.tooWideLine), groupedNumber(h.tooWideColumns),
                                 groupedNumber(kMaxHeaderColumns)));
    }
    if (h.element != QString::fromUtf16(kDailyMaximum)) {
        throw TavoError(QStringLiteral("ﾌｧｲﾙ「%1」は日最高気温のﾃﾞｰﾀではありません｡%2 行目の見出しでは､"
                                       "最初の値の列の項目が「%3」です｡\n"
                                       "気象庁のﾍﾟｰｼﾞで項目に「日最高気温」だけを選んでﾀﾞｳﾝﾛｰﾄﾞしてください｡")
                            .arg(displayName, QString::number(h.elementLine),
                                 h.element.isEmpty() ? QStringLiteral("(空欄)") : h.element));
    }
    if (h.stations > 1) {
        s.station = h.station;
        s.stations = h.stations;
    }
}

// The days seen so far: a bit for every date of the years between the
// first and the last year seen, so a century of days costs 5 KB.
class DaysSeen {
public:
    // Whether the day was seen before; marks it seen.
    bool seenBefore(const CsvLine &r)
    {
        if (FWords.empty()) {
            FFirstYear = FLastYear = r.y;
            FWords.resize(kWordsPerYear);
        } else if (r.y < FFirstYear) {
            FWords.insert(FWords.begin(), static_cast<std::size_t>(FFirstYear - r.y) * kWordsPerYear, 0);
            FFirstYear = r.y;
        } else if (r.y > FLastYear) {
            FWords.resize(FWords.size() + static_cast<std::size_t>(r.y - FLastYear) * kWordsPerYear, 0);
            FLastYear = r.y;
        }
        const std::size_t i = static_cast<std::size_t>(r.y - FFirstYear) * kWordsPerYear * 64
            + static_cast<std::size_t>(r.m - 1) * kMonthDays + static_cast<std::size_t>(r.d - 1);
        const std::uint64_t bit = std::uint64_t(1) << (i % 64);
        const bool seen = FWords[i / 64] & bit;
        FWords[i / 64] |= bit;
        return seen;
    }
    // The day's place in the calendar, for comparing dates.
    static std::size_t index(const CsvLine &r)
    {
        return (static_cast<std::size_t>(r.y - 1) * 12 + static_cast<std::size_t>(r.m - 1)) * kMonthDays
            + static_cast<std::size_t>(r.d - 1);
    }
    // The date at a place index() gave.
    static QDate date(std::size_t index)
    {
        return QDate(static_cast<int>(index / (12 * kMonthDays)) + 1, static_cast<int>(index / kMonthDays % 12) + 1,
                     static_cast<int>(index % kMonthDays) + 1);
    }

private:
    static constexpr std::size_t kMonthDays = 31;
    static constexpr std::size_t kWordsPerYear = (12 * kMonthDays + 63) / 64;
    std::vector<std::uint64_t> FWords;
    int FFirstYear = 0;
    int FLastYear = 0;
};

QString dateText(const CsvLine &r) { return QStringLiteral("%1/%2/%3").arg(r.y).arg(r.m).arg(r.d); }

// The line before `line` that holds the same day: the first of the two.
std::int64_t earlierLineOf(const CsvScan &scan, const CsvLine &day)
{
    TextLines lines(scan.days, scan.firstLine);
    for (std::string_view line; lines.next(line);) {
        const CsvLine r = parseCsvLine(line, scan.layout);
        if (r.kind != LineKind::Blank && r.y == day.y && r.m == day.m && r.d == day.d)
            return lines.number();
    }
    Q_ASSERT(false);
    return 0;
}

// The order and the period of the days, one day after the other: the
// dates compare by their place in the calendar, and become dates at the end.
struct DayOrder {
    std::optional<std::size_t> previous;
    std::optional<std::size_t> earliest;
    std::optional<std::size_t> latest;

    void place(const CsvLine &r, std::int64_t lineNo, ImportSummary &s)
    {
        const std::size_t day = DaysSeen::index(r);
        if (previous && day < *previous && s.outOfOrder == 0)
            s.outOfOrder = lineNo;
        previous = day;
        earliest = earliest ? std::min(*earliest, day) : day;
        latest = latest ? std::max(*latest, day) : day;
    }
    void finish(ImportSummary &s) const
    {
        if (earliest)
            s.earliest = DaysSeen::date(*earliest);
        if (latest)
            s.latest = DaysSeen::date(*latest);
    }
};

// Whether the file's last line, without its line end, stops in its value:
// where the value is the line's last field (a file of values only) nothing
// after it shows the cut, but the agency writes every value with one
// decimal, so "2024/12/31,2" is the start of "21.5", not 2.0 °C.
bool cutInItsValue(const CsvLine &r, std::string_view line, bool ended)
{
    if (ended || r.temperature.empty() || r.temperature.data() + r.temperature.size() != line.data() + line.size())
        return false;
    const std::size_t dot = r.temperature.find('.');
    return dot == std::string_view::npos || dot + 1 == r.temperature.size();
}

// A day left out, counted by why.
void countLeftOut(const CsvLine &r, ImportSummary &leftOut)
{
    if (r.kind == LineKind::Missing)
        ++leftOut.missing;
    else if (r.quality.front() == quality::kMissing)
        ++leftOut.missing;
    else if (r.quality.front() == quality::kNotObserved)
        ++leftOut.notObserved;
    else if (r.quality.front() == quality::kDoubtful)
        ++leftOut.doubtful;
    else
        ++leftOut.tooLittleData;
}

// Takes the days apart into the summary (what was left out into dayPart);
// raises at the first line that is no day or repeats one.
void scanDays(CsvScan &scan, const QString &displayName, ImportSummary &dayPart)
{
    ImportSummary &s = scan.summary;
    DaysSeen seen;
    DayOrder order;
    TextLines lines(scan.days, scan.firstLine);
    for (std::string_view line; lines.next(line);) {
        const std::int64_t lineNo = lines.number();
        const auto refuse = [&](const QString &why) {
            return TavoError(importLineError(displayName, lineNo, line, why, scan.encoding));
        };
        // Days ended by CR alone would read as one line whose ignored
        // fields swallow every later day: one record imported, the rest lost.
        if (line.find('\r') != std::string_view::npos)
            throw refuse(QStringLiteral("行の途中に CR があります｡行は LF か CRLF で区切られている必要があります"));

        const CsvLine r = parseCsvLine(line, scan.layout);
        if (r.kind == LineKind::Blank) {
            ++dayPart.blank;
            continue;
        }
        if (r.kind == LineKind::Bad)
            throw refuse(lineFaultText(r));
        // In a field the import does not read, too: the file is broken there.
        if (line.find('\0') != std::string_view::npos)
            throw refuse(QStringLiteral("行に NUL ﾊﾞｲﾄ(0x00)があります｡ﾌｧｲﾙが壊れています"));
        if (cutInItsValue(r, line, lines.ended())) {
            CsvLine cut;
            cut.kind = LineKind::Bad;
            cut.fault = LineFault::Cut;
            cut.fields = 1;
            throw refuse(lineFaultText(cut));
        }
        if (seen.seenBefore(r)) {
            throw TavoError(QStringLiteral("ﾌｧｲﾙ「%1」の %2 行目と %3 行目が同じ日付(%4)です｡"
                                           "2 つのﾀﾞｳﾝﾛｰﾄﾞをつないだか､手で編集したﾌｧｲﾙのようです｡"
                                           "1 日 1 行のﾌｧｲﾙを気象庁のﾍﾟｰｼﾞからﾀﾞｳﾝﾛｰﾄﾞし直してください｡")
                                .arg(displayName, QString::number(earlierLineOf(scan, r)), QString::number(lineNo),
                                     dateText(r)));
        }
        order.place(r, lineNo, s);
        if (r.kind != LineKind::Record) {
            countLeftOut(r, dayPart);
            continue;
        }
        if (s.count == std::numeric_limits<std::int32_t>::max())
            throw refuse(QStringLiteral("件数が多すぎます"));
        ++s.count;
        s.highest = s.highest ? std::max(*s.highest, r.tenths) : r.tenths;
        s.lowest = s.lowest ? std::min(*s.lowest, r.tenths) : r.tenths;
    }
    order.finish(s);
}

// Where the days begin: at the first line that starts with a date, whose
// number goes to scan.firstLine (0 without one); the text's end without one.
std::size_t findDays(std::string_view text, CsvScan &scan)
{
    std::size_t at = 0;
    TextLines lines(text);
    for (std::string_view line; lines.next(line);) {
        if (startsWithDate(line)) {
            scan.firstLine = lines.number();
            break;
        }
        at = text.size() - lines.rest().size();
    }
    return at;
}

// The agency's header before the days: the layout of a day's fields, and the
// lines it leaves blank or unread, into the scan; refused when it names
// another element than the daily maximum.
void readHeader(std::string_view header, const QString &displayName, CsvScan &scan)
{
    const AgencyHeader h = readAgencyHeader(header, scan.encoding);
    ImportSummary &s = scan.summary;
    checkHeader(displayName, h, s);
    scan.layout = h.layout;
    s.blank = static_cast<std::int32_t>(std::min<std::int64_t>(h.blank, std::numeric_limits<std::int32_t>::max()));
    s.unread = h.unread;
    s.firstUnread = h.firstUnread;
    s.lastUnread = h.lastUnread;
}

} // namespace

CsvScan scanCsv(std::string_view data, const QString &displayName)
{
    refuseOtherKinds(data, displayName);
    refuseWideText(data, displayName);
    // Some Windows tools still end a text file with Ctrl+Z (0x1A): the end
    // of the file, not a line.
    if (data.ends_with('\x1a'))
        data.remove_suffix(1);
    // A UTF-8 BOM stands before the first line; it counts as no text.
    const std::string_view text = data.starts_with("\xef\xbb\xbf") ? data.substr(3) : data;
    CsvScan scan;
    scan.encoding = textEncodingOf(text);
    refuseWebPage(text, scan.encoding, displayName);

    const std::size_t at = findDays(text, scan);
    readHeader(text.substr(0, at), displayName, scan);
    ImportSummary &s = scan.summary;

    ImportSummary dayPart; // what was left out from the first day on
    if (scan.firstLine != 0) {
        scan.days = text.substr(at);
        scanDays(scan, displayName, dayPart);
    }
    s.missing = dayPart.missing;
    s.notObserved = dayPart.notObserved;
    s.doubtful = dayPart.doubtful;
    s.tooLittleData = dayPart.tooLittleData;
    s.blank = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t(s.blank) + dayPart.blank,
                                                              std::numeric_limits<std::int32_t>::max()));
    if (s.count == 0) {
        const std::int64_t lines = std::count(text.begin(), text.end(), '\n') + (!text.empty() && !text.ends_with('\n'));
        throw noDataLines(displayName, lines, scan.firstLine, dayPart, data);
    }
    return scan;
}
