/*
 * Builds the Japanese texts the import shows, from an ImportSummary or from a line it could not
 * read. importEndMessage starts with the count. It adds the period from importPeriodText and the
 * list from leftOutText, then one line each for unread lines, days out of order and the station,
 * each only when its count or name is set.
 */
#include "data/ImportMessages.h"

#include <QStringList>

QString leftOutText(const ImportSummary &s)
{
    QStringList parts;
    // A category whose count is zero is left out, so a file with nothing left out gives an empty
    // string; a missing count of 3 gives "欠測 3件".
    const auto add = [&parts](std::int32_t n, const char16_t *what, const char16_t *unit) {
        if (n > 0)
            parts << QStringLiteral("%1 %2%3").arg(QString::fromUtf16(what)).arg(n).arg(QString::fromUtf16(unit));
    };
    add(s.missing, u"欠測", u"件");
    add(s.notObserved, u"観測なし", u"件");
    add(s.doubtful, u"疑問値", u"件");
    add(s.tooLittleData, u"資料不足値", u"件");
    add(s.blank, u"空行", u"行");
    return parts.join(QStringLiteral("・"));
}

QString importLineError(const QString &displayName, std::int64_t lineNo, std::string_view line, const QString &why,
                        TextEncoding encoding)
{
    // The line is quoted through quoteLine, so it is cut at 60 characters and its control
    // characters show as '?'.
    return QStringLiteral("ﾌｧｲﾙ「%1」の %2 行目を読み込めません: %3｡\n「%4」")
        .arg(displayName, QString::number(lineNo), why, quoteLine(line, encoding));
}

QString importPeriodText(const ImportSummary &summary)
{
    const auto date = [](const QDate &d) { return QStringLiteral("%1/%2/%3").arg(d.year()).arg(d.month()).arg(d.day()); };
    // The day count includes both ends: 2022/1/1 to 2022/1/3 gives 2 + 1 = 3.
    return QStringLiteral("%1～%2(%3日)")
        .arg(date(summary.earliest), date(summary.latest))
        .arg(summary.earliest.daysTo(summary.latest) + 1);
}

QString importEndMessage(const ImportSummary &summary)
{
    QString text = QStringLiteral("%1件  読込を終了しました").arg(summary.count);
    if (summary.earliest.isValid())
        text += QStringLiteral("\n期間: ") + importPeriodText(summary);
    const QString leftOut = leftOutText(summary);
    if (!leftOut.isEmpty())
        text += QLatin1Char('\n') + leftOut + QStringLiteral("は除外しました｡");
    // A single unread line is named by its number; several are given by their count and the range
    // from the first to the last.
    if (summary.unread == 1) {
        text += QStringLiteral("\n見出しでも日付の行でもない %1 行目は読み飛ばしました｡").arg(summary.firstUnread);
    } else if (summary.unread > 1) {
        text += QStringLiteral("\n見出しでも日付の行でもない %1 行(%2～%3 行目)は読み飛ばしました｡")
                    .arg(summary.unread)
                    .arg(summary.firstUnread)
                    .arg(summary.lastUnread);
    }
    if (summary.outOfOrder > 0) {
        text += QStringLiteral("\n%1 行目で日付が前の行より前に戻っています｡ﾌｧｲﾙの順のまま読み込みました｡")
                    .arg(summary.outOfOrder);
    }
    if (!summary.station.isEmpty())
        text += QStringLiteral("\n%1 地点のうち､最初の「%2」を読み込みました｡").arg(summary.stations).arg(summary.station);
    return text;
}
