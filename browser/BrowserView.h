#pragma once

// The boundary between BrowserHost and the web engine module, which the host
// loads at run time. The module exports one C-linkage factory; nothing that
// crosses here throws, failures come back as Japanese text.

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

// What the module asks of the host while pages run.
struct BrowserHooks {
    // Where to save a download that the page started, proposing proposedPath
    // (absolute). An empty result means the user refused. Must not throw.
    std::function<QString(const QString &proposedPath)> askSavePath;
    // A download has ended: written to path, or failed or refused (ok false)
    // with a reason. Must not throw.
    std::function<void(const QString &path, bool ok, const QString &error)> downloadFinished;
    // The view has a new widget that takes the keyboard focus: the engine
    // makes one for the first page and for every page of another site. Qt
    // puts it at the end of the window's focus chain. Must not throw.
    std::function<void()> focusWidgetReplaced;
};

// The web view as the host sees it: a child widget with two calls. Its focus
// proxy leads to the widget that takes the keyboard focus, once there is one.
class BrowserView : public QWidget {
public:
    using QWidget::QWidget;
    // Starts loading url (already checked by the host) and returns at once.
    virtual void navigate(const QUrl &url) noexcept = 0;
    // The address the view shows.
    virtual QUrl url() const noexcept = 0;
};

// The module's one export: the view as a child of parent, or null with
// *error set. The host only looks it up by name, never links it.
extern "C" Q_DECL_EXPORT BrowserView *tavoBrowserCreate(QWidget *parent, const BrowserHooks *hooks,
                                                        QString *error) noexcept;
inline constexpr char browserCreateSymbol[] = "tavoBrowserCreate";
