#include "forecast/TrainingCheck.h"
#include "forecast/Encoding.h"
#include "forecast/Training.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace {

struct MonthSum {
    double sum = 0;
    double count = 0;
    double mean() const { return sum / count; }
};

// The records of each calendar month, by the month as stored.
using Normals = std::map<double, MonthSum>;

Normals monthlyNormals(std::span<const ObservationRow> rows)
{
    Normals months;
    for (const ObservationRow &r : rows) {
        MonthSum &m = months[r.dm];
        m.sum += DegreesFromTenths(r.tavoh);
        m.count += 1;
    }
    return months;
}

double rootMean(double sumOfSquares, double count) { return std::sqrt(sumOfSquares / count); }

} // namespace

std::vector<int> monthsWithoutRecords(std::span<const ObservationRow> rows, std::span<const ForecastPoint> forecast)
{
    const Normals normals = monthlyNormals(rows);
    std::array<bool, 13> forecastMonth{};
    for (const ForecastPoint &p : forecast)
        forecastMonth[static_cast<std::size_t>(p.date.month())] = true;
    std::vector<int> missing;
    for (int m = 1; m <= 12; ++m) {
        if (forecastMonth[static_cast<std::size_t>(m)] && !normals.contains(m))
            missing.push_back(m);
    }
    return missing;
}

ForecastJudgement judgeForecast(std::span<const ObservationRow> rows, std::span<const ForecastPoint> forecast)
{
    ForecastJudgement j;
    j.missingMonths = monthsWithoutRecords(rows, forecast);
    const Normals normals = monthlyNormals(rows);
    std::array<MonthSum, 13> forecastOfMonth{};
    double squares = 0;
    for (const ForecastPoint &p : forecast) {
        const auto normal = normals.find(p.date.month());
        if (normal == normals.end())
            continue;
        const double e = p.temperature - normal->second.mean();
        squares += e * e;
        ++j.days;
        MonthSum &f = forecastOfMonth[static_cast<std::size_t>(p.date.month())];
        f.sum += p.temperature;
        f.count += 1;
    }
    if (j.days == 0)
        return j;
    j.apartRmse = rootMean(squares, static_cast<double>(j.days));
    double farthest = -1;
    for (int m = 1; m <= 12; ++m) {
        const MonthSum &f = forecastOfMonth[static_cast<std::size_t>(m)];
        if (f.count == 0)
            continue;
        const double normal = normals.at(m).mean();
        if (std::abs(f.mean() - normal) > farthest) {
            farthest = std::abs(f.mean() - normal);
            j.farthestMonth = m;
            j.farthestForecast = f.mean();
            j.farthestNormal = normal;
        }
    }
    j.apart = j.apartRmse > kApartDegrees;
    return j;
}

TrainingCheck checkTraining(TVelFann &net, std::span<const ObservationRow> rows, QDate forecastFrom)
{
    TrainingCheck check;
    check.forecastFrom = forecastFrom;
    if (rows.empty())
        return check;

    // The network's answer for each row. Its output lies between 0 and 1,
    // so every decoded value is finite.
    double networkSquares = 0;
    std::array<float, 1> outputs{};
    for (const ObservationRow &r : rows) {
        net.Run(EncodeDateInputs(r.dy, r.dm, r.dd), outputs);
        const double e = DecodeTemperature(outputs[0]) - DegreesFromTenths(r.tavoh);
        networkSquares += e * e;
    }
    // Deviations from the month's mean, summed in a second pass: the
    // one-pass formula can cancel to a small negative number.
    const Normals months = monthlyNormals(rows);
    double normalsSquares = 0;
    for (const ObservationRow &r : rows) {
        const double e = DegreesFromTenths(r.tavoh) - months.at(r.dm).mean();
        normalsSquares += e * e;
    }

    const double n = static_cast<double>(rows.size());
    check.rows = rows.size();
    check.networkRmse = rootMean(networkSquares, n);
    check.normalsRmse = rootMean(normalsSquares, n);
    check.fitWarns = check.networkRmse > std::max(kWarnRatio * check.normalsRmse, kWarnFloorDegrees);
    if (forecastFrom.isValid()) {
        const std::vector<ForecastPoint> forecast = forecastYear(net, forecastFrom);
        check.forecast = judgeForecast(rows, forecast);
    }
    check.warns = check.fitWarns || !check.forecast.missingMonths.empty() || check.forecast.apart;
    return check;
}

QString degreesText(double degrees, int decimals)
{
    return std::isfinite(degrees) ? QString::number(degrees, 'f', decimals) : QStringLiteral("-");
}

QString trainingWarning(const TrainingCheck &check)
{
    const ForecastJudgement &f = check.forecast;
    const bool missing = !f.missingMonths.empty();
    QStringList lines{QStringLiteral("この予想は信頼できません｡")};
    if (check.fitWarns || (!missing && !f.apart)) {
        lines << QStringLiteral("学習したﾃﾞｰﾀでの誤差(RMSE)は､ﾈｯﾄﾜｰｸが %1℃ で､月ごとの平均気温で予測した場合の %2℃ より大きくなっています｡")
                     .arg(degreesText(check.networkRmse), degreesText(check.normalsRmse));
    }
    if (missing) {
        QStringList months;
        for (int m : f.missingMonths)
            months << QStringLiteral("%1月").arg(m);
        lines << QStringLiteral("ﾃﾞｰﾀには %1 の記録がなく､その月の予想には根拠がありません｡").arg(months.join(QStringLiteral("､")));
    }
    if (f.apart) {
        lines << QStringLiteral("予想が記録の月ごとの平均気温から離れています(差のRMSE %1℃)｡最も離れている %2月は､予想の平均が %3℃ で､記録の平均は %4℃ です｡")
                     .arg(degreesText(f.apartRmse))
                     .arg(f.farthestMonth)
                     .arg(degreesText(f.farthestForecast), degreesText(f.farthestNormal));
    }
    if (missing)
        lines << QStringLiteral("1年を通した最近の%1年分以上のﾃﾞｰﾀをﾀﾞｳﾝﾛｰﾄﾞして読み込んでください｡").arg(kAdvisedYears);
    else if (f.apart)
        lines << QStringLiteral("予測する年に近い最近の%1年分以上のﾃﾞｰﾀをﾀﾞｳﾝﾛｰﾄﾞして読み込むか､もう一度学習してください｡").arg(kAdvisedYears);
    else
        lines << QStringLiteral("%1年分以上のﾃﾞｰﾀをﾀﾞｳﾝﾛｰﾄﾞして読み込むか､もう一度学習してください｡").arg(kAdvisedYears);
    return lines.join(QLatin1Char('\n'));
}
