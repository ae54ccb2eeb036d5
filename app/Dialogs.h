#pragma once

#include <QString>
#include <QStringList>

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
// size, its text in lines that wrapLines broke, as wide as the longest.
// Qt's own box would break Japanese between any two characters.
std::unique_ptr<QMessageBox> makeBox(const QString &text, bool error);
// The box that ask shows, not yet shown, with its はい and いいえ buttons.
std::unique_ptr<QMessageBox> makeQuestion(const QString &text);

// The width of a text on the screen.
using Advance = std::function<int(const QString &text)>;
// Breaks each line of text that is wider than width into lines that are
// not: after 、。､｡ and the like where the line keeps at least half the
// width, else between phrases (where a run of hiragana ends, before an
// opening bracket, after a closing one or after a space, a path's "/" or
// "\"), else where it must. A line never begins with a closing mark,
// 、。, a small kana or a long vowel mark, never ends with an opening
// bracket, and a run of ASCII characters (a number, a name, a path between
// its separators) is not broken unless it is wider than width itself. Joined with line ends, the lines are text
// with line ends added.
QStringList wrapLines(const QString &text, int width, const Advance &advance);

// The caption of the boxes: the name the program was started as (a renamed
// or linked executable shows its own name), without a ".exe" extension.
QString programTitle();
// The same for a given argv[0].
QString programTitle(const QString &argv0);

// Runs a command handler. An error that leaves it is shown in the error box
// and the program goes on; this is the one place that catches.
void guarded(const std::function<void()> &handler);

} // namespace dialogs
