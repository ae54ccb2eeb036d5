#pragma once

#include <QCoreApplication>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class BrowserView;

// The browser b01wbrow: a plain widget until the first navigate(), which
// loads the web engine module and puts the web view inside it. It tells
// nobody where the page goes; only downloads are reported.
class BrowserHost : public QWidget {
    Q_OBJECT
public:
    explicit BrowserHost(QWidget *parent = nullptr);

    // Opens the text exactly as typed (no trimming, no scheme added) and
    // returns while the page loads. Throws TavoError with a Japanese message
    // when the address is rejected (empty, not a strict URL, no scheme, or a
    // web scheme without a host) or when the module cannot be loaded;
    // nothing is opened then,
    // and a rejected address does not load the module.
    void navigate(const QString &address);
    bool isLoaded() const { return FView != nullptr; }
    // What the view shows; empty before loading.
    QUrl currentUrl() const;

    // Asks where to save a download: the chosen absolute path, or an empty
    // string when the user refuses. Must not throw.
    using SaveDialog = std::function<QString(QWidget *parent, const QString &proposedPath)>;
    // Replaces the dialog for every host (tests); an empty function restores
    // the default, a modal QFileDialog titled "名前を付けて保存".
    static void setSaveDialog(SaveDialog dialog);

signals:
    // A download has ended: the file is at path (ok); or it failed (path is
    // the chosen target) or the user refused (path empty), with a Japanese
    // reason, and nothing of it was left on disk.
    void downloadFinished(const QString &path, bool ok, const QString &error);

private:
    BrowserView *FView = nullptr;
};
