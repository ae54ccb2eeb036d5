/*
 * Scales a day's date and its stored maximum into the network's floats and back. For 2024-08-15
 * the inputs are 0.24, 7/11 ≈ 0.636 and 14/30 ≈ 0.467. A maximum of 98 tenths gives (9.8 + 20) /
 * 70 ≈ 0.426, and decoding 0.426 gives back about 9.8.
 */
#include "forecast/Encoding.h"

namespace {
constexpr double kBaseYear = 2000;
constexpr double kYearSpan = 100;
constexpr double kMonthSpan = 11;
constexpr double kDaySpan = 30;
constexpr double kTenthsPerDegree = 10;
constexpr double kLowestDegrees = -20;
constexpr double kDegreeSpan = 70;
} // namespace

DateInputs EncodeDateInputs(double year, double month, double day)
{
    double df = (year - kBaseYear) / kYearSpan;
    const float y = static_cast<float>(df);
    df = (month - 1) / kMonthSpan;
    const float m = static_cast<float>(df);
    df = (day - 1) / kDaySpan;
    const float d = static_cast<float>(df);
    return {y, m, d};
}

double DegreesFromTenths(double tenths) { return tenths / kTenthsPerDegree; }

float EncodeTemperature(double tenths)
{
    const double df = DegreesFromTenths(tenths);
    return static_cast<float>((df - kLowestDegrees) / kDegreeSpan);
}

double DecodeTemperature(float output)
{
    // The exact inverse of EncodeTemperature, apart from float rounding.
    return static_cast<double>(output) * kDegreeSpan + kLowestDegrees;
}
