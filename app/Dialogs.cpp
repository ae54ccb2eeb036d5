#include "app/Dialogs.h"
#include "common/TavoError.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <exception>
#include <new>
#include <utility>

namespace dialogs {
namespace {

Box &messageBox()
{
    static Box box = [](const QString &text) { makeBox(text, false)->exec(); };
    return box;
}

Box &errorBox()
{
    static Box box = [](const QString &text) { makeBox(text, true)->exec(); };
    return box;
}

Question &questionBox()
{
    static Question box = [](const QString &text) {
        const std::unique_ptr<QMessageBox> box = makeQuestion(text);
        box->exec();
        return box->buttonRole(box->clickedButton()) == QMessageBox::YesRole;
    };
    return box;
}

} // namespace

std::unique_ptr<QMessageBox> makeQuestion(const QString &text)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, programTitle(), text, QMessageBox::NoButton);
    // The program's own words, whatever translations Qt has at hand.
    box->addButton(QStringLiteral("はい"), QMessageBox::YesRole);
    QPushButton *no = box->addButton(QStringLiteral("いいえ"), QMessageBox::NoRole);
    box->setDefaultButton(no);
    box->setEscapeButton(no);
    return box;
}

std::unique_ptr<QMessageBox> makeBox(const QString &text, bool error)
{
    // Not moved: Qt centres a box that was never moved on the screen as it
    // shows it, once the box has wrapped its text and taken its final size.
    // A box moved to the centre before that grows off-centre.
    return std::make_unique<QMessageBox>(error ? QMessageBox::Critical : QMessageBox::NoIcon, programTitle(), text,
                                         QMessageBox::Ok);
}

QString programTitle(const QString &argv0)
{
    // Only ".exe" goes: on other systems a dot in a program's name is part of
    // the name ("tavo-1.2" stays whole).
    QString name = QFileInfo(argv0).fileName();
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name.isEmpty() ? QStringLiteral("tavo") : name;
}

QString programTitle()
{
    const QStringList args = QCoreApplication::arguments();
    return programTitle(args.isEmpty() ? QString() : args.first());
}

void showMessage(const QString &text) { messageBox()(text); }
void showError(const QString &text) { errorBox()(text); }
bool ask(const QString &text) { return questionBox()(text); }

Box setMessageBox(Box box) { return std::exchange(messageBox(), std::move(box)); }
Box setErrorBox(Box box) { return std::exchange(errorBox(), std::move(box)); }
Question setQuestionBox(Question box) { return std::exchange(questionBox(), std::move(box)); }

void guarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const std::exception &e) {
        showError(failureMessage(e));
    }
}

} // namespace dialogs
