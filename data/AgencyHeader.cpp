#include "data/AgencyHeader.h"

#include <QSet>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <array>

namespace {

bool isAscii(std::string_view s)
{
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// The few header words the program needs, for a Qt without a Shift-JIS
// converter (it comes from ICU, which not every build has).
struct Word {
    std::string_view sjis;
    const char16_t *text;
};
constexpr std::array kWords{
    Word{"\x94\x4e\x8c\x8e\x93\xfa", u"年月日"},
    Word{"\x8d\xc5\x8d\x82\x8b\x43\x89\xb7", u"最高気温"},
    Word{"\x8d\xc5\x92\xe1\x8b\x43\x89\xb7", u"最低気温"},
    Word{"\x95\xbd\x8b\xcf\x8b\x43\x89\xb7", u"平均気温"},
    Word{"\x8b\x43\x89\xb7", u"気温"},
    Word{"\x94\x4e", u"年"},
    Word{"\x8c\x8e", u"月"},
    Word{"\x93\xfa", u"日"},
    Word{"\x81\x8e", u"℃"},
};

QString decodeWithTable(std::string_view line)
{
    QString out;
    std::size_t i = 0;
    while (i < line.size()) {
        bool matched = false;
        for (const Word &w : kWords) {
            if (line.substr(i, w.sjis.size()) == w.sjis) {
                out += QString::fromUtf16(w.text);
                i += w.sjis.size();
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        const auto c = static_cast<unsigned char>(line[i]);
        if (c < 0x80) {
            out += QLatin1Char(static_cast<char>(c));
            ++i;
        } else {
            // An unknown double-byte character (lead bytes 0x81-0x9f, 0xe0-0xfc).
            out += QChar(0xfffd);
            i += (c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc) ? 2 : 1;
        }
    }
    return out;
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

} // namespace

QString decodeHeaderLine(std::string_view line)
{
    const QByteArrayView bytes(line.data(), static_cast<qsizetype>(line.size()));
    if (isAscii(line))
        return QString::fromLatin1(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // The agency writes Windows' variant of Shift-JIS; plain Shift-JIS
    // differs only in a few marks.
    for (const char *name : {"windows-31j", "Shift_JIS"}) {
        QStringDecoder sjis(name);
        if (sjis.isValid())
            return sjis.decode(bytes);
    }
    return decodeWithTable(line);
}

AgencyHeader readAgencyHeader(std::string_view stationLine, std::string_view elementLine)
{
    AgencyHeader h;
    const QStringList elements = decodeHeaderLine(elementLine).split(QLatin1Char(','));
    qsizetype first = 0; // the first value column
    if (elements.value(0) == QStringLiteral("年月日"))
        first = 1;
    else if (elements.value(0) == QStringLiteral("年") && elements.value(1) == QStringLiteral("月") &&
             elements.value(2) == QStringLiteral("日"))
        first = 3;
    if (first == 0 || elements.size() <= first)
        return h;

    const QStringList stations = decodeHeaderLine(stationLine).split(QLatin1Char(','));
    h.recognised = true;
    h.element = withoutUnit(elements[first]);
    h.station = stations.value(first).trimmed();
    QSet<QString> seen;
    for (qsizetype i = first; i < stations.size(); ++i) {
        const QString name = stations[i].trimmed();
        if (!name.isEmpty())
            seen.insert(name);
    }
    h.stations = static_cast<int>(seen.size());
    return h;
}
