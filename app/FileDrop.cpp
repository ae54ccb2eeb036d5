#include "app/FileDrop.h"
#include "common/platform/Platform.h"
#include "common/TavoError.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QToolTip>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <system_error>
#include <utility>

TFileDrop::TFileDrop(QWidget *window, Run run, std::function<void(const QString &path)> import)
    : QObject(window)
    , FWindow(window)
    , FRun(std::move(run))
    , FImport(std::move(import))
{
    // The window's platform window exists from its first show on; watching
    // it, the drag is seen before any control (the address line, the web
    // page) takes a file for text or a page to open. Qt makes that window
    // anew when a control needs another kind of surface (the web engine's
    // view does, on the first ﾃﾞｰﾀ取得): the new one is watched as well.
    window->installEventFilter(this);
}

void TFileDrop::watchPlatformWindow()
{
    QWindow *current = FWindow->windowHandle();
    if (!current || current == FWatched)
        return;
    if (FWatched)
        FWatched->removeEventFilter(this);
    FWatched = current;
    FWatched->installEventFilter(this);
}

bool TFileDrop::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FWindow) {
        if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange)
            watchPlatformWindow();
        return false;
    }
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return handleDrag(event);
    case QEvent::DragLeave:
        QToolTip::hideText();
        return false;
    default:
        return false;
    }
}

bool TFileDrop::handleDrag(QEvent *event)
{
    auto *drag = static_cast<QDropEvent *>(event);
    const QMimeData *data = drag->mimeData();
    if (!data || !data->hasUrls())
        return false;
    QString path;
    const QString refused = refusal(*data, &path, event->type() == QEvent::Drop);
    if (event->type() != QEvent::Drop) {
        if (refused.isEmpty()) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
            // Said once, as the drag comes in; the pointer keeps saying no.
            if (event->type() == QEvent::DragEnter)
                QToolTip::showText(FWatched->mapToGlobal(drag->position().toPoint()), refused, FWindow);
        }
        return true;
    }
    QToolTip::hideText();
    if (refused.isEmpty()) {
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
    } else {
        drag->ignore();
    }
    // After the drop, so that the program the file came from is free again.
    QMetaObject::invokeMethod(
        this,
        [this, path, refused] {
            if (refused.isEmpty())
                FRun([this, path] { FImport(path); });
            else
                FRun([refused] { throw TavoError(refused); });
        },
        Qt::QueuedConnection);
    return true;
}

QString TFileDrop::refusal(const QMimeData &data, QString *path, bool dropped)
{
    const QList<QUrl> urls = data.urls();
    if (urls.size() != 1 && !dropped)
        return QStringLiteral("ﾌｧｲﾙは1つずつﾄﾞﾛｯﾌﾟしてください｡");
    if (urls.size() != 1)
        return QStringLiteral("ﾌｧｲﾙは1つずつﾄﾞﾛｯﾌﾟしてください(%1個がﾄﾞﾛｯﾌﾟされました)｡").arg(urls.size());
    const QUrl &url = urls.first();
    if (!url.isLocalFile())
        return QStringLiteral("ﾌｧｲﾙではないため読み込めません: %1").arg(url.toDisplayString());
    *path = QDir::cleanPath(QDir::current().absoluteFilePath(url.toLocalFile()));
    const QString shown = QDir::toNativeSeparators(*path);
    const platform::FileStatus status = platform::fileStatus(*path);
    switch (status.kind) {
    case platform::FileStatus::Regular:
        return {};
    case platform::FileStatus::Directory:
        return QStringLiteral("ﾌｫﾙﾀﾞは読み込めません｡CSV ﾌｧｲﾙをﾄﾞﾛｯﾌﾟしてください: %1").arg(shown);
    case platform::FileStatus::Other:
        return QStringLiteral("通常のﾌｧｲﾙではないため読み込めません: %1").arg(shown);
    case platform::FileStatus::Missing:
        break;
    }
    return QStringLiteral("ﾌｧｲﾙ「%1」を開けません: %2").arg(shown, platform::systemErrorText(status.error));
}
