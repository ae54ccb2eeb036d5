#pragma once

#include <QString>

class QFileDialog;
class QWidget;

// The program's "名前を付けて保存" dialog, not yet shown: Qt's own dialog in
// proposedPath's folder with its file name filled in, the file types of
// filter, and suffix added to a name typed without one. It never asks about
// replacing a file: the caller does, once it has checked the target. The
// caller owns it.
QFileDialog *createSaveDialog(QWidget *parent, const QString &proposedPath, const QString &filter,
                              const QString &suffix);

// Shows dialog modally and deletes it: the chosen absolute path, or an empty
// text when the user cancels (or the dialog's parent goes meanwhile).
QString askSavePath(QFileDialog *dialog);
