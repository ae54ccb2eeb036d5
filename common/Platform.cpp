#include "common/Platform.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdint>
#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

bool runningAsSuperuser()
{
#ifdef Q_OS_WIN
    return false;
#else
    return ::geteuid() == 0;
#endif
}

std::error_code replaceFile(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    const auto wide = [](const QString &path) { return reinterpret_cast<const wchar_t *>(path.utf16()); };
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
    // What the user is told is why the target could not be replaced.
    return {static_cast<int>(moveError), std::system_category()};
#else
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return {};
    return {errno, std::generic_category()};
#endif
}

bool isWindowsDeviceName(const QString &path)
{
    if (path.startsWith(QLatin1String("\\\\.\\")) || path.startsWith(QLatin1String("//./")))
        return true;
    QStringView name(path);
    name = name.mid(std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    if (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter() && name[0].unicode() < 0x80)
        name = name.mid(2); // "C:nul", relative to the drive's current folder
    for (const QChar stop : {QLatin1Char('.'), QLatin1Char(':')}) {
        if (const qsizetype end = name.indexOf(stop); end >= 0)
            name = name.left(end);
    }
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    for (const char *device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (name.compare(QLatin1String(device), Qt::CaseInsensitive) == 0)
            return true;
    }
    if (name.size() != 4
        || !(name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)
             || name.startsWith(QLatin1String("LPT"), Qt::CaseInsensitive)))
        return false;
    const QChar port = name[3];
    return (port >= QLatin1Char('0') && port <= QLatin1Char('9')) || port == QChar(0x00B9) || port == QChar(0x00B2)
        || port == QChar(0x00B3);
}

#ifdef Q_OS_WIN

FileOpenResult openRegularFile(QFile &file, const QString &path)
{
    FileOpenResult r;
    // Never opened: opening COM1 or LPT1 talks to a port.
    if (isWindowsDeviceName(path)) {
        r.notRegular = true;
        return r;
    }
    const auto systemError = [] { return std::error_code(static_cast<int>(::GetLastError()), std::system_category()); };
    // Opened first and looked at afterwards, so what is read is what was
    // looked at. Backup semantics open a folder too, to be told apart.
    const QString native = QDir::toNativeSeparators(path);
    const HANDLE handle = ::CreateFileW(reinterpret_cast<const wchar_t *>(native.utf16()), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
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

#else

FileOpenResult openRegularFile(QFile &file, const QString &path)
{
    FileOpenResult r;
    const QByteArray name = QFile::encodeName(path);
    const auto systemError = [] { return std::error_code(errno, std::generic_category()); };
    const auto refuse = [&r](const struct ::stat &st) {
        if (S_ISDIR(st.st_mode))
            r.error = std::make_error_code(std::errc::is_a_directory);
        else if (!S_ISREG(st.st_mode))
            r.notRegular = true;
        return r.error || r.notRegular;
    };
    // Looked at before opening: opening a FIFO blocks, opening some devices
    // does something.
    struct ::stat st {};
    if (::stat(name.constData(), &st) != 0) {
        r.error = systemError();
        return r;
    }
    if (refuse(st))
        return r;
    // The path may be replaced between the look and the open: open without
    // blocking and look again at what was opened.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        r.error = systemError();
        return r;
    }
    if (::fstat(fd, &st) != 0) {
        r.error = systemError();
        ::close(fd);
        return r;
    }
    if (refuse(st)) {
        ::close(fd);
        return r;
    }
    // Reads of a regular file block as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        r.error = systemError();
        ::close(fd);
        return r;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        r.error = std::make_error_code(std::errc::io_error);
        return r;
    }
    r.opened = true;
    return r;
}

#endif

namespace {

// How many bytes the code page 932 character at the start of text takes: 1
// or 2; 0 when its first byte starts none (a stray byte, or a lead byte
// without a trail byte after it). The same on every system, so that only
// the mapping of whole characters is left to the system.
std::size_t shiftJisLength(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80 || (lead >= 0xa1 && lead <= 0xdf))
        return 1;
    const bool paired = (lead >= 0x81 && lead <= 0x9f) || (lead >= 0xe0 && lead <= 0xfc);
    if (!paired || text.size() < 2)
        return 0;
    const auto trail = static_cast<unsigned char>(text[1]);
    return (trail >= 0x40 && trail <= 0x7e) || (trail >= 0x80 && trail <= 0xfc) ? 2 : 0;
}

#ifdef Q_OS_WIN

