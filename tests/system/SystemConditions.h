#pragma once

// What the tests do with the operating system to set up the conditions they
// test under: special files, limits on a child process, another user, a
// small file system of its own, a folder that ignores case. One interface; each system has one file,
// SystemConditionsUnix.cpp or SystemConditionsWindows.cpp, chosen by the
// build. No test includes a system header or asks which system it runs on:
// it asks supports() and skips where the answer is no. Only the tests use
// this; the program's own system calls are in common/platform.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

class QProcess;

namespace conditions {

enum class Condition {
    // makeFifo: a FIFO in the file system.
    Fifo,
    // makeSocket: a local socket bound to a name in the file system.
    LocalSocket,
    // makeNullDevice (as root): a device node of one's own.
    DeviceNode,
    // /dev/null, /dev/zero, /dev/full and /dev/stdout name the system's
    // devices and this process's standard output.
    DeviceFiles,
    // QFile::link makes a symbolic link that every open follows, also one
    // to itself (not a Windows shortcut).
    SymbolicLinks,
    // A file in the temporary folder is a different file from its name in
    // other capitals (Linux's own file systems).
    CaseSensitiveNames,
    // Names such as NUL or CON.csv open one of the system's devices in
    // every folder (Windows).
    WindowsDeviceNames,
    // A name longer than the file system allows (255 characters) fails as
    // too long (Unix; Windows calls it an invalid name, Wine a missing file).
    NamesTooLong,
    // QFile::setPermissions can take the right to read a file away (Unix;
    // Windows keeps its rights in access lists that Qt does not set).
    ReadPermission,
    // A file that a program holds open without sharing deletion (as QFile
    // opens it there, and Excel) cannot be replaced or removed (Windows).
    OpenFilesStayPut,
    // limitFileSize: a child process that writes past a size limit gets an
    // error (EFBIG) or is ended, as after a shell's ulimit -f.
    FileSizeLimit,
    // limitHeap: a child process whose heap cannot grow past a limit.
    HeapLimit,
    // SmallFileSystem: a file system of a given size mounted on a folder.
    SmallFileSystem,
};

// Text as the agency writes it: Shift-JIS with Microsoft's additions (code
// page 932), made by the system's own converter (iconv; on Windows
// WideCharToMultiByte), so the fixtures do not depend on how Qt was built
// (without ICU it has no Shift-JIS). Ends the test program where the system
// cannot encode it.
QByteArray shiftJis(const QString &text);

// Whether this system has the condition at all; a test skips where it has
// not. Where it has, making it can still fail without the rights (root).
bool supports(Condition condition);

// Makes a FIFO at path, readable and writable by its owner alone. False on
// failure and where FIFOs are not supported.
bool makeFifo(const QString &path);

// Opens the FIFO at path for writing and closes it at once, without waiting
// for a reader: a reader blocked in its open or read of the FIFO returns.
// Nothing where FIFOs are not supported.
void openAndCloseFifo(const QString &path);

// A local socket bound to a name in the file system for as long as the
// object lives.
class BoundSocket {
public:
    // Binds a new socket to path, where nothing may be yet.
    explicit BoundSocket(const QString &path);
    ~BoundSocket();
    BoundSocket(const BoundSocket &) = delete;
    BoundSocket &operator=(const BoundSocket &) = delete;

    // False where the socket could not be made or bound, and where local
    // sockets are not supported.
    bool isBound() const { return FBound; }

private:
    int FHandle = -1;
    bool FBound = false;
};

// Makes a node at path for the system's null device (the device /dev/null
// is), so a test that writes to it by mistake costs the system nothing.
// False without the rights (root) and where not supported.
bool makeNullDevice(const QString &path);

// The child started by child may write files of at most bytes bytes; a
// write past that fails with EFBIG, or ends the child where it has not asked
// for the error. Call before the child starts. Nothing where not supported.
void limitFileSize(QProcess &child, qint64 bytes);

// The child started by child cannot grow its heap past bytes; the libraries
// and stacks it maps do not count. Call before the child starts. Nothing
// where not supported.
void limitHeap(QProcess &child, qint64 bytes);

// The child started by child runs as the user "nobody" (real and effective:
// Qt refuses to start where they differ), who writes only where anyone may.
// Call before the child starts. False without the rights (root) and where
// not supported.
bool runAsNobody(QProcess &child);

// While it lives, a process run by the superuser acts as the user "nobody"
// (its effective user), who reads only what anyone may. Nothing for anyone
// else, and where there is no such user.
class NotSuperuser {
public:
    NotSuperuser();
    ~NotSuperuser();
    NotSuperuser(const NotSuperuser &) = delete;
    NotSuperuser &operator=(const NotSuperuser &) = delete;

private:
    bool FSwitched = false;
};

// A file system of its own, of `bytes` bytes, mounted on a folder for as
// long as the object lives (tmpfs, as root).
class SmallFileSystem {
public:
    SmallFileSystem(const QString &folder, qint64 bytes);
    // A program may let go of its files there a moment late: the file system
    // is given that moment, and one still held is detached and goes once it
    // is free.
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    // False where it could not be mounted (without root) or is not supported.
    bool isMounted() const { return !FFolder.isEmpty(); }

private:
    QString FFolder; // empty: nothing mounted
};

// A folder whose file system ignores case in names, as the folders of
// Windows and macOS do: on Linux a small exFAT file system, made and mounted
// for as long as the object lives; on Windows a temporary folder.
class CaseBlindFolder {
public:
    // On Linux it needs root, a loop device and exFAT's tools (scripts/setup test).
    CaseBlindFolder();
    // Given the moment a program may take to let go of its files there, as
    // SmallFileSystem is.
    ~CaseBlindFolder();
    CaseBlindFolder(const CaseBlindFolder &) = delete;
    CaseBlindFolder &operator=(const CaseBlindFolder &) = delete;

    // Empty where the folder cannot be made.
    QString path() const { return FMount; }

private:
    QTemporaryDir FScratch;
    QString FDevice;
    QString FMount;
};

} // namespace conditions
