#include "browser/BrowserHost.h"

#include "browser/BrowserView.h"
#include "common/Platform.h"
#include "common/TavoError.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLibrary>
#include <QLoggingCategory>
#include <QPointer>
#include <QStringList>
#include <QTemporaryFile>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

BrowserHost::SaveDialog &saveDialogSeam()
{
    static BrowserHost::SaveDialog dialog;
    return dialog;
}

QString askWithFileDialog(QWidget *parent, const QString &proposedPath)
{
    // Guarded: the dialog goes with its parent should that close meanwhile.
    const QPointer<QFileDialog> dialog = BrowserHost::createSaveDialog(parent, proposedPath);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return {};
    const QStringList chosen = accepted ? dialog->selectedFiles() : QStringList();
    delete dialog;
    return chosen.isEmpty() ? QString() : QFileInfo(chosen.first()).absoluteFilePath();
}

// Why the engine would not open the address, or an empty text. These are the
// cases it drops without a word (no scheme, a web address without a host, a
// scheme it hands to no page: ftp:, mailto:, javascript:, its own chrome:,
// qrc: and the like), so they are refused here, before the engine is loaded
// for nothing.
QString formProblem(const QString &address, const QUrl &url)
{
    if (address.isEmpty())
        return QStringLiteral("開くアドレスが空です。アドレス欄にページのアドレスを入力してください。");
    if (!url.isValid())
        return QStringLiteral("アドレス「%1」は正しいURLではないため開けません。").arg(address);
    if (url.isRelative())
        return QStringLiteral("アドレス「%1」には「https://」のようなスキームがないため開けません。")
            .arg(address);
    const QString scheme = url.scheme(); // QUrl gives it in lower case
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (url.host().isEmpty())
            return QStringLiteral("アドレス「%1」にはホスト名がないため開けません。").arg(address);
        return {};
    }
    if (scheme == QLatin1String("file") || scheme == QLatin1String("data"))
        return {};
    if (scheme == QLatin1String("about")) {
        // Every other about: page ends as the engine's "about:blank#blocked".
        if (url.path() == QLatin1String("blank"))
            return {};
        return QStringLiteral("アドレス「%1」は開けません。about: で開けるのは about:blank だけです。").arg(address);
    }
    if (scheme == QLatin1String("view-source")) {
        // The source of any address that opens here (the engine takes
        // view-source: more than once, too).
        const QLatin1String prefix("view-source:");
        QStringView inner(address);
        while (inner.startsWith(prefix, Qt::CaseInsensitive))
            inner = inner.mid(prefix.size());
        if (formProblem(inner.toString(), QUrl(inner.toString(), QUrl::TolerantMode)).isEmpty())
            return {};
        return QStringLiteral("アドレス「%1」は開けません。view-source: の後には、開けるページのアドレスが必要です。")
            .arg(address);
    }
    return QStringLiteral("アドレス「%1」は開けません。このブラウザは「%2:」で始まるアドレスを扱えません。"
                          "開けるのは http:、https:、file:、data:、view-source: と about:blank のアドレスです。")
        .arg(address, scheme);
}