// Windows' own converter of code page 932.
class Cp932 {
public:
    // The characters of run, or nothing when part of it is no character.
    std::optional<QString> convert(std::string_view run) const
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
};

#else

// The C library's converter (glibc ships CP932 with its gconv modules,
// macOS's libiconv knows it too).
class Cp932 {
public:
    Cp932()
    {
        for (const char *name : {"CP932", "WINDOWS-31J", "SHIFT_JIS"}) {
            FConverter = ::iconv_open("UTF-8", name);
            if (FConverter != kNone)
                break;
        }
    }
    ~Cp932()
    {
        if (FConverter != kNone)
            ::iconv_close(FConverter);
    }
    Cp932(const Cp932 &) = delete;
    Cp932 &operator=(const Cp932 &) = delete;

    // The characters of run, or nothing when part of it is no character.
    std::optional<QString> convert(std::string_view run) const
    {
        if (FConverter == kNone)
            return std::nullopt;
        ::iconv(FConverter, nullptr, nullptr, nullptr, nullptr);
        // A one-byte katakana takes three bytes in UTF-8, a pair at most three.
        QByteArray out(static_cast<qsizetype>(run.size()) * 3, Qt::Uninitialized);
        char *in = const_cast<char *>(run.data());
        std::size_t inLeft = run.size();
        char *to = out.data();
        std::size_t outLeft = static_cast<std::size_t>(out.size());
        if (::iconv(FConverter, &in, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
            return std::nullopt;
        return QString::fromUtf8(out.constData(), out.size() - static_cast<qsizetype>(outLeft));
    }

private:
    static inline const iconv_t kNone = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
    iconv_t FConverter = kNone;
};

#endif

} // namespace

QString decodeShiftJis(std::string_view bytes)
{
    const Cp932 system;
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte < 0x80) {
            out += QLatin1Char(static_cast<char>(byte));
            ++at;
            continue;
        }
        // A run of characters goes to the system at once; when it refuses the
        // run, each character on its own, so one unknown pair costs one U+FFFD.
        std::size_t end = at;
        for (std::size_t n; end < bytes.size() && static_cast<unsigned char>(bytes[end]) >= 0x80
             && (n = shiftJisLength(bytes.substr(end))) > 0;)
            end += n;
        if (end == at) {
            out += QChar(QChar::ReplacementCharacter);
            ++at;
            continue;
        }
        const std::string_view run = bytes.substr(at, end - at);
        if (const std::optional<QString> text = system.convert(run)) {
            out += *text;
        } else {
            for (std::size_t i = 0; i < run.size();) {
                const std::size_t n = shiftJisLength(run.substr(i));
                const std::optional<QString> one = system.convert(run.substr(i, n));
                out += one ? *one : QString(QChar(QChar::ReplacementCharacter));
                i += n;
            }
        }
        at = end;
    }
    return out;
}

std::error_code lastSystemError()
{
#ifdef Q_OS_WIN
    return std::error_code(static_cast<int>(::GetLastError()), std::system_category());
#else
    return std::error_code(errno, std::generic_category());
#endif
}

void clearLastSystemError()
{
#ifdef Q_OS_WIN
    ::SetLastError(0);
#else
    errno = 0;
#endif
}

