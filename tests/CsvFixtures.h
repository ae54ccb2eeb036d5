#pragma once

// Files in the agency's format, made at test time.

#include <QByteArray>
#include <QDate>

// The agency's six header lines, Shift-JIS, never decoded by the import.
inline const QByteArray kAgencyHeader = "\x83_\x83\x45\x83\x93\x83\x8d\x81[\x83h\r\n\r\n,\x93\x8c\x8b\x9e\r\n"
                                        "\x94N\x8c\x8e\x93\xfa,\x8d\xc5\x8d\x82\r\n,,,\r\n,,\x95i\x8e\xbf\r\n";

// n daily lines "Y/M/D,W.T,8,1" from `from` on, CRLF: whole degrees W from
// wholeDegrees(i), tenths T = i % 10.
template <typename WholeDegrees>
QByteArray dataLines(QDate from, int n, WholeDegrees wholeDegrees)
{
    QByteArray out;
    out.reserve(qsizetype(n) * 20);
    for (int i = 0; i < n; ++i, from = from.addDays(1)) {
        out += QByteArray::number(from.year()) + '/' + QByteArray::number(from.month()) + '/' +
               QByteArray::number(from.day()) + ',' + QByteArray::number(wholeDegrees(i)) + '.' +
               QByteArray::number(i % 10) + ",8,1\r\n";
    }
    return out;
}
