#include "common/Numbers.h"

#include <QLocale>

QString groupedNumber(qint64 n) { return QLocale(QLocale::Japanese).toString(n); }
