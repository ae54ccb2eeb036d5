#pragma once

#include "data/Dm.h"
#include "forecast/Encoding.h"
#include "forecast/Forecast.h"
#include "forecast/TrainingCheck.h"
#include "net/VelFann.h"

#include <QDate>
#include <QLocale>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// The network of the forecast: 3 inputs (year, month, day), 3 hidden, 1 output.
inline constexpr std::array<std::uint32_t, 3> kLayerSizes{3, 3, 1};
inline constexpr float kConnectionRate = 1.0f;
inline constexpr int kTrainingPasses = 100;

struct Sample {
    DateInputs inputs;
    std::array<float, 1> output;
};

// The rows of the view, encoded once.
std::vector<Sample> encodeRows(std::span<const ObservationRow> rows);

// A fresh 3-3-1 network with random weights (repeatable with a seed).
std::unique_ptr<TVelFann> createForecastNetwork(std::optional<unsigned> seed = std::nullopt);

// 100 passes over the first sampleCount samples, in order, one incremental
// step each. Asking for more samples than there are repeats the last one, as
// a view cursor that stays on its last row would. Returns the row the cursor
// ends on (0-based).
int trainPasses(TVelFann &net, std::span<const Sample> samples, int sampleCount);

struct TrainingRun {
    int cursorRow;       // the view row the cursor ends on (0-based)
    TrainingCheck check; // the network against the monthly normals of the rows it learned
};

// The training run on the view's rows: reads them once, encodes them, trains
// 100 passes over the first sampleCount and checks the trained network on
// those rows (each once) and its forecast from forecastFrom against them.
// Leaves the view's cursor alone.
TrainingRun trainOnView(TVelFann &net, Tdm &dm, int sampleCount, QDate forecastFrom);

struct TrainedNetwork {
    std::unique_ptr<TVelFann> net; // never null
    int cursorRow;                 // the view row the cursor ends on (0-based)
    TrainingCheck check;
};

// The road from an import to a network that can forecast, shared by the
// window and tavo-forecast: a fresh network (repeatable with a seed),
// `started` called once it exists, the training run over the first
// sampleCount rows of the view and its check, which also judges the
// forecast from forecastFrom. A failure on the way raises,
// and the new network goes with it.
TrainedNetwork trainForecastNetwork(Tdm &dm, int sampleCount, std::optional<unsigned> seed, QDate forecastFrom,
                                    const std::function<void()> &started = {});

// "yyyy/mm/dd" with each "/" the date separator of the locale.
QString datePattern(const QLocale &locale);

// The chart title of a forecast from `from`: "2024/08/15～1年間の最高気温予想".
QString forecastTitle(QDate from, const QLocale &locale);

// One day of a forecast as the chart's tooltip gives it: "2027/03/14 12.3℃",
// the date as in the title, the temperature to a tenth (never "-0.0").
QString dayValueText(QDate day, double temperature, const QLocale &locale);
