#pragma once

#include <QString>

class QLocale;

// A whole number as the program's own texts write it: digits in groups of
// three, separated by commas ("36,525", "14,630 ﾊﾞｲﾄ"), whatever the
// system's language.
QString groupedNumber(qint64 n);

// A number with the given decimals, in locale's form (C's by default: "-1.50"),
// never "-0.0": a value that rounds to zero has no sign. Every temperature
// the program writes goes through here.
QString fixedNumber(double value, int decimals, const QLocale &locale);
QString fixedNumber(double value, int decimals);
