#pragma once

#include "data/Dm.h"
#include "forecast/Forecast.h"
#include "forecast/Normals.h"
#include "net/VelFann.h"

#include <QDate>
#include <QString>

#include <cstddef>
#include <span>
#include <vector>

// The forecast the user is about to see against what the records say about
// the same calendar days. Pure figures; TrainingCheck decides.
struct ForecastJudgement {
    std::vector<int> missingMonths; // 1-12, months of the forecast without a single record
    std::size_t days = 0;           // forecast days that have a normal
    double apartRmse = 0;           // degrees Celsius, forecast vs the normal, over those days
    int farthestMonth = 0;          // the month whose mean forecast lies farthest from its mean normal; 0 if none
    double farthestForecast = 0;    // degrees Celsius, mean forecast of that month
    double farthestNormal = 0;      // degrees Celsius, mean normal of that month
};

// Whether a trained network's forecast can be trusted, judged by what the
// records themselves say. The forecast of a good network lies closer to the
// records' normals than their own weather does, however long the records
// and whatever that year's weather turns out to be; a broken one (too few
// years, part of the year, years far from the forecast, a network that
// learned nothing) lies far from them or has nothing to be judged by.
struct TrainingCheck {
    std::size_t rows = 0;    // records the network learned
    double networkRmse = 0;  // degrees Celsius, its decoded outputs vs those records
    DailyNormals normals;    // of those records
    QDate forecastFrom;      // the first day of the forecast judged; invalid: none judged
    std::vector<ForecastDay> days; // that forecast, with its normals
    ForecastJudgement forecast;
    std::size_t outOfRange = 0; // records the network cannot output (outside -20...50 °C)
    bool tooShort = false;   // the records span less than kShortestSpanDays
    int yearsAway = 0;       // years between the forecast's first day and the nearest record
    bool far = false;        // yearsAway above kFarYears
    bool apart = false;      // the forecast lies more than kApartRatio x the spread from the normals
    bool warns = false;      // any of the above, or months of the forecast without records
};

// Records spanning less than this (first to last day) warn: a network
// trained on one or two years misses the next by 1.5 to 4 times what their
// normals miss, from three years on it rarely does (scripts/evaluate-forecast,
// docs/forecast-quality.md).
inline constexpr int kShortestSpanDays = 1000;
// A forecast more than this many years (a normal period) before or after the
// records warns: the network's year input is then extrapolated far, and the
// climate has moved.
inline constexpr int kFarYears = 30;
// The forecast may lie this many times the records' spread from their
// normals (RMSE over the forecast days) before it is called apart. A good
// forecast lies well inside the weather's own scatter, whatever the length
// of the records; one this far outside it misses by about twice what the
// normals miss (docs/forecast-quality.md).
inline constexpr double kApartRatio = 1.6;
// The spread never counts as less than this: a record with almost no
// weather (a made-up curve) would otherwise make every tenth of a degree a
// fault.
inline constexpr double kSmallestSpreadDegrees = 1.5;
// Years of data the warning advises.
inline constexpr int kAdvisedYears = 10;

// One Run per row, in row order, then the forecast for kForecastDays days
// from forecastFrom (none when invalid), judged against the rows; the
// network, its weights and the rows are left as they are. No rows give zero
// figures and no warning.
TrainingCheck checkTraining(TVelFann &net, std::span<const ObservationRow> rows, QDate forecastFrom);

// The forecast against the normals. Pure.
// normals tells which months the records cover.
ForecastJudgement judgeForecast(const DailyNormals &normals, std::span<const ForecastDay> forecast);

// The message after a training run that warns: every reason with its
// figures, and what to do. Shared by the window's box and tavo-forecast.
QString trainingWarning(const TrainingCheck &check);

// The check's figures, one line each, in the words of the warning: the
// records and their spread, the fit, the forecast against the normals.
QStringList trainingFigures(const TrainingCheck &check);

// The figure with the given decimals, or "-" for one that is not a number.
QString degreesText(double degrees, int decimals = 1);
