#pragma once

// The rule every file the program writes follows: the target is checked
// before the work, and a file is replaced only by a complete one.

#include <QList>
#include <QString>

#include <functional>
#include <system_error>

class QIODevice;

// A file that must never be written over, and what it is to the user
// ("読み込む CSV ファイル"), for the refusal's text.
struct KeptFile {
    QString path;
    QString role;
};

// Why nothing may be written at path, or an empty text: one of the kept
// files however the name is spelt (platform::sameFile), a folder, anything
// but a regular file (a device or a FIFO: a file written "over" them would
// take their place), a folder that is not there, or a file or folder the
// user may not write (no right, a read-only file system), with the system's
// reason. In Japanese.
QString writeTargetProblem(const QString &path, const QList<KeptFile> &kept);

// Puts the complete file `complete` in path's place in one step
// (platform::replaceFile): path holds either what it held or the whole new
// file, never part of it. On failure both keep their names and contents, and
// the system's reason is returned. The one way the program replaces a file:
// writeFileWhole for a file it writes, a download for the file the web
// engine wrote.
std::error_code replaceWithComplete(const QString &complete, const QString &path);

// Writes the file at path whole or not at all: write fills a new file beside
// it, which takes path's place (replaceWithComplete) only once everything
// reached the disk. It keeps the permissions of the file it replaces, and a
// file it may not write stays as it is; a path that is a symbolic link stays
// one, and the file it leads to is replaced. write returns false when it
// could not write. A failure raises TavoError "<what>をファイル「<path>」に
// 保存できません: <the system's reason>", and path keeps what it held. The
// target is not checked here.
void writeFileWhole(const QString &path, const QString &what, const std::function<bool(QIODevice &)> &write);

// The name a file is written under before it takes target's place (a save
// or a download): "<target>.<pid>-<host>-<8 hex digits>.part" beside it,
// where pid is the writing process and host the first 8 hex digits of the
// SHA-1 of its machine's name (a folder on a network drive holds other
// machines' files, whose writers cannot be asked after). No file has that
// name yet.
QString newPartialPath(const QString &target);

// Removes from folder what writers that have ended left (a crash or a
// forced end): only names of newPartialPath's form, and the web engine's
// "<that>.download" of them, of this machine's processes that no longer
// run. A running writer's (this process', another copy of tavo's) and
// another machine's stay.
void removeLeftovers(const QString &folder);

// The one question asked before a file the user chose is replaced: the save
// dialogs do not ask, so that a target the program refuses is refused
// without a question first.
QString replaceQuestion(const QString &path);

// The system's reason after a failed write, in Japanese, or fallback.
QString writeFailure(const QString &fallback);
