#pragma once

#include "forecast/Forecast.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <span>

// The header of the forecast's columns.
inline const QString kForecastCsvColumns =
    QStringLiteral("日付,予想最高気温(℃),平年値(℃),平年の下限(℃),平年の上限(℃)");

// A forecast as a CSV file that Japanese Excel opens with correct text:
// UTF-8 with a byte-order mark (without one Excel reads Shift-JIS), CRLF
// after every line. The first line names where the records came from and
// the day the network learned them ("元データ,C:\data\data.csv,学習日,2024/08/15"),
// the second the columns, then one line a day: the date as yyyy/MM/dd and
// the forecast, the normal and its range in degrees Celsius with one
// decimal ("-0.0" never: a value that rounds to zero is "0.0"). A day without a normal leaves the last three fields empty. A
// field with a comma, a quote or a line end is quoted.
QByteArray forecastCsv(std::span<const ForecastDay> forecast, const QString &source, QDate trainedOn);
