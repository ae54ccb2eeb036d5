#pragma once

#include <QString>

#include <functional>

// The program's two boxes: a plain message (no icon, one OK button, caption
// "tavo", centred on the screen) and the error box. Tests swap them through
// the setters so nothing waits on a real modal box.
namespace dialogs {

using Box = std::function<void(const QString &text)>;

void showMessage(const QString &text);
void showError(const QString &text);

// Returns the previous box, so a test can put it back.
Box setMessageBox(Box box);
Box setErrorBox(Box box);

// Runs a command handler. An error that leaves it is shown in the error box
// and the program goes on; this is the one place that catches.
void guarded(const std::function<void()> &handler);

} // namespace dialogs
