// The platform unit on Windows (Platform.h): the Windows API in its wide
// forms, the C runtime's file descriptors where Qt hands them out, and the
// Restart Manager.

#include "common/platform/ConsoleDevice.h"
#include "common/platform/Platform.h"
#include "common/platform/PlatformInternal.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <algorithm>
#include <vector>

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <restartmanager.h>

namespace platform {

namespace {

std::error_code systemError() { return {static_cast<int>(::GetLastError()), std::system_category()}; }

const wchar_t *wide(const QString &path) { return reinterpret_cast<const wchar_t *>(path.utf16()); }

} // namespace

// --- The process and the session ---

bool runningAsSuperuser() { return false; }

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

bool usesDisplayServer() { return false; }

bool displayServerUnnamed() { return false; }

void makePrivateRuntimeFolder() {}

void removePrivateRuntimeFolder() {}

void preferLanguage(const QByteArray &) {}

std::optional<SharedMemoryProblem> webEngineSharedMemoryProblem() { return std::nullopt; }

// --- Files ---

std::error_code replaceFile(const QString &from, const QString &to)
{
    const QString source = QDir::toNativeSeparators(from), target = QDir::toNativeSeparators(to);
    if (::MoveFileExW(wide(source), wide(target), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    const DWORD moveError = ::GetLastError();
    if (moveError != ERROR_ACCESS_DENIED && moveError != ERROR_SHARING_VIOLATION && moveError != ERROR_LOCK_VIOLATION)
        return {static_cast<int>(moveError), std::system_category()};
    // A program that opened the target sharing deletion (as editors do)
    // lets ReplaceFileW give the name new content. The old content goes to
    // a backup first, so that a failure half-way leaves it under a known
    // name, put back at once.
    const QString backup = source + QStringLiteral(".old");
    if (::ReplaceFileW(wide(target), wide(source), wide(backup), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        ::DeleteFileW(wide(backup));
        return {};
    }
    const DWORD replaceError = ::GetLastError();
    if (replaceError == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
        ::MoveFileExW(wide(backup), wide(target), MOVEFILE_WRITE_THROUGH);
    // What the user is told is why the target could not be replaced. A
    // holder that shares no deletion (Excel) shows as "access denied" to
    // MoveFileExW and as the sharing violation it is to ReplaceFileW.
    if (replaceError == ERROR_SHARING_VIOLATION || replaceError == ERROR_LOCK_VIOLATION
        || replaceError == ERROR_USER_MAPPED_FILE)
        return {static_cast<int>(replaceError), std::system_category()};
    return {static_cast<int>(moveError), std::system_category()};
}

std::error_code writeAccessProblem(const QString &) { return {}; }

std::error_code moveFileNoReplace(const QString &from, const QString &to)
{
    if (::MoveFileExW(wide(QDir::toNativeSeparators(from)), wide(QDir::toNativeSeparators(to)), MOVEFILE_WRITE_THROUGH))
        return {};
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        return std::make_error_code(std::errc::file_exists);
    return {static_cast<int>(error), std::system_category()};
}

namespace {

// The system's handle of a file Qt opened, or INVALID_HANDLE_VALUE.
HANDLE handleOf(const QFileDevice &file)
{
    const int fd = file.handle();
    const intptr_t handle = fd < 0 ? -1 : ::_get_osfhandle(fd);
    return handle == -1 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(handle);
}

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

} // namespace

std::error_code flushToDisk(QFileDevice &file)
{
    const HANDLE handle = handleOf(file);
    if (handle == INVALID_HANDLE_VALUE)
        return std::make_error_code(std::errc::bad_file_descriptor);
    if (::FlushFileBuffers(handle))
        return {};
    return systemError();
}

FileOpenResult openRegularFile(QFile &file, const QString &path)
{
    FileOpenResult r;
    // Never opened: opening COM1 or LPT1 talks to a port.
    if (isWindowsDeviceName(path)) {
        r.notRegular = true;
        return r;
    }
    // Opened first and looked at afterwards, so what is read is what was
    // looked at. Backup semantics open a folder too, to be told apart.
    const QString native = QDir::toNativeSeparators(path);
    const HANDLE handle = ::CreateFileW(wide(native), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS,
                                        nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        r.error = systemError();
        return r;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        r.notRegular = true; // a pipe, a console or another device
    } else if (!::GetFileInformationByHandle(handle, &info)) {
        r.error = systemError();
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        r.error = std::make_error_code(std::errc::is_a_directory);
    }
    if (r.notRegular || r.error) {
        ::CloseHandle(handle);
        return r;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        r.error = std::make_error_code(std::errc::too_many_files_open);
        return r;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::_close(fd);
        r.error = std::make_error_code(std::errc::io_error);
        return r;
    }
    r.opened = true;
    return r;
}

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
    const HANDLE handle = handleOf(file);
    if (handle == INVALID_HANDLE_VALUE) {
        FileStatus s;
        s.error = std::make_error_code(std::errc::bad_file_descriptor);
        return s;
    }
    return statusOfHandle(handle);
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

namespace internal {

QString foldedName(const QString &name)
{
    QString kept = name;
    while (kept.endsWith(QLatin1Char('.')) || kept.endsWith(QLatin1Char(' ')))
        kept.chop(1);
    return kept.normalized(QString::NormalizationForm_C).toCaseFolded();
}

// NTFS, FAT and exFAT ignore case unless a folder was made to heed it, which
// only developers' tools do.
bool folderIgnoresCase(const QString &) { return true; }

} // namespace internal

// --- Errors ---

std::error_code lastSystemError() { return systemError(); }

void clearLastSystemError() { ::SetLastError(0); }

namespace internal {

QString systemOnlyErrorText(const std::error_code &) { return {}; }

// --- Text ---

// Windows' own converter of code page 932 needs no handle.
Cp932::Cp932() = default;

Cp932::~Cp932() = default;

std::optional<QString> Cp932::convert(std::string_view run) const
{
    const auto *in = run.data();
    const int size = static_cast<int>(run.size());
    const int n = ::MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, in, size, nullptr, 0);
    if (n <= 0)
        return std::nullopt;
    QString out(n, Qt::Uninitialized);
    if (::MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, in, size, reinterpret_cast<wchar_t *>(out.data()), n) != n)
        return std::nullopt;
    return out;
}

} // namespace internal

namespace {

HANDLE standardHandle(StandardStream stream)
{
    return ::GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// Writes text to the console behind handle, in pieces: old consoles refuse
// one large write.
bool writeConsole(HANDLE handle, QStringView text)
{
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

} // namespace

std::unique_ptr<QIODevice> openConsole(StandardStream stream)
{
    const HANDLE handle = standardHandle(stream);
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !handle || !::GetConsoleMode(handle, &mode))
        return nullptr;
    return std::make_unique<ConsoleDevice>([handle](QStringView text) { return writeConsole(handle, text); });
}

} // namespace platform
