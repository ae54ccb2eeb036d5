#pragma once

#include "data/Dm.h"
#include "net/VelFann.h"

#include <QDate>
#include <QString>

#include <cstddef>
#include <span>
#include <vector>

struct ForecastPoint;

// The forecast the user is about to see (the year from its start date)
// against what the records say about those calendar days: the months they
// do not cover at all, and how far the forecast lies from their monthly
// normals. A network trained on part of the year, or on years far from the
// forecast's, fits its own rows well and still forecasts nonsense; only
// this sees it.
struct ForecastJudgement {
    std::vector<int> missingMonths; // 1-12, months of the forecast without a single record
    std::size_t days = 0;           // forecast days in months that have records
    double apartRmse = 0;           // degrees Celsius, forecast vs the normal of its month, over those days
    int farthestMonth = 0;          // the month whose mean forecast lies farthest from its normal; 0 if none
    double farthestForecast = 0;    // degrees Celsius, mean forecast of that month
    double farthestNormal = 0;      // degrees Celsius, mean of that month's records
    bool apart = false;             // apartRmse above kApartDegrees
};

// How well a trained network fits the rows it was trained on, next to a
// baseline anyone can compute: the monthly normals of the same rows (the mean
// of each calendar month), and how its forecast for the year ahead compares
// with them. A network that is clearly worse than that learned nothing
// useful, and its forecast must not pass for one.
struct TrainingCheck {
    std::size_t rows = 0;    // rows compared
    double networkRmse = 0;  // degrees Celsius, decoded outputs vs stored temperatures
    double normalsRmse = 0;  // degrees Celsius, monthly normals vs the same temperatures
    bool fitWarns = false;   // the network is clearly worse than the normals on its rows
    QDate forecastFrom;      // the first day of the forecast judged
    ForecastJudgement forecast;
    bool warns = false;      // any of the above: fit, months missing, forecast apart
};

// When to warn, from scripts/evaluate-forecast (synthetic stations, 20 seeds
// per length): a network's error on its own rows is within about 0.1 °C of
// its error on a year it never saw, so this check sees what the user will get.
// Above 1.5 x the monthly normals' error it warns on every 1-year run and on
// the 2-year runs whose forecast misses by 4.5 °C or more (normals: 2.8), and
// on 10 years or more only once in 60 runs (a forecast 4.3 °C off); 1.3 would
// also flag long runs within 3.5-3.9 °C, 2.0 would pass forecasts 5 °C off.
inline constexpr double kWarnRatio = 1.5;
// Never below 3 °C, about the day-to-day scatter of real daily maxima around
// their monthly mean (2.96 °C in the two-year sample): an error within it is
// as good as weather allows, even where the normals fit better because there
// are few rows or the temperatures are equal. Keeps the ratio away from 0.
inline constexpr double kWarnFloorDegrees = 3.0;
// Years of data the warning advises: from 10 years on the forecast is about
// as good as the monthly normals (2.85 against 2.79 °C, median).
inline constexpr int kAdvisedYears = 10;
// How far the forecast may lie from the records' monthly normals (RMSE over
// the forecast days) before it is called apart. From scripts/evaluate-forecast
// (20 seeds per kind of file): every run that missed the held-out year by
// more than 1.5 x the day-of-year average's error and that the fit check let
// pass lay 3.18 °C or more from the normals (files of 1955-1964: 4.53 or
// more); runs on 10-30 recent whole years lay at most 3.06 °C from them but
// for one in 20 per length. Forecast error and normals' error add up roughly
// as squares: with the normals 2.8 °C off, 3.1 apart means about 4.2 °C off.
inline constexpr double kApartDegrees = 3.1;

// One Run per row, in row order, then the forecast for kForecastDays days
// from forecastFrom, judged against the rows; the network, its weights and
// the rows are left as they are. No rows give zero figures and no warning.
TrainingCheck checkTraining(TVelFann &net, std::span<const ObservationRow> rows, QDate forecastFrom);

// Months (1-12) of the forecast's days for which the rows hold no record.
std::vector<int> monthsWithoutRecords(std::span<const ObservationRow> rows, std::span<const ForecastPoint> forecast);

// The forecast against the monthly normals of the rows. Pure.
ForecastJudgement judgeForecast(std::span<const ObservationRow> rows, std::span<const ForecastPoint> forecast);

// The message after a training run that warns: every reason with its
// figures, and what to do. Shared by the window's box and tavo-forecast.
QString trainingWarning(const TrainingCheck &check);

// The figure with the given decimals, or "-" for one that is not a number.
QString degreesText(double degrees, int decimals = 1);
