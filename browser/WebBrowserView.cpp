// The web engine module: the only code that touches Qt WebEngine. BrowserHost
// loads it on the first navigation, so a run that never browses never maps
// the engine.

#include "browser/BrowserView.h"
#include "common/Numbers.h"
#include "common/SafeWrite.h"
#include "common/platform/Platform.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QOpenGLContext>
#include <QPointer>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>
#include <exception>
#include <system_error>

// Qt WebEngine draws through an OpenGL context shared with the
// application's; without one it says "No suitable graphics backend found" on
// an X11 desktop. The public way, Qt::AA_ShareOpenGLContexts before the
// application exists, makes every start pay for an OpenGL stack (slow with
// Mesa's software OpenGL: docs/performance.md), also in runs that never
// browse. So the module makes the context on first use through the hook
// Qt's own set-up uses, which Qt exports without declaring it in a public
// header. The build checks that the hook links (it does with Qt 6.4.2,
// Debian 12; no other version has been tried); where it does not, no context
// is shared, as on a system without OpenGL.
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

// A download is written under newPartialPath's name beside its target
// (common/SafeWrite), which the engine writes as "<that>.download" until it
// is complete; removeLeftovers sweeps what ended writers left.

// Removes a download's temporary file and whatever the engine made of it:
// every file whose name begins with the temporary name.
void removePartialFiles(const QString &partial)
{
    const QFileInfo info(partial);
    const QDir dir = info.dir();
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.startsWith(info.fileName()))
            QFile::remove(dir.filePath(name));
    }
}

// Why the engine gave up a download, in the user's words.
QString interruptReason(QWebEngineDownloadRequest::DownloadInterruptReason reason)
{
    using R = QWebEngineDownloadRequest;
    // The engine's "content length mismatch", passed on by Qt without a name
    // of its own: the answer ended before the size the server announced.
    constexpr int contentLengthMismatch = 38;
    if (static_cast<int>(reason) == contentLengthMismatch)
        return QStringLiteral("通信が途中で切れました｡ｻｰﾊﾞが知らせた大きさまで届いていません");
    switch (reason) {
    case R::FileAccessDenied:
        return QStringLiteral("保存先に書き込む権限がありません");
    case R::FileNoSpace:
        return QStringLiteral("保存先のﾃﾞｨｽｸに空きがありません");
    case R::FileNameTooLong:
        return QStringLiteral("ﾌｧｲﾙ名が長すぎます");
    case R::FileTooLarge:
        return QStringLiteral("ﾌｧｲﾙが大きすぎます");
    case R::NetworkTimeout:
        return QStringLiteral("通信が時間切れになりました");
    case R::NetworkFailed:
    case R::NetworkDisconnected:
    case R::NetworkServerDown:
    case R::NetworkInvalidRequest:
        return QStringLiteral("通信が途中で切れました");
    case R::ServerFailed:
        return QStringLiteral("ｻｰﾊﾞでｴﾗｰが発生しました");
    case R::ServerBadContent:
        return QStringLiteral("ｻｰﾊﾞがﾌｧｲﾙを渡しませんでした");
    case R::ServerUnauthorized:
    case R::ServerForbidden:
        return QStringLiteral("ｻｰﾊﾞがﾌｧｲﾙの取得を許可しませんでした");
    case R::ServerCertProblem:
        return QStringLiteral("ｻｰﾊﾞの証明書に問題があります");
    case R::ServerUnreachable:
        return QStringLiteral("ｻｰﾊﾞに接続できません");
    case R::UserCanceled:
        return QStringLiteral("取り消されました");
    default:
        return QStringLiteral("ﾌｧｲﾙを書き込めませんでした");
    }
}

// The box's text for a download that did not take its target's place.
QString failureText(const QString &target, const QString &reason)
{
    return QStringLiteral("「%1」へのﾀﾞｳﾝﾛｰﾄﾞに失敗しました(%2)｡%3")
        .arg(QDir::toNativeSeparators(target), reason,
             QFileInfo::exists(target) ? QStringLiteral("元のﾌｧｲﾙはそのままです｡")
                                       : QStringLiteral("ﾌｧｲﾙは保存していません｡"));
}

// Moves the complete download partial beside target under the first free
// name "<name> (2).<suffix>", "<name> (3).<suffix>"...: its path, or an
// empty text when no name could be had (it stays where it is then).
QString keepBeside(const QString &partial, const QString &target)
{
    const QFileInfo info(target);
    const QString base = info.completeBaseName(), suffix = info.suffix();
    for (int n = 2; n < 1000; ++n) {
        const QString name = suffix.isEmpty() ? QStringLiteral("%1 (%2)").arg(base).arg(n)
                                              : QStringLiteral("%1 (%2).%3").arg(base).arg(n).arg(suffix);
        const QString candidate = info.dir().absoluteFilePath(name);
        if (platform::fileStatus(candidate).kind != platform::FileStatus::Missing)
            continue;
        const std::error_code error = platform::moveFileNoReplace(partial, candidate);
        if (!error)
            return candidate;
        if (error != std::errc::file_exists)
            return {};
    }
    return {};
}