QString systemErrorText(const std::error_code &error)
{
    // Compared as portable conditions, so Windows codes map the same way.
    struct Known {
        std::errc condition;
        const char16_t *text;
    };
    static const Known known[] = {
        {std::errc::no_such_file_or_directory, u"ﾌｧｲﾙまたはﾌｫﾙﾀﾞがありません"},
        {std::errc::permission_denied, u"ｱｸｾｽする権限がありません"},
        {std::errc::operation_not_permitted, u"この操作は許可されていません"},
        {std::errc::is_a_directory, u"ﾌｧｲﾙではなくﾌｫﾙﾀﾞです"},
        {std::errc::not_a_directory, u"ﾊﾟｽの途中がﾌｫﾙﾀﾞではありません"},
        {std::errc::no_space_on_device, u"ﾃﾞｨｽｸの空きがありません"},
        {std::errc::read_only_file_system, u"読み取り専用の場所です"},
        {std::errc::file_exists, u"同じ名前のﾌｧｲﾙがすでにあります"},
        {std::errc::filename_too_long, u"ﾌｧｲﾙ名が長すぎます"},
        {std::errc::file_too_large, u"ﾌｧｲﾙが大きすぎます"},
        {std::errc::too_many_files_open, u"開いているﾌｧｲﾙが多すぎます"},
        {std::errc::device_or_resource_busy, u"ほかのﾌﾟﾛｸﾞﾗﾑが使用中です"},
        {std::errc::cross_device_link, u"別のﾄﾞﾗｲﾌﾞへは移動できません"},
        {std::errc::io_error, u"読み書きの途中でｴﾗｰが発生しました(入出力ｴﾗｰ)"},
        {std::errc::not_enough_memory, u"ﾒﾓﾘが足りません"},
        {std::errc::too_many_symbolic_link_levels, u"ｼﾝﾎﾞﾘｯｸﾘﾝｸが多すぎるか､ﾘﾝｸが循環しています"},
        {std::errc::too_many_files_open_in_system, u"ｼｽﾃﾑ全体で開いているﾌｧｲﾙが多すぎます"},
        {std::errc::value_too_large, u"ﾌｧｲﾙが大きすぎてこの方法では扱えません"},
        {std::errc::no_such_device_or_address, u"装置がないか､つながっていません"},
        {std::errc::no_such_device, u"装置がないか､つながっていません"},
        {std::errc::text_file_busy, u"実行中のﾌﾟﾛｸﾞﾗﾑのﾌｧｲﾙです"},
        {std::errc::resource_unavailable_try_again, u"いまは使えません｡しばらくしてからもう一度試してください"},
        {std::errc::operation_would_block, u"いまは使えません｡しばらくしてからもう一度試してください"},
        {std::errc::interrupted, u"操作が中断されました｡もう一度試してください"},
        {std::errc::bad_address, u"内部ｴﾗｰ(不正なｱﾄﾞﾚｽ)が発生しました"},
        {std::errc::invalid_argument, u"この場所やﾌｧｲﾙの種類では使えない操作です"},
        {std::errc::bad_file_descriptor, u"ﾌｧｲﾙが閉じられたか､読み込み用に開かれていません"},
        {std::errc::operation_not_supported, u"この場所やﾌｧｲﾙの種類では使えない操作です"},
        {std::errc::function_not_supported, u"この場所やﾌｧｲﾙの種類では使えない操作です"},
        {std::errc::timed_out, u"応答がありません(ﾈｯﾄﾜｰｸ上の場所なら､つながっているか確かめてください)"},
        {std::errc::no_lock_available, u"ﾌｧｲﾙをﾛｯｸできません"},
        {std::errc::resource_deadlock_would_occur, u"ﾌｧｲﾙをﾛｯｸできません"},
        {std::errc::host_unreachable, u"ﾈｯﾄﾜｰｸ上の場所につながりません"},
        {std::errc::network_unreachable, u"ﾈｯﾄﾜｰｸ上の場所につながりません"},
        {std::errc::network_down, u"ﾈｯﾄﾜｰｸ上の場所につながりません"},
        {std::errc::connection_reset, u"ﾈｯﾄﾜｰｸ上の場所との接続が切れました"},
        {std::errc::connection_aborted, u"ﾈｯﾄﾜｰｸ上の場所との接続が切れました"},
        {std::errc::not_connected, u"ﾈｯﾄﾜｰｸ上の場所との接続が切れました"},
    };
    for (const Known &k : known) {
        if (error == k.condition)
            return QString::fromUtf16(k.text);
    }
#ifndef Q_OS_WIN
    // POSIX errors without a portable name: a file on a network drive that
    // was replaced, a full quota, a medium in the wrong state.
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        switch (error.value()) {
#ifdef ESTALE
        case ESTALE:
            return QStringLiteral("ﾈｯﾄﾜｰｸ上のﾌｧｲﾙが置き換えられました｡もう一度開いてください");
#endif
#ifdef EDQUOT
        case EDQUOT:
            return QStringLiteral("ﾃﾞｨｽｸの使用量の上限に達しました");
#endif
#ifdef ENOMEDIUM
        case ENOMEDIUM:
            return QStringLiteral("ﾄﾞﾗｲﾌﾞにﾒﾃﾞｨｱが入っていません");
#endif
#ifdef EREMOTEIO
        case EREMOTEIO:
            return QStringLiteral("ﾈｯﾄﾜｰｸ上の場所で読み書きのｴﾗｰが発生しました");
#endif
        default:
            break;
        }
    }
#endif
    // Anything else still says something in Japanese, with the system's words.
    return QStringLiteral("ｼｽﾃﾑのｴﾗｰ %1(%2)").arg(error.value()).arg(QString::fromLocal8Bit(error.message()));
}

} // namespace platform
