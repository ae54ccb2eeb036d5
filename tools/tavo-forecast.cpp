#include "tools/ForecastCommand.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    // Closed by the command after the last line, so that what the system
    // cannot write is reported, not lost at exit.
    QFile stdOut;
    stdOut.open(stdout, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    QTextStream out(&stdOut);
    QTextStream err(stderr);
    return runForecastCommand(args, out, err);
}