// The box's text for a complete download that could not replace target
// (error says why) and was kept at kept (empty: under its temporary name).
QString keptText(const QString &target, const std::error_code &error, const QString &kept)
{
    const QString name = QFileInfo(target).fileName();
    const QString where = kept.isEmpty()
        ? QStringLiteral("ﾀﾞｳﾝﾛｰﾄﾞしたﾌｧｲﾙは保存先のﾌｫﾙﾀﾞに一時的な名前で残っています｡")
        : QStringLiteral("ﾀﾞｳﾝﾛｰﾄﾞしたﾌｧｲﾙは「%1」として保存しました｡").arg(QDir::toNativeSeparators(kept));
    const QString old = QFileInfo(target).isFile() ? QStringLiteral("元のﾌｧｲﾙはそのままです｡") : QString();
    if (!platform::heldByAnotherProgram(error)) {
        return QStringLiteral("ﾀﾞｳﾝﾛｰﾄﾞしたﾌｧｲﾙを「%1」として保存できませんでした: %2｡%3\n%4")
            .arg(QDir::toNativeSeparators(target), platform::systemErrorText(error), old, where);
    }
    // The system names the holder on Windows only.
    const QStringList programs = platform::programsUsing(target);
    const QString holder = programs.isEmpty()
        ? QStringLiteral("ほかのﾌﾟﾛｸﾞﾗﾑ")
        : QStringLiteral("「%1」").arg(programs.join(QStringLiteral("」「")));
    QString text = QStringLiteral("「%1」は%2が開いているため､置き換えられませんでした｡%3\n%4\n")
                       .arg(QDir::toNativeSeparators(target), holder, old, where);
    const QString close = programs.isEmpty()
        ? QStringLiteral("Excel などのﾌﾟﾛｸﾞﾗﾑで「%1」を開いていれば閉じてから､").arg(name)
        : QStringLiteral("%1で「%2」を閉じてから､").arg(holder, name);
    text += close + (kept.isEmpty() ? QStringLiteral("もう一度ﾀﾞｳﾝﾛｰﾄﾞしてください｡")
                                    : QStringLiteral("もう一度ﾀﾞｳﾝﾛｰﾄﾞするか､「%1」の名前を「%2」に変えてください｡")
                                          .arg(QFileInfo(kept).fileName(), name));
    return text;
}

// Where the browser keeps what pages store (cookies, local storage) and its
// cache between runs, as the user's own browser does: the program's data
// folder (Linux: ~/.local/share/tavo/browser; Windows:
// %LOCALAPPDATA%\tavo\browser). The agency's page keeps the station,
// element and period chosen there.
QString profileFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("browser"));
}

// The profile this copy of the program uses: the persistent one, held
// through a lock file while the view lives; or, where another copy holds it
// or its folder cannot be made, one that keeps nothing, with the reason in
// *why. Two engines on one profile's files would spoil them.
QWebEngineProfile *openProfile(QObject *parent, QLockFile &lock, QString *why)
{
    const QString folder = profileFolder();
    // No data folder at all (no home folder): nothing is kept, and no folder
    // is made where the program happens to run.
    if (QDir::isRelativePath(folder) || !QDir().mkpath(folder)) {
        *why = QStringLiteral("ﾌﾞﾗｳｻﾞの記録を残すﾌｫﾙﾀﾞ「%1」を作れないため､ﾍﾟｰｼﾞで選んだ地点や期間は今回かぎりです｡")
                   .arg(QDir::toNativeSeparators(folder));
        return new QWebEngineProfile(parent);
    }
    if (!lock.tryLock(0)) {
        *why = lock.error() == QLockFile::LockFailedError
            ? QStringLiteral("ほかの tavo がﾌﾞﾗｳｻﾞの記録を使っているため､このｳｨﾝﾄﾞｳでﾍﾟｰｼﾞで選んだ地点や期間は今回かぎりです｡")
            : QStringLiteral("ﾌﾞﾗｳｻﾞの記録を残すﾌｫﾙﾀﾞ「%1」に書き込めないため､ﾍﾟｰｼﾞで選んだ地点や期間は今回かぎりです｡")
                  .arg(QDir::toNativeSeparators(folder));
        return new QWebEngineProfile(parent);
    }
    auto *profile = new QWebEngineProfile(QStringLiteral("tavo"), parent);
    profile->setPersistentStoragePath(folder);
    profile->setCachePath(QDir(folder).filePath(QStringLiteral("cache")));
    return profile;
}

