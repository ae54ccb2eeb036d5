// The browser tab's floor: a program that only shows the page, in a
// QWebEngineView of the given size, with the engine's settings tavo uses,
// a persistent profile in PROFILE (cookies, local storage and cache, as
// tavo keeps them) and its OpenGL context shared the way Qt documents. It
// runs until it is ended; the benchmark times it from its launch.
//
//   minimal_browser URL WIDTHxHEIGHT PROFILE

#include "bench/BenchCommon.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char **argv)
{
    int width = 0;
    int height = 0;
    if (argc != 4 || std::sscanf(argv[2], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "usage: minimal_browser URL WIDTHxHEIGHT PROFILE\n");
        return 2;
    }
    // tavo's settings for the engine, which reads them when it starts.
    if (bench::runningAsRoot())
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-background-networking --lang=ja --log-level=3");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Quiet as tavo: no report of the engine's set-up, no page console.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false\njs=false"));

    QWebEngineProfile profile(QStringLiteral("minimal"));
    profile.setPersistentStoragePath(QString::fromLocal8Bit(argv[3]));
    profile.setCachePath(QString::fromLocal8Bit(argv[3]) + QStringLiteral("/cache"));
    QWebEngineView view;
    view.setPage(new QWebEnginePage(&profile, &view));
    view.resize(width, height);
    view.load(QUrl(QString::fromLocal8Bit(argv[1])));
    view.show();
    return app.exec();
}
