#include "app/Dialogs.h"
#include "common/TavoError.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include <exception>
#include <new>
#include <utility>

namespace dialogs {
namespace {

void showBox(QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, QStringLiteral("tavo"), text, QMessageBox::Ok);
    box.adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = box.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        box.move(frame.topLeft());
    }
    box.exec();
}

Box &messageBox()
{
    static Box box = [](const QString &text) { showBox(QMessageBox::NoIcon, text); };
    return box;
}

Box &errorBox()
{
    static Box box = [](const QString &text) { showBox(QMessageBox::Critical, text); };
    return box;
}

} // namespace

void showMessage(const QString &text) { messageBox()(text); }
void showError(const QString &text) { errorBox()(text); }

Box setMessageBox(Box box) { return std::exchange(messageBox(), std::move(box)); }
Box setErrorBox(Box box) { return std::exchange(errorBox(), std::move(box)); }

void guarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const TavoError &e) {
        showError(e.message());
    } catch (const std::bad_alloc &) {
        showError(QStringLiteral("メモリが足りません。処理を中止しました。"));
    } catch (const std::exception &e) {
        showError(QStringLiteral("予期しないエラーが発生しました: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

} // namespace dialogs
