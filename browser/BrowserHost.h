#pragma once

#include <QCoreApplication>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class BrowserView;
class QFileDialog;
class QLabel;
class QProgressBar;
class QPushButton;
struct BrowserHooks;
struct DownloadStatus;

// The browser b01wbrow: a plain widget until the first navigate(), which
// loads the web engine module and puts the web view inside it. It tells
// nobody where the page goes; only downloads are reported. While downloads
// run, a strip below the page shows how far they have come and offers to
// cancel them; above it a line says when the browser keeps nothing this run.
class BrowserHost : public QWidget {
    Q_OBJECT
public:
    explicit BrowserHost(QWidget *parent = nullptr);

    // Opens the text exactly as typed (no trimming, no scheme added) and
    // returns while the page loads. Throws TavoError with a Japanese message
    // when the address is rejected (empty, not a URL, no scheme, http(s)
    // without a host, or a scheme other than http, https, file, data,
    // view-source and about:blank, which the engine would drop without a
    // word) or when the module cannot be loaded; nothing is opened then, and
    // a rejected address does not load the module.
    void navigate(const QString &address);

    // Whether the existing file at path may be replaced by a download: the
    // one question before it (the save dialog asks none). For every host;
    // an empty function restores Qt's own question box. The window gives its
    // own box; tests an answer.
    using ReplaceQuestion = std::function<bool(const QString &path)>;
    static void setReplaceQuestion(ReplaceQuestion question);
    // The save dialog of a download, not yet shown: Qt's own "名前を付けて保存"
    // dialog in proposedPath's folder with its file name filled in, adding
    // ".csv" to a name without a suffix. The caller owns it. Tests replace
    // it with setSaveDialog (browser/SaveDialog.h).
    static QFileDialog *createSaveDialog(QWidget *parent, const QString &proposedPath);

    // Where the web engine module is loaded from: by default only beside the
    // executable or in the installed layout seen from it. A test names its
    // build's module folder here; an empty text restores the default. Must
    // be called before the first navigate().
    static void setModuleDirectory(const QString &directory);

    // Checks a download that arrived whole, before it takes target's place:
    // raises an exception whose message says why file must not replace
    // target, or returns when it may. It must not change anything.
    using DownloadCheck = std::function<void(const QString &file, const QString &target)>;
    void setDownloadCheck(DownloadCheck check) { FCheck = std::move(check); }

    // Whether a download is under way.
    bool downloading() const { return FDownloading; }
    // Stops every download under way; nothing of them stays on disk. Each
    // is reported as cancelled by the user.
    void cancelDownloads();

signals:
    // The web view has a new widget that takes the keyboard focus, at the
    // end of the window's focus chain: whoever sets the window's tab order
    // sets it again. The host takes part in it once the view exists, handing
    // the focus on to the page.
    void focusWidgetReplaced();

    // A download has ended: the file is at path (ok); or it failed (path is
    // the chosen target) or the user refused or cancelled it (path empty),
    // with a Japanese reason, and nothing of it was left on disk. One that
    // arrived whole but could not replace the target is the exception: it
    // stays beside the target under a free name, which the reason gives.
    void downloadFinished(const QString &path, bool ok, const QString &error);

private:
    friend struct BrowserHostTestAccess; // tests see whether the view is there and what it shows

    // Makes the view and puts it above the downloads' strip.
    void placeView();
    BrowserHooks makeHooks();
    // Where the user saves a download: the save dialog, then the target's
    // check (a refused one is said at once, without a question) and the one
    // question before an existing file is replaced. Empty when refused.
    QString askDownloadTarget(const QString &proposedPath);
    QString refusal(const QString &file, const QString &target, const QString &mimeType) const;
    void showDownloads(const QList<DownloadStatus> &running);

    BrowserView *FView = nullptr;
    DownloadCheck FCheck;
    bool FDownloading = false;
    QLabel *FNotice;
    QWidget *FStrip;
    QLabel *FStatus;
    QProgressBar *FProgress;
    QPushButton *FCancel;
};
