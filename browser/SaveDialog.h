#pragma once

#include <QString>

#include <functional>

class QFileDialog;
class QWidget;

// The program's "名前を付けて保存" dialog, not yet shown: Qt's own dialog in
// proposedPath's folder with its file name filled in, the file types of
// filter, and suffix added to a name typed without one. It never asks about
// replacing a file: the caller does, once it has checked the target. The
// caller owns it.
QFileDialog *createSaveDialog(QWidget *parent, const QString &proposedPath, const QString &filter,
                              const QString &suffix);

// Asks where to save: the chosen absolute path, or an empty text when the
// user cancels (or the dialog's parent goes meanwhile). The dialog of
// createSaveDialog, shown modally, unless setSaveDialog replaced it.
QString askSavePath(QWidget *parent, const QString &proposedPath, const QString &filter, const QString &suffix);

// What stands in for the dialog: the chosen absolute path, or an empty text
// for a cancel. Must not throw.
using SaveDialog = std::function<QString(QWidget *parent, const QString &proposedPath)>;
// Replaces the dialog wherever the program asks where to save (tests); an
// empty function restores Qt's own.
void setSaveDialog(SaveDialog dialog);
