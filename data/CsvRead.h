#pragma once

// Reading a file for the import: whole, bounded, and refused when it changes
// while it is read.

#include <QByteArray>
#include <QIODevice>
#include <QString>

// The largest file the import reads. The agency's files stay well under
// 10 MB; anything bigger than this is not one of them, and a file that keeps
// growing (or a device behind a link) stops here instead of filling memory.
inline constexpr qint64 kMaxImportBytes = qint64(64) << 20;

// Opens the file at path (a regular file only, never opened in a way that
// could block) and reads it whole, at most kMaxImportBytes; a file that
// changes while it is read is refused. Raises a Japanese message that names
// the file.
QByteArray readCsvFile(const QString &path);

// Reads the device whole, at most kMaxImportBytes + 1 bytes of it; a read
// error, a file above the limit, or a file that another program changes
// while it is read (a download still running, a save), is raised with
// displayName.
QByteArray readCsvDevice(QIODevice &in, const QString &displayName);
