// The platform unit, continued (Platform.h): which file a path names, moving
// a file beside another, the processes that write or hold files, and the
// console.

#include "common/Platform.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#include <io.h>
#include <restartmanager.h>
#else
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

// The name as the file system compares it where it ignores case: accents in
// one form, case folded; Windows also drops the dots and blanks that end a
// name ("data.csv." opens data.csv).
QString foldedName(QString name)
{
#ifdef Q_OS_WIN
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
#endif
    return name.normalized(QString::NormalizationForm_C).toCaseFolded();
}

#ifdef Q_OS_WIN

std::error_code systemError() { return {static_cast<int>(::GetLastError()), std::system_category()}; }

const wchar_t *wide(const QString &path) { return reinterpret_cast<const wchar_t *>(path.utf16()); }

FileStatus statusOfHandle(HANDLE handle)
{
    FileStatus s;
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        s.kind = FileStatus::Other; // a pipe, a console or another device
        return s;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        s.error = systemError();
        return s;
    }
    s.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileStatus::Directory : FileStatus::Regular;
    s.identity = {info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return s;
}

// NTFS, FAT and exFAT ignore case unless a folder was made to heed it, which
// only developers' tools do.
bool folderIgnoresCase(const QString &) { return true; }

#else

std::error_code systemError() { return {errno, std::generic_category()}; }

FileStatus statusOf(const struct ::stat &st)
{
    FileStatus s;
    s.kind = S_ISREG(st.st_mode) ? FileStatus::Regular : S_ISDIR(st.st_mode) ? FileStatus::Directory : FileStatus::Other;
    s.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return s;
}

// The name with the case of every ASCII letter turned, or an empty text
// when it has none: a probe the same under every case rule.
QString otherCase(const QString &name)
{
    QString turned = name;
    bool changed = false;
    for (QChar &c : turned) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            c = QChar(c.unicode() - 'a' + 'A');
            changed = true;
        } else if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) {
            c = QChar(c.unicode() - 'A' + 'a');
            changed = true;
        }
    }
    return changed ? turned : QString();
}

bool listed(const QString &folder, const QString &name)
{
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        if (it.fileName() == name)
            return true;
    }
    return false;
}

// What an entry of folder says of the case rule of its file system: asked
// for under its name in the other case, it is found (the rule ignores case)
// or not. An entry whose name in the other case answers with another file
// number is that name's own file, unless the file system numbers its files
// anew on every look-up (exFAT through FUSE): then the folder lists no such
// name. Nothing when no entry has a letter to turn.
std::optional<bool> caseIgnoredByEntries(const QString &folder)
{
    const QDir dir(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (int tried = 0; it.hasNext() && tried < 8;) {
        it.next();
        const QString name = it.fileName();
        const QString other = otherCase(name);
        if (other.isEmpty())
            continue;
        ++tried;
        struct ::stat mine {}, theirs {};
        if (::lstat(QFile::encodeName(dir.filePath(name)).constData(), &mine) != 0)
            continue;
        if (::lstat(QFile::encodeName(dir.filePath(other)).constData(), &theirs) != 0) {
            if (errno == ENOENT)
                return false;
            continue;
        }
        if (mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino)
            return true;
        return !listed(folder, other);
    }
    return std::nullopt;
}

// Whether the file system of folder ignores case in names: asked of its
// entries, or of those of the folders above it on the same file system.
bool folderIgnoresCase(const QString &folder)
{
#ifdef _PC_CASE_SENSITIVE
    const long sensitive = ::pathconf(QFile::encodeName(folder).constData(), _PC_CASE_SENSITIVE);
    if (sensitive == 0 || sensitive == 1)
        return sensitive == 0;
#endif
    QString at = QDir::cleanPath(folder);
    struct ::stat start {};
    if (::stat(QFile::encodeName(at).constData(), &start) != 0)
        return false;
    for (;;) {
        if (const std::optional<bool> ignored = caseIgnoredByEntries(at))
            return *ignored;
        const QString parent = QFileInfo(at).absolutePath();
        struct ::stat above {};
        if (parent == at || ::stat(QFile::encodeName(parent).constData(), &above) != 0 || above.st_dev != start.st_dev)
            break;
        at = parent;
    }
    // Nothing to ask by: the system's own rule.
#ifdef Q_OS_DARWIN
    return true;
#else
    return false;
#endif
}

#endif

} // namespace

#ifdef Q_OS_WIN

FileStatus fileStatus(const QString &path)
{
    FileStatus s;
    // Never opened: opening COM1 talks to a port.
    if (isWindowsDeviceName(path)) {
        s.kind = FileStatus::Other;
        return s;
    }
    // Opened for its attributes only, sharing everything, so that no
    // other program's use is disturbed; backup semantics open folders.
    const QString native = QDir::toNativeSeparators(path);
    const HANDLE handle = ::CreateFileW(wide(native), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        s.error = systemError();
        return s;
    }
    s = statusOfHandle(handle);
    ::CloseHandle(handle);
    return s;
}

FileStatus fileStatus(const QFileDevice &file)
{
    const int fd = file.handle();
    const intptr_t handle = fd < 0 ? -1 : ::_get_osfhandle(fd);
    if (handle == -1) {
        FileStatus s;
        s.error = std::make_error_code(std::errc::bad_file_descriptor);
        return s;
    }
    return statusOfHandle(reinterpret_cast<HANDLE>(handle));
}

