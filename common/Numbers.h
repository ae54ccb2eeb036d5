#pragma once

#include <QString>

// A whole number as the program's own texts write it: digits in groups of
// three, separated by commas ("36,525", "14,630 ﾊﾞｲﾄ"), whatever the
// system's language.
QString groupedNumber(qint64 n);
