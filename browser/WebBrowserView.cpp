// The web engine module: the only code that touches Qt WebEngine. BrowserHost
// loads it on the first navigation, so a run that never browses never maps
// the engine.

#include "browser/BrowserView.h"
#include "common/Platform.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QOpenGLContext>
#include <QPointer>
#include <QUuid>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <exception>
#include <system_error>

// Qt WebEngine draws through an OpenGL context shared with the
// application's; without one it says "No suitable graphics backend found" on
// an X11 desktop. The public way, Qt::AA_ShareOpenGLContexts before the
// application exists, makes every start pay for an OpenGL stack (about
// 0.25 s with Mesa's software OpenGL), also in runs that never browse. So the
// module makes the context on first use through the hook Qt's own set-up
// uses, which Qt exports without declaring it in a public header. The build
// checks that the hook links (it does with Qt 6.4.2, Debian 12; no other
// version has been tried); where it does not, no context is shared, as on a
// system without OpenGL.
#ifdef TAVO_HAVE_QT_GL_SHARE_HOOK
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE
#endif

namespace {

void ensureShareContext()
{
#ifdef TAVO_HAVE_QT_GL_SHARE_HOOK
    if (QOpenGLContext::globalShareContext())
        return;
    // As Qt does it: where no OpenGL can be had (off-screen), the engine
    // falls back to software drawing with the context left uncreated.
    auto *context = new QOpenGLContext(QCoreApplication::instance());
    context->create();
    qt_gl_set_global_share_context(context);
#endif
}

// The name the save dialog proposes, in the current working directory.
const QString proposedFileName = QStringLiteral("data.csv");

// Why the engine gave up a download, in the user's words.
QString interruptReason(QWebEngineDownloadRequest::DownloadInterruptReason reason)
{
    using R = QWebEngineDownloadRequest;
    switch (reason) {
    case R::FileAccessDenied:
        return QStringLiteral("保存先に書き込む権限がありません");
    case R::FileNoSpace:
        return QStringLiteral("保存先のディスクに空きがありません");
    case R::FileNameTooLong:
        return QStringLiteral("ファイル名が長すぎます");
    case R::FileTooLarge:
        return QStringLiteral("ファイルが大きすぎます");
    case R::NetworkFailed:
    case R::NetworkTimeout:
    case R::NetworkDisconnected:
    case R::NetworkServerDown:
    case R::NetworkInvalidRequest:
        return QStringLiteral("通信が途中で切れました");
    case R::ServerFailed:
    case R::ServerBadContent:
    case R::ServerUnauthorized:
    case R::ServerCertProblem:
    case R::ServerForbidden:
    case R::ServerUnreachable:
        return QStringLiteral("サーバーがファイルを最後まで渡しませんでした");
    case R::UserCanceled:
        return QStringLiteral("取り消されました");
    default:
        return QStringLiteral("ファイルを書き込めませんでした");
    }
}

// The web view with an off-the-record profile of its own (nothing needs to
// survive the run). Every download asks where to go, is written beside the
// target under a temporary name and renamed over it only when complete.
class WebBrowserView final : public BrowserView {
public:
    WebBrowserView(QWidget *parent, BrowserHooks hooks);
    ~WebBrowserView() override;

