// The platform unit on Linux, the BSDs and macOS (Platform.h): POSIX calls,
// iconv, and the session of an X11 or Wayland desktop.

#include "common/platform/Platform.h"
#include "common/platform/PlatformInternal.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::error_code systemError() { return {errno, std::generic_category()}; }

} // namespace

// --- The process and the session ---

bool runningAsSuperuser() { return ::geteuid() == 0; }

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

bool usesDisplayServer()
{
#ifdef Q_OS_DARWIN
    return false;
#else
    return true; // X11 or Wayland
#endif
}

bool displayServerUnnamed()
{
    return usesDisplayServer() && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

namespace {

// The private runtime folder while it exists.
QString &runtimeFolder()
{
    static QString path;
    return path;
}

} // namespace

void removePrivateRuntimeFolder()
{
    if (QString &path = runtimeFolder(); !path.isEmpty()) {
        QDir(path).removeRecursively();
        path.clear();
    }
}

void makePrivateRuntimeFolder()
{
    if (!usesDisplayServer() || !qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    // Named with the process, so that one a forced end (SIGTERM, SIGKILL)
    // left is known as ours and swept once its process has gone.
    const QDir temp(QDir::tempPath());
    static const QRegularExpression ours(QStringLiteral("^tavo-runtime-([0-9]{1,10})-[A-Za-z0-9]{6}$"));
    for (const QString &name : temp.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = ours.match(name);
        if (match.hasMatch() && !processRunning(match.captured(1).toLongLong()))
            QDir(temp.absoluteFilePath(name)).removeRecursively();
    }
    QTemporaryDir folder(temp.absoluteFilePath(QStringLiteral("tavo-runtime-%1-XXXXXX").arg(::getpid()))); // mode 0700
    if (!folder.isValid())
        return;
    folder.setAutoRemove(false);
    runtimeFolder() = folder.path();
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.path()));
    // The ways a failed start takes past the destructors: exit() called
    // inside a library, an exception nobody catches.
    std::atexit(removePrivateRuntimeFolder);
    static const std::terminate_handler previousTerminate = std::set_terminate([] {
        removePrivateRuntimeFolder();
        previousTerminate ? previousTerminate() : std::abort();
    });
}

void preferLanguage(const QByteArray &language)
{
    const QByteArray languages = qgetenv("LANGUAGE");
    qputenv("LANGUAGE", languages.isEmpty() ? language : language + ':' + languages);
}

std::optional<SharedMemoryProblem> webEngineSharedMemoryProblem()
{
#ifdef Q_OS_LINUX
    const QString folder = QStringLiteral("/dev/shm");
    QTemporaryFile probe(folder + QStringLiteral("/tavo-XXXXXX"));
    if (!probe.open())
        return SharedMemoryProblem{folder, probe.errorString()};
#endif
    return std::nullopt;
}

// --- Files ---

std::error_code replaceFile(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return {};
    return systemError();
}

std::error_code writeAccessProblem(const QString &path)
{
    // AT_EACCESS: the effective user, who does the write, not the real one.
    if (::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0)
        return {};
    return {errno, std::generic_category()};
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

std::error_code flushToDisk(QFileDevice &file)
{
    if (file.handle() < 0)
        return std::make_error_code(std::errc::bad_file_descriptor);
    if (::fsync(file.handle()) == 0)
        return {};
    return systemError();
}

FileOpenResult openRegularFile(QFile &file, const QString &path)
{
    FileOpenResult r;
    const QByteArray name = QFile::encodeName(path);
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

namespace {

FileStatus statusOf(const struct ::stat &st)
{
    FileStatus s;
    s.kind = S_ISREG(st.st_mode) ? FileStatus::Regular : S_ISDIR(st.st_mode) ? FileStatus::Directory : FileStatus::Other;
    s.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return s;
}

} // namespace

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

bool heldByAnotherProgram(const std::error_code &error)
{
    return error == std::errc::device_or_resource_busy || error == std::errc::text_file_busy;
}

QStringList programsUsing(const QString &) { return {}; }

namespace internal {

QString foldedName(const QString &name) { return name.normalized(QString::NormalizationForm_C).toCaseFolded(); }

} // namespace internal

namespace {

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

} // namespace

namespace internal {

// Asked of the folder's entries, or of those of the folders above it on the
// same file system.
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

} // namespace internal

// --- Errors ---

std::error_code lastSystemError() { return systemError(); }

void clearLastSystemError() { errno = 0; }

namespace internal {

// POSIX errors without a portable name: a file on a network drive that was
// replaced, a full quota, a medium in the wrong state.
QString systemOnlyErrorText(const std::error_code &error)
{
    if (error.category() != std::generic_category() && error.category() != std::system_category())
        return {};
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
        return {};
    }
}

// --- Text ---

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));

iconv_t converterOf(void *handle) { return handle ? static_cast<iconv_t>(handle) : kNoConverter; }

} // namespace

// The C library's converter (glibc ships CP932 with its gconv modules,
// macOS's libiconv knows it too).
Cp932::Cp932()
{
    for (const char *name : {"CP932", "WINDOWS-31J", "SHIFT_JIS"}) {
        const iconv_t converter = ::iconv_open("UTF-8", name);
        if (converter != kNoConverter) {
            FConverter = converter;
            break;
        }
    }
}

Cp932::~Cp932()
{
    if (FConverter)
        ::iconv_close(converterOf(FConverter));
}

std::optional<QString> Cp932::convert(std::string_view run) const
{
    if (!FConverter)
        return std::nullopt;
    const iconv_t converter = converterOf(FConverter);
    ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
    // A one-byte katakana takes three bytes in UTF-8, a pair at most three.
    QByteArray out(static_cast<qsizetype>(run.size()) * 3, Qt::Uninitialized);
    char *in = const_cast<char *>(run.data());
    std::size_t inLeft = run.size();
    char *to = out.data();
    std::size_t outLeft = static_cast<std::size_t>(out.size());
    if (::iconv(converter, &in, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
        return std::nullopt;
    return QString::fromUtf8(out.constData(), out.size() - static_cast<qsizetype>(outLeft));
}

} // namespace internal

std::unique_ptr<QIODevice> openConsole(StandardStream) { return nullptr; }

} // namespace platform
