#include "tools/ConsoleDevice.h"
#include "tools/ForecastCommand.h"
#include "common/Platform.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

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
    // A Windows console shows the Japanese texts only when given them as
    // UTF-16; files and pipes get UTF-8.
    const auto console = [](platform::StandardStream stream) {
        return [stream](QStringView text) { return platform::writeWindowsConsole(stream, text); };
    };
    ConsoleDevice consoleOut(console(platform::StandardStream::Output));
    ConsoleDevice consoleErr(console(platform::StandardStream::Error));
    QTextStream out(platform::isWindowsConsole(platform::StandardStream::Output) ? static_cast<QIODevice *>(&consoleOut)
                                                                                 : &stdOut);
    QTextStream err(platform::isWindowsConsole(platform::StandardStream::Error) ? static_cast<QIODevice *>(&consoleErr)
                                                                                : &stdErr);
    return runForecastCommand(args, out, err);
}
