#pragma once

#include <array>

// The network's view of a day: three inputs (year, month, day) and one
// output (the daily maximum). Training and forecast share these, so both
// see exactly the same numbers.

using DateInputs = std::array<float, 3>;

// (year - 2000) / 100, (month - 1) / 11, (day - 1) / 30, each computed in
// double and only then narrowed to float. Nothing is clamped.
DateInputs EncodeDateInputs(double year, double month, double day);

// The stored maximum in tenths of a degree -> degrees Celsius (98 -> 9.8).
double DegreesFromTenths(double tenths);

// The stored maximum in tenths of a degree -> (degrees + 20) / 70.
float EncodeTemperature(double tenths);

// The network's output -> degrees Celsius: output * 70 - 20.
double DecodeTemperature(float output);
