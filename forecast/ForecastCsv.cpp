/*
 * Builds the whole CSV as a QString, then prepends the UTF-8 byte-order mark bytes to its UTF-8
 * encoding. Each data line has five fields: the date, the forecast and the three values from the
 * normal.
 */
#include "forecast/ForecastCsv.h"
#include "common/Numbers.h"

#include <QDir>

#include <optional>

namespace {

const QString kDateFormat = QStringLiteral("yyyy/MM/dd");
const QString kLineEnd = QStringLiteral("\r\n");

QString field(const QString &text)
{
    // Text with none of these characters is written as it is. Otherwise it is wrapped in quotes
    // with inner quotes doubled, so a"b is written as "a""b".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString csvDegrees(double degrees) { return fixedNumber(degrees, 1); }

} // namespace

QByteArray forecastCsv(std::span<const ForecastDay> forecast, const QString &source, QDate trainedOn)
{
    QString text;
    // A rough guess of 64 characters for each day plus the two header lines, to avoid regrowing
    // the string.
    text.reserve(64 * static_cast<qsizetype>(forecast.size() + 2));
    // Only the source path goes through field(), because a path may hold a comma. The date format
    // cannot produce one.
    text += QStringLiteral("元データ,") + field(QDir::toNativeSeparators(source)) + QStringLiteral(",学習日,")
        + trainedOn.toString(kDateFormat) + kLineEnd;
    text += kForecastCsvColumns + kLineEnd;
    for (const ForecastDay &p : forecast) {
        text += p.date.toString(kDateFormat) + QLatin1Char(',') + csvDegrees(p.temperature);
        if (const std::optional<DailyNormals::Day> &day = p.normal) {
            for (double v : {day->normal, day->low, day->high})
                text += QLatin1Char(',') + csvDegrees(v);
        } else {
            // Three empty fields keep the column count the same on days without a normal.
            text += QStringLiteral(",,,");
        }
        text += kLineEnd;
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}
