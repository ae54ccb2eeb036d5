#include "tools/ForecastCommand.h"
#include "common/platform/Platform.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    // A size limit on files (ulimit -f) cuts a write short with an error,
    // which the command reports, instead of killing it.
    platform::reportOversizeWrites();
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    // Closed by the command after the last line, so that what the system
    // cannot write is reported, not lost at exit.
    QFile stdOut;
    stdOut.open(stdout, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    QFile stdErr;
    stdErr.open(stderr, QIODevice::WriteOnly);
    // A console that takes no bytes (Windows') gets the texts through a
    // device of its own; files and pipes get UTF-8.
    const std::unique_ptr<QIODevice> consoleOut = platform::openConsole(platform::StandardStream::Output);
    const std::unique_ptr<QIODevice> consoleErr = platform::openConsole(platform::StandardStream::Error);
    QTextStream out(consoleOut ? consoleOut.get() : &stdOut);
    QTextStream err(consoleErr ? consoleErr.get() : &stdErr);
    return runForecastCommand(args, out, err);
}