QString addressProblem(const QString &address, const QUrl &url)
{
    const QString problem = formProblem(address, url);
    // Blanks pasted in front of an address hide its scheme: say so.
    const QString trimmed = address.trimmed();
    if (!problem.isEmpty() && trimmed != address && formProblem(trimmed, QUrl(trimmed, QUrl::TolerantMode)).isEmpty())
        return QStringLiteral("アドレス「%1」の前に空白があるため開けません。空白を消してください。").arg(address);
    return problem;
}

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
// shared memory, which on Linux lives in /dev/shm: missing or read-only in
// some containers and chroots. Checked before the module loads, so the user
// gets a box and the rest of the program goes on.
void checkEngineNeeds()
{
#ifdef Q_OS_LINUX
    const QString folder = QStringLiteral("/dev/shm");
    QTemporaryFile probe(folder + QStringLiteral("/tavo-XXXXXX"));
    if (!probe.open())
        throw TavoError(QStringLiteral("ブラウザを開けません。Web エンジンが使う共有メモリのフォルダー「%1」に"
                                       "ファイルを作れません（%2）。「%1」を書き込めるフォルダーにしてから、"
                                       "tavo を起動し直してください。ブラウザ以外の機能はこのまま使えます。")
                            .arg(folder, probe.errorString()));
#endif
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
            throw TavoError(QStringLiteral("ブラウザのモジュール「%1」を読み込めませんでした: %2")
                                .arg(path, library.errorString()));
        create = reinterpret_cast<decltype(&tavoBrowserCreate)>(
            library.resolve(browserCreateSymbol));
        if (!create)
            throw TavoError(QStringLiteral("ブラウザのモジュール「%1」は正しいモジュールではありません。")
                                .arg(path));
        return create;
    }
    throw TavoError(QStringLiteral("ブラウザのモジュールが見つからないため、ページを開けません。探した場所: %1")
                        .arg(candidates.join(QStringLiteral("、"))));
}

} // namespace

BrowserHost::BrowserHost(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void BrowserHost::navigate(const QString &address)
{
    // Tolerant, as a browser's own address bar: a space in a path is sent encoded.
    const QUrl url(address, QUrl::TolerantMode);
    if (const QString problem = addressProblem(address, url); !problem.isEmpty())
        throw TavoError(problem);

    if (!FView) {
        const EngineStartWarningFilter quiet;
        const auto create = loadModule();
        const BrowserHooks hooks{
            [this](const QString &proposedPath) {
                const SaveDialog &dialog = saveDialogSeam();
                return dialog ? dialog(this, proposedPath) : askWithFileDialog(this, proposedPath);
            },
            [this](const QString &path, bool ok, const QString &error) {
                emit downloadFinished(path, ok, error);
            },
            [this] { emit focusWidgetReplaced(); },
        };
        QString error;
        FView = create(this, &hooks, &error);
        if (!FView)
            throw TavoError(error);
        layout()->addWidget(FView);
        // A tab stop from now on, standing for the page.
        setFocusProxy(FView);
        setFocusPolicy(Qt::StrongFocus);
    }
    FView->navigate(url);
}

QUrl BrowserHost::currentUrl() const
{
    return FView ? FView->url() : QUrl();
}

void BrowserHost::setSaveDialog(SaveDialog dialog)
{
    saveDialogSeam() = std::move(dialog);
}

QFileDialog *BrowserHost::createSaveDialog(QWidget *parent, const QString &proposedPath)
{
    auto *dialog = new QFileDialog(parent, QStringLiteral("名前を付けて保存"), proposedPath,
                                   QStringLiteral("CSV ファイル (*.csv);;すべてのファイル (*)"));
    // Qt's own dialog on every system: the same suffix rule and overwrite
    // question (asked for the name with its suffix), the program's dark
    // style and Japanese texts.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // "data" becomes data.csv: a file named "data" beside an older data.csv
    // would leave ﾃﾞｰﾀ読込 reading the old one.
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    // The window's 23 px font leaves the name, size, type and date columns
    // no room; the platform's dialog font and a roomier size let them read.
    // Given as a style sheet: under the program's own style sheet a font set
    // on the dialog would not reach the widgets inside it.
    const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    dialog->setStyleSheet(QStringLiteral("* { font-family: \"%1\"; font-size: %2; }")
                              .arg(font.family(), font.pointSizeF() > 0
                                                      ? QStringLiteral("%1pt").arg(font.pointSizeF())
                                                      : QStringLiteral("%1px").arg(font.pixelSize())));
    dialog->setViewMode(QFileDialog::Detail);
    dialog->resize(760, 480);
    // Size, type and date as wide as what they say, the name takes the rest
    // (Qt's own dialog names its file list "treeView").
    if (auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"))) {
        list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    return dialog;
}

void BrowserHost::setModuleDirectory(const QString &directory)
{
    moduleDirectorySeam() = directory;
}
