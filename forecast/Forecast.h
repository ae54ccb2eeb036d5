#pragma once

#include "forecast/Normals.h"
#include "net/VelFann.h"

#include <QDate>

#include <optional>
#include <vector>

// The days a forecast covers: today and the 365 after it.
inline constexpr int kForecastDays = 366;

// One day of a forecast, with what the records say about its calendar day.
struct ForecastDay {
    QDate date;
    double temperature; // degrees Celsius
    // The records' normal and range for the day; none where no record lies
    // within a week of its calendar day.
    std::optional<DailyNormals::Day> normal;
};

// The network's daily maximum for kForecastDays days from `from` on, each
// with its day of normals: made once, and taken whole by everything that
// shows or judges it (the check, the chart and its band, the CSV, the
// command line).
std::vector<ForecastDay> forecastDays(TVelFann &net, QDate from, const DailyNormals &normals);
