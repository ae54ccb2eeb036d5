#pragma once

#include "data/Dm.h"

#include <QDate>

#include <array>
#include <cstddef>
#include <optional>
#include <span>

// What the records say about a calendar day: their normal daily maximum and
// the range most of them fall in. The normal is a smooth seasonal curve
// fitted to the records by least squares (a mean and the first three
// harmonics of the day of the year, plus a straight-line trend over records
// long enough to show one), so a day's normal does not jump at a month's end
// as a monthly mean does, and a warming the records show is part of it
// rather than an error. The range is the normal plus the 10th to 90th
// percentile of the records' departures from it within a week either side of
// the calendar day. Days farther than a week from any record have neither.
class DailyNormals {
public:
    struct Day {
        double normal; // degrees Celsius
        double low;    // the 10th percentile, degrees Celsius
        double high;   // the 90th percentile, degrees Celsius
    };

    // Records no longer than this many years have no trend: one warm or
    // cold year would pass for one.
    static constexpr double kTrendYears = 5;
    // The window of the range: this many calendar days either side.
    static constexpr int kRangeDays = 7;
    static constexpr double kLowPercentile = 0.10;
    static constexpr double kHighPercentile = 0.90;

    DailyNormals() = default; // no records: no day has a normal
    explicit DailyNormals(std::span<const ObservationRow> rows);

    // The day's normal and range, or none for a day without records near it.
    // Beyond the records' first and last day the trend stays at its value
    // there: the curve is not extrapolated.
    std::optional<Day> at(QDate date) const;

    std::size_t records() const { return FRecords; }
    // The root mean square of the records' departures from the curve: how
    // far a day's weather typically lies from its normal. Degrees Celsius.
    double spread() const { return FSpread; }
    QDate first() const { return FFirst; }
    QDate last() const { return FLast; }
    // Whether the records hold a day of the month (1-12).
    bool coversMonth(int month) const { return FMonths.at(static_cast<std::size_t>(month)); }

private:
    static constexpr std::size_t kHarmonics = 3;
    static constexpr std::size_t kTerms = 2 + 2 * kHarmonics; // mean, trend, cosine and sine of each harmonic
    static constexpr std::size_t kCalendarDays = 366;

    using Terms = std::array<double, kTerms>;

    Terms terms(double time, double cosine, double sine) const;
    double curve(double time, double cosine, double sine) const;
    void fitCurve(std::span<const ObservationRow> rows);
    void fitRange(std::span<const ObservationRow> rows);

    std::size_t FRecords = 0;
    QDate FFirst;
    QDate FLast;
    bool FTrend = false;
    double FTimeMean = 0; // years, of the records' days
    std::array<double, kTerms> FCoef{};
    double FSpread = 0;
    std::array<bool, 13> FMonths{};
    // Per calendar day (29 February included), the percentiles of the
    // departures near it; NaN where no record lies within the window.
    std::array<float, kCalendarDays> FLow{};
    std::array<float, kCalendarDays> FHigh{};
};

// The calendar day of a date, 0-365, counted as in a leap year.
int calendarDayIndex(QDate date);
