/*
 * Formats numbers as text: whole numbers grouped the Japanese locale's way, and fixed-decimal
 * values that lose their sign when they round to zero.
 */
#include "common/Numbers.h"

#include <QLocale>

#include <cmath>

QString groupedNumber(qint64 n) { return QLocale(QLocale::Japanese).toString(n); }

QString fixedNumber(double value, int decimals, const QLocale &locale)
{
    // For example, -0.004 with 2 decimals scales to 0.4, which rounds to 0, so the result is
    // "0.00".
    if (std::round(std::abs(value) * std::pow(10.0, decimals)) == 0)
        value = 0; // not -0.0
    return locale.toString(value, 'f', decimals);
}

QString fixedNumber(double value, int decimals) { return fixedNumber(value, decimals, QLocale::c()); }
