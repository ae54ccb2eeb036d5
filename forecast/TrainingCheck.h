#pragma once

#include "data/Dm.h"
#include "net/VelFann.h"

#include <QString>

#include <span>

// How well a trained network fits the rows it was trained on, next to a
// baseline anyone can compute: the monthly normals of the same rows (the mean
// of each calendar month). A network that is clearly worse than that learned
// nothing useful, and its forecast must not pass for one.
struct TrainingCheck {
    int rows = 0;            // rows compared
    double networkRmse = 0;  // degrees Celsius, decoded outputs vs stored temperatures
    double normalsRmse = 0;  // degrees Celsius, monthly normals vs the same temperatures
    bool warns = false;      // the network is clearly worse than the normals
};

// Above this multiple of the normals' error the network is called unreliable.
inline constexpr double kWarnRatio = 1.5;
// ... and never below this error in degrees: where the normals fit almost
// exactly (a few days, or equal temperatures) the network's coarse curve
// cannot, and that is no failure.
inline constexpr double kWarnFloorDegrees = 3.0;
// Years of data the warning advises.
inline constexpr int kAdvisedYears = 10;

// One Run per row, in row order; the network, its weights and the rows are
// left as they are. No rows give zero figures and no warning.
TrainingCheck checkTraining(TVelFann &net, std::span<const ObservationRow> rows);

// The message after a training run that warns: both figures, what they mean
// and what to do. Shared by the window's box and tavo-forecast.
QString trainingWarning(const TrainingCheck &check);

// The figure with the given decimals, or "-" for one that is not a number.
QString degreesText(double degrees, int decimals = 1);
