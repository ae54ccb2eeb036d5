#pragma once

#include <QString>

#include <functional>
#include <memory>

class QMessageBox;

// The program's boxes: a plain message (no icon, one OK button), the error
// box and a question with はい and いいえ, all captioned with the program's
// name and centred on the screen. Tests swap them through the setters so
// nothing waits on a real modal box.
namespace dialogs {

using Box = std::function<void(const QString &text)>;
// Answers a question: true for はい.
using Question = std::function<bool(const QString &text)>;

void showMessage(const QString &text);
void showError(const QString &text);
// Asks text; いいえ is the default answer, and closing the box says いいえ.
bool ask(const QString &text);

// Returns the previous box, so a test can put it back.
Box setMessageBox(Box box);
Box setErrorBox(Box box);
Question setQuestionBox(Question box);

// The box that showMessage (error false) or showError (error true) shows,
// not yet shown. Shown, it sits in the middle of the screen at its final
// size, its text wrapped.
std::unique_ptr<QMessageBox> makeBox(const QString &text, bool error);
// The box that ask shows, not yet shown, with its はい and いいえ buttons.
std::unique_ptr<QMessageBox> makeQuestion(const QString &text);

// The caption of the boxes: the name the program was started as (a renamed
// or linked executable shows its own name), without a ".exe" extension.
QString programTitle();
// The same for a given argv[0].
QString programTitle(const QString &argv0);

// Runs a command handler. An error that leaves it is shown in the error box
// and the program goes on; this is the one place that catches.
void guarded(const std::function<void()> &handler);

} // namespace dialogs