// Pages that ask for a new window (target="_blank", window.open) open it
// here: the program has one browser tab, and what the page opens there
// (the agency's download among them) must work like any other page.
class SameTabPage final : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    QWebEnginePage *createWindow(WebWindowType) override { return this; }
};

// The web view with the program's persistent profile (profileFolder).
// Every download asks where to go, is written beside the target under a
// temporary name and renamed over it only when complete and accepted by the
// host.
class WebBrowserView final : public BrowserView {
public:
    WebBrowserView(QWidget *parent, BrowserHooks hooks);
    ~WebBrowserView() override;

    QString navigate(const QUrl &url) noexcept override
    {
        FView->load(url);
        return {};
    }
    void cancelDownloads() noexcept override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Download {
        QPointer<QWebEngineDownloadRequest> request; // the latest of its requests
        QString target;
        QString partial;
        qint64 received = 0; // the most that ever arrived
        qint64 total = -1;
    };

    void startDownload(QWebEngineDownloadRequest *download);
    void follow(Download &entry, QWebEngineDownloadRequest *download);
    void progressed(QWebEngineDownloadRequest *download);
    void downloadStateChanged(QWebEngineDownloadRequest *download);
    void finishCompleted(const Download &entry, QWebEngineDownloadRequest *download);
    void fail(quint32 id, const QString &reason);
    void discard(const Download &entry);
    void publish();
    void report(const QString &path, bool ok, const QString &error);

    BrowserHooks FHooks;
    // Held while the view uses the persistent profile.
    QLockFile FProfileLock;
    QWebEngineProfile *FProfile;
    QWebEngineView *FView;
    // By the engine's id: it asks again, with the same id, each time it
    // takes up a broken transfer by itself.
    QMap<quint32, Download> FDownloads;
};

WebBrowserView::WebBrowserView(QWidget *parent, BrowserHooks hooks)
    : BrowserView(parent), FHooks(std::move(hooks)),
      FProfileLock(QDir(profileFolder()).filePath(QStringLiteral("tavo.lock"))), FView(nullptr)
{
    // Taken over from a copy of the program that ended without letting go
    // (QLockFile asks whether its process still runs); never by age.
    FProfileLock.setStaleLockTime(0);
    QString why;
    FProfile = openProfile(this, FProfileLock, &why);
    FView = new QWebEngineView(this);
    if (!why.isEmpty() && FHooks.notice)
        FHooks.notice(why);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FView);
    // Pages that offer several languages choose Japanese, as the program speaks.
    FProfile->setHttpAcceptLanguage(QStringLiteral("ja,en;q=0.8"));
    FView->setPage(new SameTabPage(FProfile, FView));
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
    // temporary files behind.
    for (const Download &entry : std::as_const(FDownloads))
        discard(entry);
    // The page must go before the profile it uses, and the profile before
    // its lock.
    delete FView;
    delete FProfile;
}

void WebBrowserView::startDownload(QWebEngineDownloadRequest *download)
{
    const auto known = FDownloads.find(download->id());
    if (known == FDownloads.end()) {
        const QString chosen = FHooks.askSavePath(QDir::current().absoluteFilePath(proposedFileName));
        if (chosen.isEmpty()) {
            download->cancel();
            report(QString(), false,
                   QStringLiteral("保存が取り消されたため､ﾀﾞｳﾝﾛｰﾄﾞしたﾌｧｲﾙは保存していません｡"));
            return;
        }
        const QFileInfo target(chosen);
        removeLeftovers(target.absolutePath());
        Download &entry = *FDownloads.insert(download->id(),
                                             {nullptr, target.absoluteFilePath(), newPartialPath(target.absoluteFilePath())});
        follow(entry, download);
        return;
    }
    // The engine takes up a broken transfer by itself. Where the server
    // cannot continue it, the engine asks the address again from the start,
    // without what the page sent with it (a form's fields): that answer need
    // not be the file at all, so the download ends here.
    if (download->receivedBytes() < known->received) {
        if (known->request)
            known->request->disconnect(this);
        known->request = download;
        const QString received = groupedNumber(known->received);
        fail(download->id(), known->total >= 0 ? QStringLiteral("通信が途中で切れました｡%1 / %2 ﾊﾞｲﾄで途切れています")
                                                      .arg(received, groupedNumber(known->total))
                                                : QStringLiteral("通信が途中で切れました｡%1 ﾊﾞｲﾄで途切れています")
                                                      .arg(received));
        return;
    }
    follow(*known, download);
}

