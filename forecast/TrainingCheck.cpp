/*
 * Judges whether a trained network can be trusted, and words the verdict. checkTraining runs the
 * network on every row to get its error and counts the records it cannot output. It builds the
 * rows' DailyNormals and, when a forecast date is given, the forecast days. judgeForecast compares
 * those days with the normals, month by month. The flags tooShort, far and apart follow from these
 * figures and decide warns. trainingFigures and trainingWarning only read a finished
 * TrainingCheck.
 */
#include "forecast/TrainingCheck.h"
#include "common/Numbers.h"
#include "forecast/Encoding.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

// What the network's output can decode to.
constexpr double kLowestOutput = -20;
// A record outside this range cannot be matched by any output, so checkTraining counts it in
// outOfRange.
constexpr double kHighestOutput = 50;

struct Mean {
    double sum = 0;
    double count = 0;
    void add(double value)
    {
        sum += value;
        count += 1;
    }
    // Callers read value() only for months whose count is above zero.
    double value() const { return sum / count; }
};

double rootMean(double sumOfSquares, double count) { return std::sqrt(sumOfSquares / count); }

// Always slash-separated, whatever the locale, unlike datePattern.
QString dayText(QDate d) { return d.toString(QStringLiteral("yyyy/MM/dd")); }

QString monthList(const std::vector<int> &months)
{
    QStringList names;
    for (int m : months)
        names << QStringLiteral("%1月").arg(m);
    // Example: {1, 2} gives "1月､2月".
    return names.join(QStringLiteral("､"));
}

// Whole years between the forecast's first day and the records' span.
int yearsBetween(QDate from, const DailyNormals &normals)
{
    // Example: records from 1991 to 2020 and a forecast from 2055 give 35, which is over
    // kFarYears. Any year inside the span gives 0.
    if (from.year() > normals.last().year())
        return from.year() - normals.last().year();
    if (from.year() < normals.first().year())
        return normals.first().year() - from.year();
    return 0;
}

// The spread the forecast is measured with.
double yardstick(const DailyNormals &normals) { return std::max(normals.spread(), kSmallestSpreadDegrees); }

} // namespace

ForecastJudgement judgeForecast(const DailyNormals &normals, std::span<const ForecastDay> forecast)
{
    ForecastJudgement j;
    // Indexed by month 1..12; slot 0 stays unused.
    std::array<bool, 13> forecastMonth{};
    std::array<Mean, 13> forecastOfMonth{};
    std::array<Mean, 13> normalOfMonth{};
    double squares = 0;
    for (const ForecastDay &p : forecast) {
        const auto month = static_cast<std::size_t>(p.date.month());
        // A month counts as forecast even if none of its days has a normal, so it can still be
        // listed as missing.
        forecastMonth[month] = true;
        const std::optional<DailyNormals::Day> &day = p.normal;
        if (!day)
            continue;
        const double e = p.temperature - day->normal;
        squares += e * e;
        ++j.days;
        forecastOfMonth[month].add(p.temperature);
        normalOfMonth[month].add(day->normal);
    }
    for (int m = 1; m <= 12; ++m) {
        if (forecastMonth[static_cast<std::size_t>(m)] && !normals.coversMonth(m))
            j.missingMonths.push_back(m);
    }
    // With no day to compare, apartRmse and the farthest-month fields stay 0.
    if (j.days == 0)
        return j;
    j.apartRmse = rootMean(squares, static_cast<double>(j.days));
    // Starting below zero lets even a month whose means agree exactly be chosen. So farthestMonth
    // is set whenever days is above 0.
    double farthest = -1;
    for (std::size_t m = 1; m <= 12; ++m) {
        if (forecastOfMonth[m].count == 0)
            continue;
        const double apart = std::abs(forecastOfMonth[m].value() - normalOfMonth[m].value());
        // Ties go to the first month.
        if (apart > farthest) {
            farthest = apart;
            j.farthestMonth = static_cast<int>(m);
            j.farthestForecast = forecastOfMonth[m].value();
            j.farthestNormal = normalOfMonth[m].value();
        }
    }
    return j;
}

TrainingCheck checkTraining(TVelFann &net, std::span<const ObservationRow> rows, QDate forecastFrom)
{
    TrainingCheck check;
    check.forecastFrom = forecastFrom;
    // Returns before DailyNormals is built, with every figure zero and warns false.
    if (rows.empty())
        return check;

    // The network's answer for each row. Its output lies between 0 and 1,
    // so every decoded value is finite.
    double networkSquares = 0;
    std::array<float, 1> outputs{};
    for (const ObservationRow &r : rows) {
        net.Run(EncodeDateInputs(r.dy, r.dm, r.dd), outputs);
        const double t = DegreesFromTenths(r.tavoh);
        const double e = DecodeTemperature(outputs[0]) - t;
        networkSquares += e * e;
        if (t < kLowestOutput || t > kHighestOutput)
            ++check.outOfRange;
    }
    check.rows = rows.size();
    check.networkRmse = rootMean(networkSquares, static_cast<double>(rows.size()));
    check.normals = DailyNormals(rows);
    // Counts the span inclusively. Records from 1 January to 31 December of one year span 365
    // days, well under 1000.
    check.tooShort = check.normals.first().daysTo(check.normals.last()) + 1 < kShortestSpanDays;
    // Without a forecast date, the check stops here, and warns stays false even for records that
    // are too short.
    if (!forecastFrom.isValid())
        return check;

    check.days = forecastDays(net, forecastFrom, check.normals);
    check.forecast = judgeForecast(check.normals, check.days);
    check.yearsAway = yearsBetween(forecastFrom, check.normals);
    check.far = check.yearsAway > kFarYears;
    // Example: a spread of 2.0 sets the limit at 3.2 degrees. A spread of 1.0 is raised to 1.5, so
    // the limit becomes 2.4.
    check.apart = check.forecast.days > 0 && check.forecast.apartRmse > kApartRatio * yardstick(check.normals);
    check.warns = check.tooShort || check.far || check.apart || !check.forecast.missingMonths.empty();
    return check;
}

