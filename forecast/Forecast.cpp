/*
 * Runs the network once per day starting at `from`, decoding its single output to degrees and
 * pairing it with that date's normals, which may be empty.
 */
#include "forecast/Forecast.h"
#include "forecast/Encoding.h"

#include <array>

std::vector<ForecastDay> forecastDays(TVelFann &net, QDate from, const DailyNormals &normals)
{
    std::vector<ForecastDay> days;
    days.reserve(kForecastDays);
    QDate dt = from;
    std::array<float, 1> outputs{};
    for (int i = 0; i < kForecastDays; ++i) {
        net.Run(EncodeDateInputs(dt.year(), dt.month(), dt.day()), outputs);
        days.push_back({dt, DecodeTemperature(outputs[0]), normals.at(dt)});
        // addDays steps across month ends, year ends and 29 February, so each calendar date is
        // produced once.
        dt = dt.addDays(1);
    }
    return days;
}
