#pragma once

// The few calls that differ from one operating system to another. Nothing
// else in the program includes a system header.

#include <QString>

#include <string_view>
#include <system_error>

class QFile;

namespace platform {

// Whether the process runs with the rights of the system's superuser (root
// on Linux and macOS). Windows administrators are not counted: the web
// engine's sandbox works for them.
bool runningAsSuperuser();

// Moves the file `from` over `to` in one step, replacing `to` when it
// exists; on the same volume nobody ever sees a half-written `to`.
std::error_code replaceFile(const QString &from, const QString &to);

// Whether a shared library whose file name contains nameFragment (compared
// without regard to case) is loaded into this process.
bool libraryLoaded(const QString &nameFragment);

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

// The system's error of the last call that failed (errno, or GetLastError
// on Windows), and a way to clear it before a call that may not set it.
std::error_code lastSystemError();
void clearLastSystemError();

// Whether path names one of Windows' devices rather than a file: the last
// part of the path, up to its first "." or ":" and without trailing blanks,
// is CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-COM9 or LPT0-LPT9 (also with
// the superscripts 1-3), in any case; or the path lies in the device
// namespace (\\.\). Windows opens the device for such a name in any folder
// and with any suffix ("C:\data\nul.csv" is the null device). A plain check
// of the text, the same on every system; only Windows acts on it.
bool isWindowsDeviceName(const QString &path);

// Text in Windows' Shift-JIS (code page 932, as the Japan Meteorological
// Agency writes it) as characters, through the system's own converter: code
// page 932 on Windows, iconv elsewhere; never Qt's codecs, which depend on
// how Qt was built. Every byte or byte pair that is no character of that
// code page becomes one U+FFFD; ASCII stays as it is.
QString decodeShiftJis(std::string_view bytes);

// Every error that opening or reading a file can give, in Japanese
// ("アクセスする権限がありません"); any other error gets its number and the
// system's own words after a Japanese lead.
QString systemErrorText(const std::error_code &error);

} // namespace platform