std::error_code moveFileNoReplace(const QString &from, const QString &to)
{
    if (::MoveFileExW(wide(QDir::toNativeSeparators(from)), wide(QDir::toNativeSeparators(to)), MOVEFILE_WRITE_THROUGH))
        return {};
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        return std::make_error_code(std::errc::file_exists);
    return {static_cast<int>(error), std::system_category()};
}

bool heldByAnotherProgram(const std::error_code &error)
{
    if (error.category() != std::system_category())
        return false;
    switch (error.value()) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return true;
    default:
        return false;
    }
}

QStringList programsUsing(const QString &path)
{
    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (::RmStartSession(&session, 0, key) != ERROR_SUCCESS)
        return {};
    QStringList names;
    const QString native = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    LPCWSTR files[] = {wide(native)};
    if (::RmRegisterResources(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS) {
        // Asked twice at most: the list may grow between the count and the fetch.
        UINT needed = 0, count = 0;
        DWORD reasons = 0;
        std::vector<RM_PROCESS_INFO> found;
        DWORD status = ::RmGetList(session, &needed, &count, nullptr, &reasons);
        for (int attempt = 0; status == ERROR_MORE_DATA && attempt < 2; ++attempt) {
            found.resize(needed);
            count = needed;
            status = ::RmGetList(session, &needed, &count, found.data(), &reasons);
        }
        if (status == ERROR_SUCCESS) {
            for (UINT i = 0; i < count && i < found.size(); ++i) {
                const QString name = QString::fromWCharArray(found[i].strAppName);
                if (!name.isEmpty() && !names.contains(name))
                    names << name;
            }
        }
    }
    ::RmEndSession(session);
    return names;
}

bool processRunning(qint64 pid)
{
    if (pid <= 0 || pid > qint64(MAXDWORD))
        return false;
    const HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return ::GetLastError() == ERROR_ACCESS_DENIED; // someone else's
    const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return running;
}

void reportOversizeWrites() {}

namespace {

HANDLE standardHandle(StandardStream stream)
{
    return ::GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

} // namespace

bool isWindowsConsole(StandardStream stream)
{
    DWORD mode = 0;
    const HANDLE handle = standardHandle(stream);
    return handle != INVALID_HANDLE_VALUE && handle && ::GetConsoleMode(handle, &mode);
}

bool writeWindowsConsole(StandardStream stream, QStringView text)
{
    const HANDLE handle = standardHandle(stream);
    // In pieces: old consoles refuse one large write.
    constexpr qsizetype piece = 8192;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype n = std::min(piece, text.size() - at);
        // A pair of surrogates stays whole.
        if (at + n < text.size() && text[at + n - 1].isHighSurrogate())
            --n;
        DWORD written = 0;
        if (!::WriteConsoleW(handle, text.utf16() + at, DWORD(n), &written, nullptr) || written == 0)
            return false;
        at += qsizetype(written);
    }
    return true;
}

#else

FileStatus fileStatus(const QString &path)
{
    struct ::stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        FileStatus s;
        s.error = systemError();
        return s;
    }
    return statusOf(st);
}

FileStatus fileStatus(const QFileDevice &file)
{
    struct ::stat st {};
    if (file.handle() < 0 || ::fstat(file.handle(), &st) != 0) {
        FileStatus s;
        s.error = file.handle() < 0 ? std::make_error_code(std::errc::bad_file_descriptor) : systemError();
        return s;
    }
    return statusOf(st);
}

std::error_code moveFileNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
    // A second name first, then the first one goes: the target is never
    // replaced, as rename would.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return {};
    }
    if (errno == EEXIST)
        return std::make_error_code(std::errc::file_exists);
    // File systems without hard links (FAT, exFAT): looked at, then renamed.
    struct ::stat st {};
    if (::lstat(target.constData(), &st) == 0)
        return std::make_error_code(std::errc::file_exists);
    if (std::rename(source.constData(), target.constData()) == 0)
        return {};
    return systemError();
}

bool heldByAnotherProgram(const std::error_code &error)
{
    return error == std::errc::device_or_resource_busy || error == std::errc::text_file_busy;
}

QStringList programsUsing(const QString &) { return {}; }

bool processRunning(qint64 pid)
{
    if (pid <= 0 || pid != qint64(pid_t(pid)))
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

void reportOversizeWrites()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

bool isWindowsConsole(StandardStream) { return false; }

bool writeWindowsConsole(StandardStream, QStringView) { return false; }

#endif

bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo first(a), second(b);
    const QString one = first.absoluteFilePath(), other = second.absoluteFilePath();
    if (one == other)
        return true;
    const auto identified = [](const FileStatus &s) {
        return s.kind == FileStatus::Regular || s.kind == FileStatus::Directory;
    };
    const FileStatus oneStatus = fileStatus(one), otherStatus = fileStatus(other);
    if (identified(oneStatus) && identified(otherStatus) && oneStatus.identity == otherStatus.identity)
        return true;
    // Two names in one folder (the folders compared alike, up to the root)
    // are one file where the folder ignores case, also before it exists.
    const QString folder = first.absolutePath(), otherFolder = second.absolutePath();
    if (folder == one || otherFolder == other || !sameFile(folder, otherFolder))
        return false;
    if (first.fileName() == second.fileName())
        return true;
    return foldedName(first.fileName()) == foldedName(second.fileName()) && folderIgnoresCase(folder);
}

} // namespace platform
