#include "forecast/TrainingCheck.h"
#include "forecast/Encoding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace {

constexpr double kTenthsPerDegree = 10;

struct MonthSum {
    double sum = 0;
    double count = 0;
};

double rootMean(double sumOfSquares, double count) { return std::sqrt(sumOfSquares / count); }

} // namespace

TrainingCheck checkTraining(TVelFann &net, std::span<const ObservationRow> rows)
{
    TrainingCheck check;
    if (rows.empty())
        return check;

    // The network's answer for each row. Its output lies between 0 and 1,
    // so every decoded value is finite.
    std::map<double, MonthSum> months;
    double networkSquares = 0;
    std::array<float, 1> outputs{};
    for (const ObservationRow &r : rows) {
        const double t = r.tavoh / kTenthsPerDegree;
        net.Run(EncodeDateInputs(r.dy, r.dm, r.dd), outputs);
        const double e = DecodeTemperature(outputs[0]) - t;
        networkSquares += e * e;
        MonthSum &m = months[r.dm];
        m.sum += t;
        m.count += 1;
    }
    // Deviations from the month's mean, summed in a second pass: the
    // one-pass formula can cancel to a small negative number.
    double normalsSquares = 0;
    for (const ObservationRow &r : rows) {
        const MonthSum &m = months[r.dm];
        const double e = r.tavoh / kTenthsPerDegree - m.sum / m.count;
        normalsSquares += e * e;
    }

    const double n = static_cast<double>(rows.size());
    check.rows = rows.size();
    check.networkRmse = rootMean(networkSquares, n);
    check.normalsRmse = rootMean(normalsSquares, n);
    check.warns = check.networkRmse > std::max(kWarnRatio * check.normalsRmse, kWarnFloorDegrees);
    return check;
}

QString degreesText(double degrees, int decimals)
{
    return std::isfinite(degrees) ? QString::number(degrees, 'f', decimals) : QStringLiteral("-");
}

QString trainingWarning(const TrainingCheck &check)
{
    return QStringLiteral("この予想は信頼できません｡\n"
                          "学習したﾃﾞｰﾀでの誤差(RMSE)は､ﾈｯﾄﾜｰｸが %1℃ で､月ごとの平均気温で予想した場合の %2℃ より大きくなっています｡\n"
                          "%3年分以上のﾃﾞｰﾀをﾀﾞｳﾝﾛｰﾄﾞして読み込むか､もう一度学習してください｡")
        .arg(degreesText(check.networkRmse), degreesText(check.normalsRmse))
        .arg(kAdvisedYears);
}
