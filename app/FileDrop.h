#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QDropEvent;
class QMimeData;
class QWidget;
class QWindow;

// Files dropped on a window, on any of its controls. One regular file is
// handed to `import` once the drop is over (a box shown during the drop
// would hold up the program the file came from). Anything else that names
// addresses (several files, a folder, an address that is no file) is
// refused: while it hovers the pointer shows the refusal with the reason
// beside it, and a drop that a system delivers all the same raises the
// reason as the command's error. A drag without addresses (text) goes to
// the control under the pointer as before.
class TFileDrop : public QObject {
    Q_OBJECT
public:
    using Run = std::function<void(std::function<void()>)>;
    // run: how the window runs a command; import: the command for a file.
    TFileDrop(QWidget *window, Run run, std::function<void(const QString &path)> import);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handleDrag(QEvent *event);
    // Watches the window's platform window, a new one in place of the last.
    void watchPlatformWindow();
    // Why the dragged data cannot be imported, or an empty text, with the
    // file's absolute path in path. While it hovers the text says what to
    // do; once dropped, also what came.
    static QString refusal(const QMimeData &data, QString *path, bool dropped);

    QWidget *FWindow;
    QPointer<QWindow> FWatched;
    Run FRun;
    std::function<void(const QString &)> FImport;
};