// Lets the engine write download under entry's temporary name.
void WebBrowserView::follow(Download &entry, QWebEngineDownloadRequest *download)
{
    if (entry.request != download) {
        if (entry.request)
            entry.request->disconnect(this);
        entry.request = download;
        connect(download, &QWebEngineDownloadRequest::stateChanged, this,
                [this, download] { downloadStateChanged(download); });
        connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, this,
                [this, download] { progressed(download); });
        connect(download, &QWebEngineDownloadRequest::totalBytesChanged, this,
                [this, download] { progressed(download); });
    }
    const QFileInfo partial(entry.partial);
    download->setDownloadDirectory(partial.absolutePath());
    download->setDownloadFileName(partial.fileName());
    download->accept();
    publish();
}

void WebBrowserView::progressed(QWebEngineDownloadRequest *download)
{
    const auto found = FDownloads.find(download->id());
    if (found == FDownloads.end() || found->request != download)
        return;
    found->received = std::max(found->received, download->receivedBytes());
    if (download->totalBytes() >= 0 && found->total < 0)
        found->total = download->totalBytes();
    publish();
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

    if (state == QWebEngineDownloadRequest::DownloadCompleted) {
        const Download entry = FDownloads.take(download->id());
        download->disconnect(this);
        finishCompleted(entry, download);
        publish();
        return;
    }
    fail(download->id(), state == QWebEngineDownloadRequest::DownloadInterrupted
                             ? interruptReason(download->interruptReason())
                             : QStringLiteral("取り消されました"));
}

// A download the engine calls complete takes its target's place only when
// every announced byte is in the file and the host accepts what it holds.
void WebBrowserView::finishCompleted(const Download &entry, QWebEngineDownloadRequest *download)
{
    const qint64 received = download->receivedBytes();
    const qint64 total = download->totalBytes();
    QString refusal;
    if (total >= 0 && received != total)
        refusal = failureText(entry.target, QStringLiteral("届いたのは %1 / %2 ﾊﾞｲﾄだけです")
                                                .arg(groupedNumber(received), groupedNumber(total)));
    else if (QFileInfo(entry.partial).size() != received)
        refusal = failureText(entry.target, QStringLiteral("書き込まれた大きさが届いた %1 ﾊﾞｲﾄと合いません")
                                                .arg(groupedNumber(received)));
    else if (FHooks.refusal)
        refusal = FHooks.refusal(entry.partial, entry.target, download->mimeType());
    if (!refusal.isEmpty()) {
        removePartialFiles(entry.partial);
        report(entry.target, false, refusal);
        return;
    }
    // Replaced in one step: the target is either the old file or the whole
    // new one, never a partial one. A target that cannot be replaced (on
    // Windows, one that another program holds open) costs neither file.
    if (const std::error_code error = replaceWithComplete(entry.partial, entry.target)) {
        report(entry.target, false, keptText(entry.target, error, keepBeside(entry.partial, entry.target)));
        return;
    }
    report(entry.target, true, QString());
}

// Ends the download id without saving it, for reason.
void WebBrowserView::fail(quint32 id, const QString &reason)
{
    const Download entry = FDownloads.take(id);
    discard(entry);
    publish();
    report(entry.target, false, failureText(entry.target, reason));
}

void WebBrowserView::cancelDownloads() noexcept
{
    const QMap<quint32, Download> running = std::exchange(FDownloads, {});
    for (const Download &entry : running)
        discard(entry);
    publish();
    for (const Download &entry : running)
        report(QString(), false,
               QStringLiteral("「%1」へのﾀﾞｳﾝﾛｰﾄﾞを中止しました｡").arg(QDir::toNativeSeparators(entry.target)));
}

// Stops entry's transfer and removes its temporary files. The engine keeps
// an interrupted download for resuming; nothing here would resume it, so it
// is cancelled too.
void WebBrowserView::discard(const Download &entry)
{
    if (entry.request) {
        entry.request->disconnect(this);
        entry.request->cancel();
    }
    removePartialFiles(entry.partial);
}

void WebBrowserView::publish()
{
    if (!FHooks.downloadsChanged)
        return;
    QList<DownloadStatus> running;
    for (const Download &entry : std::as_const(FDownloads))
        running.append({entry.target, entry.request ? entry.request->receivedBytes() : entry.received,
                        entry.request ? entry.request->totalBytes() : entry.total});
    FHooks.downloadsChanged(running);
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
        *error = QStringLiteral("ﾌﾞﾗｳｻﾞを作成できませんでした: %1").arg(QString::fromLocal8Bit(e.what()));
    }
    return nullptr;
}
