#include "app/Dialogs.h"
#include "app/FirstPaint.h"
#include "app/Look.h"
#include "app/Style.h"
#include "app/tavoU.h"
#include "browser/BrowserHost.h"
#include "common/platform/Platform.h"
#include "data/Dm.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

#ifdef TAVO_BENCH_HOOKS
// A benchmark times the first ﾃﾞｰﾀ取得 of a window that is up
// (TAVO_BENCH_BROWSE=<address>): once the set-up behind the first frame is
// done, the address goes into the address line, standard output gets
// "click <steady clock in ns>" and ﾃﾞｰﾀ取得 is clicked; once the browser
// tab is laid out, "browser <width>x<height>" follows. The benchmark serves
// the page and sees it painted.
void clickDataButtonFor(const QString &address)
{
    tavoF->ensureSetUp();
    tavoF->b02nvE->setText(address);
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("click %lld\n", static_cast<long long>(std::chrono::nanoseconds(now).count()));
    std::fflush(stdout);
    tavoF->a01rdb->click();
    QTimer::singleShot(0, tavoF, [] {
        std::printf("browser %dx%d\n", tavoF->b01wbrow->width(), tavoF->b01wbrow->height());
        std::fflush(stdout);
    });
}
#endif

const char *programName = "tavo"; // as the user started it, for the advice

// What a user without a display reads instead of Qt's abort: the same advice
// as scripts/run and the README.
void explainNoDisplay()
{
    std::fprintf(stderr,
                 "%s: no display found (DISPLAY and WAYLAND_DISPLAY are empty or unreachable).\n"
                 "  Run it from a desktop session, or start a virtual one (apt-get install xvfb xauth):\n"
                 "    xvfb-run -a %s\n"
                 "  表示先(ﾃﾞｨｽﾌﾟﾚｲ)がありません｡ﾃﾞｽｸﾄｯﾌﾟから実行するか､上の xvfb-run を使ってください｡\n",
                 programName, programName);
}

// Qt ends a start without a usable display with a fatal message and an
// abort; while the application object is made, a fatal message can only be
// that one.
void startUpMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    if (type != QtFatalMsg)
        return;
    platform::removePrivateRuntimeFolder();
    if (platform::usesDisplayServer()) {
        explainNoDisplay();
        std::fflush(stderr);
        std::_Exit(1); // the application object is half made: nothing to tidy
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 0)
        programName = argv[0];
    if (platform::displayServerUnnamed()) {
        explainNoDisplay();
        return 1;
    }
    const auto removeFolder = qScopeGuard(&platform::removePrivateRuntimeFolder);
    platform::makePrivateRuntimeFolder();
    const QtMessageHandler previousHandler = qInstallMessageHandler(&startUpMessageHandler);
    // The program speaks Japanese whatever the system's language: so do Qt's
    // own dialogs (the download's save dialog) and the web engine's texts.
    preferJapanese();
    // The few regular expressions (the chart's label format, a download's
    // temporary name) each run a handful of times: compiling them to machine
    // code would cost more memory than it saves time (docs/performance.md).
    // Qt reads this once, at the first expression.
    if (!qEnvironmentVariableIsSet("QT_ENABLE_REGEXP_JIT"))
        qputenv("QT_ENABLE_REGEXP_JIT", "0");
    QApplication app(argc, argv);
    qInstallMessageHandler(previousHandler);
    QApplication::setApplicationName(QStringLiteral("tavo"));
    QApplication::setDesktopFileName(QStringLiteral("tavo"));
    QApplication::setFont(windowFont());

    QString gridSheet;
    applyStyle(QStringLiteral("WINDOWSDARK"), &gridSheet);

    auto window = std::make_unique<TtavoF>();
    tavoF = window.get();
    tavoF->setGridStyleSheet(gridSheet);
    // None of this is needed for the first frame: Qt's own texts appear
    // only in its dialogs and menus, and the icon is twelve sizes decoded
    // for the window manager.
    afterFirstPaint(tavoF, [] {
        installJapaneseTranslations();
        QApplication::setWindowIcon(programIcon());
    });
    auto module = std::make_unique<Tdm>();
    dm = module.get();
    tavoF->linkDataSource(*dm);

    quitAfterFirstPaintIfAsked(tavoF);
#ifdef TAVO_BENCH_HOOKS
    if (const QString address = qEnvironmentVariable("TAVO_BENCH_BROWSE"); !address.isEmpty())
        afterFirstPaint(tavoF, [address] { clickDataButtonFor(address); });
#endif

    tavoF->show();
    const int rc = QApplication::exec();
    window.reset(); // FormDestroy releases the network
    dm = nullptr;
    return rc;
}