    void navigate(const QUrl &url) noexcept override { FView->load(url); }
    QUrl url() const noexcept override { return FView->url(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Download {
        QPointer<QWebEngineDownloadRequest> request; // the latest of its requests
        QString target;
        QString partial;
    };

    void startDownload(QWebEngineDownloadRequest *download);
    void downloadStateChanged(QWebEngineDownloadRequest *download);
    void report(const QString &path, bool ok, const QString &error);

    BrowserHooks FHooks;
    QWebEngineProfile *FProfile;
    QWebEngineView *FView;
    // By the engine's id: it asks again, with the same id, each time it
    // resumes a broken transfer by itself.
    QHash<quint32, Download> FDownloads;
};

WebBrowserView::WebBrowserView(QWidget *parent, BrowserHooks hooks)
    : BrowserView(parent), FHooks(std::move(hooks)),
      FProfile(new QWebEngineProfile(this)), FView(new QWebEngineView(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FView);
    // Pages that offer several languages choose Japanese, as the program speaks.
    FProfile->setHttpAcceptLanguage(QStringLiteral("ja,en;q=0.8"));
    FView->setPage(new QWebEnginePage(FProfile, FView));
    connect(FProfile, &QWebEngineProfile::downloadRequested, this,
            [this](QWebEngineDownloadRequest *download) { startDownload(download); });
    // The engine's view hands the keyboard focus on to the widget it makes
    // for each page process; so does this view.
    setFocusProxy(FView);
    FView->installEventFilter(this);
}

bool WebBrowserView::eventFilter(QObject *watched, QEvent *event)
{
    // The engine adds its new widget first and makes it the focus proxy
    // afterwards: tell the host once that is done.
    if (watched == FView && event->type() == QEvent::ChildAdded
        && static_cast<QChildEvent *>(event)->child()->isWidgetType()) {
        QMetaObject::invokeMethod(this, [this] {
            if (FHooks.focusWidgetReplaced)
                FHooks.focusWidgetReplaced();
        }, Qt::QueuedConnection);
    }
    return BrowserView::eventFilter(watched, event);
}

WebBrowserView::~WebBrowserView()
{
    // A download still running when the view goes must not leave its
    // temporary file behind.
    for (const Download &entry : std::as_const(FDownloads)) {
        if (entry.request) {
            entry.request->disconnect(this);
            entry.request->cancel();
        }
        QFile::remove(entry.partial);
    }
    // The page must go before the profile it uses.
    delete FView;
}

void WebBrowserView::startDownload(QWebEngineDownloadRequest *download)
{
    auto known = FDownloads.find(download->id());
    if (known == FDownloads.end()) {
        const QString proposed = QDir::current().absoluteFilePath(proposedFileName);
        const QString chosen = FHooks.askSavePath(proposed);
        if (chosen.isEmpty()) {
            download->cancel();
            report(QString(), false,
                   QStringLiteral("保存が取り消されたため、ダウンロードしたファイルは保存していません。"));
            return;
        }
        const QFileInfo target(chosen);
        QString partialName;
        do {
            partialName = QStringLiteral("%1.%2.part").arg(
                target.fileName(), QUuid::createUuid().toString(QUuid::Id128).left(12));
        } while (target.dir().exists(partialName));
        known = FDownloads.insert(download->id(),
                                  {nullptr, target.absoluteFilePath(),
                                   target.dir().absoluteFilePath(partialName)});
    }
    if (known->request != download) {
        if (known->request)
            known->request->disconnect(this);
        known->request = download;
        connect(download, &QWebEngineDownloadRequest::stateChanged, this,
                [this, download] { downloadStateChanged(download); });
    }
    const QFileInfo partial(known->partial);
    download->setDownloadDirectory(partial.absolutePath());
    download->setDownloadFileName(partial.fileName());
    download->accept();
}

void WebBrowserView::downloadStateChanged(QWebEngineDownloadRequest *download)
{
    const auto state = download->state();
    if (state != QWebEngineDownloadRequest::DownloadCompleted
        && state != QWebEngineDownloadRequest::DownloadCancelled
        && state != QWebEngineDownloadRequest::DownloadInterrupted)
        return;
    const auto found = FDownloads.constFind(download->id());
    if (found == FDownloads.cend() || found->request != download)
        return;
    const Download entry = FDownloads.take(download->id());
    download->disconnect(this);

    if (state == QWebEngineDownloadRequest::DownloadCompleted) {
        // Replaced in one step: the target is either the old file or the
        // whole new one, never a partial one.
        const std::error_code error = platform::replaceFile(entry.partial, entry.target);
        if (!error) {
            report(entry.target, true, QString());
            return;
        }
        QFile::remove(entry.partial);
        report(entry.target, false,
               QStringLiteral("ダウンロードしたファイルを「%1」として保存できませんでした: %2")
                   .arg(entry.target, platform::systemErrorText(error)));
        return;
    }

    QString reason = QStringLiteral("取り消されました");
    if (state == QWebEngineDownloadRequest::DownloadInterrupted) {
        reason = interruptReason(download->interruptReason());
        // The engine keeps an interrupted download for resuming; nothing here
        // would resume it.
        download->cancel();
    }
    QFile::remove(entry.partial);
    report(entry.target, false,
           QStringLiteral("「%1」へのダウンロードに失敗しました（%2）。ファイルは保存していません。")
               .arg(entry.target, reason));
}

void WebBrowserView::report(const QString &path, bool ok, const QString &error)
{
    if (FHooks.downloadFinished)
        FHooks.downloadFinished(path, ok, error);
}

} // namespace

// Nothing may escape through the C boundary: a failure comes back as text.
BrowserView *tavoBrowserCreate(QWidget *parent, const BrowserHooks *hooks, QString *error) noexcept
{
    try {
        ensureShareContext();
        return new WebBrowserView(parent, *hooks);
    } catch (const std::exception &e) {
        *error = QStringLiteral("ブラウザを作成できませんでした: %1").arg(QString::fromLocal8Bit(e.what()));
    }
    return nullptr;
}
