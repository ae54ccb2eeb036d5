#pragma once

#include "data/Dm.h"
#include "net/VelFann.h"

#include <QString>

#include <cstddef>
#include <span>

// How well a trained network fits the rows it was trained on, next to a
// baseline anyone can compute: the monthly normals of the same rows (the mean
// of each calendar month). A network that is clearly worse than that learned
// nothing useful, and its forecast must not pass for one.
struct TrainingCheck {
    std::size_t rows = 0;    // rows compared
    double networkRmse = 0;  // degrees Celsius, decoded outputs vs stored temperatures
    double normalsRmse = 0;  // degrees Celsius, monthly normals vs the same temperatures
    bool warns = false;      // the network is clearly worse than the normals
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

// One Run per row, in row order; the network, its weights and the rows are
// left as they are. No rows give zero figures and no warning.
TrainingCheck checkTraining(TVelFann &net, std::span<const ObservationRow> rows);

// The message after a training run that warns: both figures, what they mean
// and what to do. Shared by the window's box and tavo-forecast.
QString trainingWarning(const TrainingCheck &check);

// The figure with the given decimals, or "-" for one that is not a number.
QString degreesText(double degrees, int decimals = 1);
