#pragma once

// The boundary between BrowserHost and the web engine module, which the host
// loads at run time. The module exports one C-linkage factory; nothing that
// crosses here throws, failures come back as Japanese text.

#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

// A download under way: where it goes, and how far it has come.
struct DownloadStatus {
    QString target;     // the file it will replace once complete
    qint64 received = 0; // bytes
    qint64 total = -1;  // the size the server announced, -1 when unknown
};

// What the module asks of the host while pages run. None of them may throw.
struct BrowserHooks {
    // Where to save a download that the page started, proposing proposedPath
    // (absolute). An empty result means the user refused.
    std::function<QString(const QString &proposedPath)> askSavePath;
    // A download arrived whole in file, under a temporary name beside
    // target, with the type the server gave it. An empty result lets it take
    // target's place; otherwise the text says why it must not, and nothing
    // is saved.
    std::function<QString(const QString &file, const QString &target, const QString &mimeType)> refusal;
    // The downloads under way have changed: started, moved on or ended.
    std::function<void(const QList<DownloadStatus> &running)> downloadsChanged;
    // A download has ended: written to path (ok), failed (path is the
    // target) or was refused or cancelled by the user (path empty), with a
    // reason. Nothing of a download that did not end in path is left on disk,
    // but for one that arrived whole and could not replace its target: that
    // one stays beside it under a free name, which the reason gives.
    std::function<void(const QString &path, bool ok, const QString &error)> downloadFinished;
    // The view has a new widget that takes the keyboard focus: the engine
    // makes one for the first page and for every page of another site. Qt
    // puts it at the end of the window's focus chain.
    std::function<void()> focusWidgetReplaced;
    // Something the user should know about the browser for as long as it
    // runs (its profile keeps nothing this time, and why).
    std::function<void(const QString &text)> notice;
};

// The web view as the host sees it: a child widget. Its focus proxy leads to
// the widget that takes the keyboard focus, once there is one.
class BrowserView : public QWidget {
public:
    using QWidget::QWidget;
    // Starts loading url (already checked by the host) and returns at once:
    // an empty text, or a Japanese text that says why it could not be opened.
    virtual QString navigate(const QUrl &url) noexcept = 0;
    // Stops every download under way and removes what it wrote; each is
    // reported as cancelled by the user before this returns.
    virtual void cancelDownloads() noexcept = 0;
};

// The module's one export: the view as a child of parent, or null with
// *error set. The host only looks it up by name, never links it.
extern "C" Q_DECL_EXPORT BrowserView *tavoBrowserCreate(QWidget *parent, const BrowserHooks *hooks,
                                                        QString *error) noexcept;
inline constexpr char browserCreateSymbol[] = "tavoBrowserCreate";
