#pragma once

// Files and the working folder of a test.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// Writes a test's file whole, replacing what was there; without it the test
// cannot go on.
inline QString writeTestFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        qFatal("cannot write the test file %s", qPrintable(path));
    return path;
}

// A file's whole content, or a text no file of a test holds, so a comparison
// fails with something readable when the file cannot be read.
inline QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Makes a folder the working folder for as long as it lives, and puts the
// previous one back however the test ends.
class CurrentDir {
public:
    explicit CurrentDir(const QString &dir) { FChanged = QDir::setCurrent(dir); }
    ~CurrentDir() { QDir::setCurrent(FPrevious); }
    CurrentDir(const CurrentDir &) = delete;
    CurrentDir &operator=(const CurrentDir &) = delete;
    bool changed() const { return FChanged; }

private:
    QString FPrevious = QDir::currentPath();
    bool FChanged = false;
};
