#pragma once

#include <QStringList>
#include <QTextStream>

// Exit statuses of tavo-forecast; every failure other than wrong usage
// (bad input, out of memory) gives kExitBadInput.
enum ForecastExit { kExitOk = 0, kExitBadInput = 1, kExitUsage = 2 };

// Runs `tavo-forecast [--from YYYY-MM-DD] [--seed N] [--diagram FILE.png] [CSV]`
// (arguments without the program name): imports the file, trains the network
// and writes 366 lines "YYYY-MM-DD,temperature" to out, the import summary
// and any error to err. When out writes to a file, that file is closed
// after the last line; a write that fails there, or before, is a failure
// (exit status 1). Returns the exit status.
int runForecastCommand(const QStringList &arguments, QTextStream &out, QTextStream &err);

// The help text, in English and Japanese.
QString forecastCommandHelp();
