// Where the program is built with the web engine: the view comes from the
// engine's module, which is loaded on the first navigation, so a run that
// never browses never maps the engine.

#include "browser/BrowserViewFactory.h"

#include "common/platform/Platform.h"
#include "common/TavoError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>
#include <QStringList>

#include <algorithm>
#include <cstdio>

const bool browserViewLoadsEngine = true;

namespace {

// Settings the engine reads once, when it starts; they stay within this
// process and the engine's helper processes.
void prepareEngineEnvironment()
{
    // The engine reports its whole set-up at start, and pages write to their
    // script console ("js: ..."); users need none of it (QT_LOGGING_RULES
    // still brings it back).
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false\njs=false"));
    // The engine's sandbox refuses to start as root.
    if (platform::runningAsSuperuser())
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Software drawing is plenty for a download page and spares us GPU
    // driver trouble; the program fetches nothing of its own in the
    // background. The engine's own pages (errors, page source) speak
    // Japanese like the program, whatever the system's language; the
    // program's own locale stays the user's. The engine's own log says only
    // why it failed (level 3: fatal). A user's own flags win.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const QList<QByteArray> given = flags.split(' ');
    const auto givenSwitch = [&given](const QByteArray &name) {
        return std::any_of(given.begin(), given.end(), [&name](const QByteArray &flag) {
            return flag == name || flag.startsWith(name + '=');
        });
    };
    for (const QByteArray &flag : {QByteArray("--disable-gpu"), QByteArray("--disable-background-networking"),
                                  QByteArray("--lang=ja"), QByteArray("--log-level=3")}) {
        if (!givenSwitch(flag.split('=').constFirst()))
            flags += ' ' + flag;
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
}

// While the engine starts, it warns that it was loaded from a module without
// the start-up OpenGL set-up; the module makes that set-up itself, so the
// warning says nothing to the user and is dropped. Everything else passes.
class EngineStartWarningFilter {
public:
    EngineStartWarningFilter() { previous() = qInstallMessageHandler(&filter); }
    ~EngineStartWarningFilter() { qInstallMessageHandler(previous()); }
    EngineStartWarningFilter(const EngineStartWarningFilter &) = delete;
    EngineStartWarningFilter &operator=(const EngineStartWarningFilter &) = delete;

private:
    static QtMessageHandler &previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void filter(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtWarningMsg && message.contains(QLatin1String("AA_ShareOpenGLContexts")))
            return;
        if (previous())
            previous()(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
};

QString &moduleDirectorySeam()
{
    static QString directory;
    return directory;
}

// Code is loaded only from places fixed relative to the executable (beside
// it, then the installed layout), never from a path recorded at build time:
// that folder may be writable by others on the machine that runs the
// program. Tests name their module's folder themselves.
QStringList moduleCandidates()
{
    const QString name = QStringLiteral(TAVO_BROWSER_MODULE_NAME);
    if (const QString &directory = moduleDirectorySeam(); !directory.isEmpty())
        return {QDir(directory).absoluteFilePath(name)};
    const QDir appDir(QCoreApplication::applicationDirPath());
    return {
        appDir.absoluteFilePath(name),
        QDir::cleanPath(appDir.absoluteFilePath(QStringLiteral(TAVO_BROWSER_INSTALL_RELDIR "/") + name)),
    };
}

// The engine ends the whole process (a FATAL line) when it cannot make
// shared memory. Checked before the module loads, so the user gets a box and
// the rest of the program goes on.
void checkEngineNeeds()
{
    if (const auto problem = platform::webEngineSharedMemoryProblem())
        throw TavoError(QStringLiteral("ﾌﾞﾗｳｻﾞを開けません｡Web ｴﾝｼﾞﾝが使う共有ﾒﾓﾘのﾌｫﾙﾀﾞ「%1」に"
                                       "ﾌｧｲﾙを作れません(%2)｡「%1」を書き込めるﾌｫﾙﾀﾞにしてから､"
                                       "tavo を起動し直してください｡ﾌﾞﾗｳｻﾞ以外の機能はこのまま使えます｡")
                            .arg(problem->folder, problem->reason));
}

// Loads the module once per process and keeps it: the engine does not
// survive being unloaded.
decltype(&tavoBrowserCreate) loadModule()
{
    static decltype(&tavoBrowserCreate) create = nullptr;
    if (create)
        return create;

    const QStringList candidates = moduleCandidates();
    for (const QString &path : candidates) {
        if (!QFileInfo(path).isFile())
            continue;
        checkEngineNeeds();
        prepareEngineEnvironment();
        QLibrary library(path);
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (!library.load())
            throw TavoError(QStringLiteral("ﾌﾞﾗｳｻﾞのﾓｼﾞｭｰﾙ「%1」を読み込めませんでした: %2｡")
                                .arg(path, library.errorString()));
        create = reinterpret_cast<decltype(&tavoBrowserCreate)>(
            library.resolve(browserCreateSymbol));
        if (!create)
            throw TavoError(QStringLiteral("ﾌﾞﾗｳｻﾞのﾓｼﾞｭｰﾙ「%1」は正しいﾓｼﾞｭｰﾙではありません｡")
                                .arg(path));
        return create;
    }
    throw TavoError(QStringLiteral("ﾌﾞﾗｳｻﾞのﾓｼﾞｭｰﾙが見つからないため､ﾍﾟｰｼﾞを開けません｡\n探した場所: %1")
                        .arg(candidates.join(QStringLiteral("､"))));
}

} // namespace

void setBrowserModuleDirectory(const QString &directory)
{
    moduleDirectorySeam() = directory;
}

BrowserView *makeBrowserView(QWidget *parent, const BrowserHooks &hooks)
{
    const EngineStartWarningFilter quiet;
    const auto create = loadModule();
    QString error;
    BrowserView *view = create(parent, &hooks, &error);
    if (!view)
        throw TavoError(error);
    return view;
}
