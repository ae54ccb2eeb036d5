#pragma once

// Everything that differs from one operating system to another, behind one
// interface. Each system has one file: PlatformUnix.cpp (Linux, the BSDs and
// macOS) or PlatformWindows.cpp, chosen by the build; Platform.cpp holds
// what every system shares. Nothing else in the program includes a system
// header or asks which system it runs on.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

class QFile;
class QFileDevice;
class QIODevice;

namespace platform {

// --- The process and the session ---

// Whether the process runs with the rights of the system's superuser (root
// on Linux and macOS). Windows administrators are not counted: the web
// engine's sandbox works for them.
bool runningAsSuperuser();

// Whether the process pid runs on this machine. A process that exists but
// belongs to someone else counts as running.
bool processRunning(qint64 pid);

// A write beyond the size limit of files (ulimit -f) fails with an error
// instead of ending the process (SIGXFSZ). Nothing on Windows.
void reportOversizeWrites();

// Whether the windows go to a display server that can be missing or out of
// reach (X11 or Wayland: Linux and the BSDs). Windows and macOS always have
// their desktop.
bool usesDisplayServer();

// Whether nothing names a display where one is needed: DISPLAY,
// WAYLAND_DISPLAY and QT_QPA_PLATFORM all empty. Qt would end the start
// with a fatal message.
bool displayServerUnnamed();

// Gives the process a runtime folder of its own (XDG_RUNTIME_DIR, mode
// 0700) where the session has none (root in a plain shell, xvfb-run):
// without one Qt and the web engine warn and share /tmp/runtime-<user>.
// Must come before the application object, which asks for it. The folder
// goes however the program ends: at exit, on an exception nobody catches,
// or through removePrivateRuntimeFolder. Nothing on Windows and macOS.
void makePrivateRuntimeFolder();
// Removes that folder now; nothing when there is none. For the ways out
// that pass no destructor (a fatal message).
void removePrivateRuntimeFolder();

// Puts language (a code such as "ja") first among the languages of the user
// interface, the user's own following it, where the system gives them to Qt
// through the environment: LANGUAGE, as gettext reads it, on Linux, the BSDs
// and macOS. Nothing on Windows, where Qt asks the user's settings. Before
// the application object exists.
void preferLanguage(const QByteArray &language);

// Why the web engine could not make its shared memory, which it needs or it
// ends the whole process: where that memory lives in a folder that some
// containers and chroots leave out or read-only (/dev/shm on Linux), a file
// is made there and removed. The folder and the system's reason when that
// fails; nothing otherwise, and nothing on systems without such a folder.
struct SharedMemoryProblem {
    QString folder;
    QString reason;
};
std::optional<SharedMemoryProblem> webEngineSharedMemoryProblem();

// --- Files ---

// Moves the file `from` over `to` in one step, replacing `to` when it
// exists; on the same volume nobody ever sees a half-written `to`. On
// Windows a `to` that another program holds open is tried once more with
// ReplaceFileW, which succeeds where the holder shares deletion. On failure
// both files keep their names and contents. Called through
// replaceWithComplete (SafeWrite.h), the one way the program replaces a file.
std::error_code replaceFile(const QString &from, const QString &to);

// Why this process may not write at path, a file or a folder (to make files
// in it), as the system would refuse the write: its reason (no right to
// write, a read-only file system), or none. Asked with the process's
// effective rights. On Windows none: its access lists answer only the write.
std::error_code writeAccessProblem(const QString &path);

// Moves `from` to `to` unless something already has the name `to`:
// file_exists then, and nothing moves.
std::error_code moveFileNoReplace(const QString &from, const QString &to);

// Hands what was written to the open file on to the disk itself, past the
// system's caches, so that a power cut after a replaceFile leaves the whole
// new content. Flush Qt's buffer first.
std::error_code flushToDisk(QFileDevice &file);

// How openRegularFile went.
struct FileOpenResult {
    bool opened = false;
    bool notRegular = false; // a FIFO, a device or a socket: refused, not read
    std::error_code error;   // the system's reason otherwise; is_a_directory for a folder
};

// Opens the file at `path` for reading into `file` when it is a regular file
// (a symbolic link counts as what it points to). Anything else is refused
// without a blocking open: a FIFO would wait for a writer forever and a
// device such as /dev/zero never ends.
FileOpenResult openRegularFile(QFile &file, const QString &path);

// Which file a path names, as the system numbers it: the device and the
// file's number on it (on Windows the volume's serial number and the file
// index). Equal for two paths exactly when they name the same file.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

// What lies at a path, looked at without opening anything but files and
// folders: a FIFO or a device is never opened. A symbolic link counts as
// what it points to; on Windows a device name (isWindowsDeviceName) is a
// device wherever it stands.
struct FileStatus {
    enum Kind { Missing, Regular, Directory, Other };
    Kind kind = Missing;
    FileIdentity identity; // of a regular file or a folder
    std::error_code error; // why it is Missing; no_such_file_or_directory when nothing is there
};
FileStatus fileStatus(const QString &path);
// The same for a file that is open already (standard output, say).
FileStatus fileStatus(const QFileDevice &file);

// The file a path names once every symbolic link on the way is followed as
// the system follows it: each link's text is read against the real folder
// the link lies in (a relative link inside a linked folder leads where the
// system says, not where the text seems to). The file need not exist: for a
// new name, the real folder plus the name. Empty, with the system's reason
// in *error, when a folder on the way cannot be reached or links loop.
QString resolvedPath(const QString &path, std::error_code *error);

// Whether a and b name one file: the same file identity, or two names in
// one folder that the folder's file system takes for the same (Windows and
// macOS ignore case, exFAT and FAT too; Windows drops trailing dots and
// blanks), links followed as resolvedPath follows them. Either may not exist
// yet.
bool sameFile(const QString &a, const QString &b);

// Whether path names one of Windows' devices rather than a file: the last
// part of the path, up to its first "." or ":" and without trailing blanks,
// is CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-COM9 or LPT0-LPT9 (also with
// the superscripts 1-3), in any case; or the path lies in the device
// namespace (\\.\). Windows opens the device for such a name in any folder
// and with any suffix ("C:\data\nul.csv" is the null device). A plain check
// of the text, the same on every system; only Windows acts on it.
bool isWindowsDeviceName(const QString &path);

// Whether a failed replace or write was refused because another program
// has the file open (a sharing or lock violation on Windows, a busy file
// elsewhere).
bool heldByAnotherProgram(const std::error_code &error);
// The names of the programs that have the file at path open, as the
// system's Restart Manager reports them; empty where it cannot tell (every
// system but Windows).
QStringList programsUsing(const QString &path);

// --- Errors ---

// The system's error of the last call that failed (errno, or GetLastError
// on Windows), and a way to clear it before a call that may not set it.
std::error_code lastSystemError();
void clearLastSystemError();

// Every error that opening or reading a file can give, in Japanese
// ("ｱｸｾｽする権限がありません"); any other error gets its number and the
// system's own words after a Japanese lead.
QString systemErrorText(const std::error_code &error);

// --- Text ---

// Text in Windows' Shift-JIS (code page 932, as the Japan Meteorological
// Agency writes it) as characters, through the system's own converter: code
// page 932 on Windows, iconv elsewhere; never Qt's codecs, which depend on
// how Qt was built. Every byte or byte pair that is no character of that
// code page becomes one U+FFFD; ASCII stays as it is.
QString decodeShiftJis(std::string_view bytes);

// Standard output or standard error, for text written to it as UTF-8.
enum class StandardStream { Output, Error };
// A device that shows such text on the console of stream where the console
// takes no bytes (a Windows console shows UTF-16 in any code page, given
// whole characters); nothing where the stream takes the bytes as they are
// (a file or a pipe, and every stream on other systems).
std::unique_ptr<QIODevice> openConsole(StandardStream stream);

} // namespace platform