QString degreesText(double degrees, int decimals)
{
    // NaN and infinite figures print as "-".
    return std::isfinite(degrees) ? fixedNumber(degrees, decimals) : QStringLiteral("-");
}

QStringList trainingFigures(const TrainingCheck &check)
{
    const DailyNormals &n = check.normals;
    const ForecastJudgement &f = check.forecast;
    QStringList lines;
    if (check.rows == 0)
        return lines;
    lines << QStringLiteral("記録: %1～%2 の %3件(平年値からのばらつき %4℃)")
                 .arg(dayText(n.first()), dayText(n.last()), groupedNumber(qint64(check.rows)), degreesText(n.spread(), 2));
    lines << QStringLiteral("学習したﾃﾞｰﾀでの誤差: %1℃").arg(degreesText(check.networkRmse, 2));
    if (check.forecastFrom.isValid()) {
        // arg with two strings fills %1 and %2. Each later single arg fills the lowest placeholder
        // left, %3 then %4.
        lines << QStringLiteral("%1からの予想と平年値の差: %2℃(%3日)､記録のない月: %4")
                     .arg(dayText(check.forecastFrom), degreesText(f.apartRmse, 2))
                     .arg(f.days)
                     .arg(f.missingMonths.empty() ? QStringLiteral("なし") : monthList(f.missingMonths));
    }
    return lines;
}

QString trainingWarning(const TrainingCheck &check)
{
    const ForecastJudgement &f = check.forecast;
    const DailyNormals &n = check.normals;
    const bool missing = !f.missingMonths.empty();
    QStringList lines{QStringLiteral("この予想は信頼できません｡")};
    if (check.tooShort) {
        lines << QStringLiteral("ﾃﾞｰﾀは %1～%2 の %3日分です｡3年分に満たないﾃﾞｰﾀでは､ﾈｯﾄﾜｰｸは季節の変化をうまく学習できません｡")
                     .arg(dayText(n.first()), dayText(n.last()), groupedNumber(n.first().daysTo(n.last()) + 1));
    }
    if (missing)
        lines << QStringLiteral("ﾃﾞｰﾀには %1 の記録がなく､その月の予想には根拠がありません｡").arg(monthList(f.missingMonths));
    if (check.far) {
        lines << QStringLiteral("ﾃﾞｰﾀは %1年～%2年 のもので､予測する %3年 から %4年 離れています｡")
                     .arg(n.first().year())
                     .arg(n.last().year())
                     .arg(check.forecastFrom.year())
                     .arg(check.yearsAway);
    }
    // The comparison line appears whenever some forecast day had a normal. Only when the forecast
    // is apart does it name the farthest month.
    if (f.days > 0) {
        QString line = QStringLiteral("予想と平年値の差 %1℃(記録の日ごとのばらつき %2℃)")
                           .arg(degreesText(f.apartRmse), degreesText(n.spread()));
        if (check.apart) {
            line += QStringLiteral("で､予想が平年値から大きく離れています｡最も離れている %1月は､予想の平均が %2℃ で､平年値は %3℃ です｡")
                        .arg(f.farthestMonth)
                        .arg(degreesText(f.farthestForecast), degreesText(f.farthestNormal));
        } else {
            line += QStringLiteral("｡");
        }
        lines << line;
    }
    // Exactly one advice line ends the message, chosen in this order: records the network cannot
    // output, missing months, far years, short records, otherwise retraining.
    if (check.outOfRange > 0) {
        lines << QStringLiteral("記録の %1件が､ﾈｯﾄﾜｰｸが出力できる -20～50℃ の範囲の外にあります｡この地点の気温はﾈｯﾄﾜｰｸで表せないため､ﾃﾞｰﾀを増やしても予想は良くなりません｡")
                     .arg(groupedNumber(qint64(check.outOfRange)));
    } else if (missing) {
        lines << QStringLiteral("%1 の記録も含む､1年を通したﾃﾞｰﾀをﾀﾞｳﾝﾛｰﾄﾞして読み込んでください｡").arg(monthList(f.missingMonths));
    } else if (check.far) {
        lines << QStringLiteral("予測する年に近い最近の%1年分以上のﾃﾞｰﾀをﾀﾞｳﾝﾛｰﾄﾞして読み込んでください｡").arg(kAdvisedYears);
    } else if (check.tooShort) {
        lines << QStringLiteral("最近の%1年分以上のﾃﾞｰﾀをﾀﾞｳﾝﾛｰﾄﾞして読み込んでください｡").arg(kAdvisedYears);
    } else {
        lines << QStringLiteral("もう一度学習してください｡変わらないときは､最近の%1年分以上のﾃﾞｰﾀをﾀﾞｳﾝﾛｰﾄﾞして読み込んでください｡")
                     .arg(kAdvisedYears);
    }
    return lines.join(QLatin1Char('\n'));
}
