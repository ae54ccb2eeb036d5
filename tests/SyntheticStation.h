#pragma once

// A long, well-behaved station for the tests: a seasonal curve (20 °C mean,
// 10.5 °C amplitude, warmest on 20 July) and deterministic day-to-day weather
// of about 2.3 °C, in the agency's format. The network learns such a file
// well, so its training check must stay silent on it.

#include "CsvFixtures.h"

#include <cmath>
#include <cstdint>
#include <numbers>

inline QByteArray syntheticStation(QDate from, int years)
{
    const int n = static_cast<int>(from.daysTo(from.addYears(years)));
    std::uint32_t state = 20240701;
    return kAgencyHeader + dataLines(from, n, [from, &state](int i) {
               state = state * 1664525u + 1013904223u;
               const double weather = 8.0 * (state >> 8) / double(1u << 24) - 4.0; // uniform in [-4, 4)
               const double season = std::cos(2 * std::numbers::pi * (from.addDays(i).dayOfYear() - 201) / 365.25);
               return static_cast<int>(std::floor(20 + 10.5 * season + weather));
           });
}
