// The tests' system conditions on Linux (SystemConditions.h); the other Unix
// systems have the POSIX ones, not /dev/full, tmpfs or Linux's device numbers.

#include "SystemConditions.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <iconv.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/sysmacros.h>
#endif

namespace conditions {

namespace {

QByteArray nativePath(const QString &path) { return QFile::encodeName(path); }

// Runs a program to its end, its standard output into output or dropped;
// whether it succeeded.
bool run(const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!output)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    const bool ok = process.waitForFinished(30'000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return ok;
}

// Unmounts the file system on folder once nothing holds it, or detaches it
// after 10 s; it goes when it is free.
void unmount(const QString &folder)
{
    if (!QTest::qWaitFor([&folder] { return run(QStringLiteral("umount"), {folder}); }, 10'000))
        run(QStringLiteral("umount"), {QStringLiteral("-l"), folder});
}

} // namespace

QByteArray shiftJis(const QString &text)
{
    const iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == iconv_t(-1))
        qFatal("no Shift-JIS (CP932) in iconv");
    QByteArray in = text.toUtf8();
    QByteArray out(in.size() * 2 + 1, Qt::Uninitialized);
    char *from = in.data(), *to = out.data();
    std::size_t left = std::size_t(in.size()), room = std::size_t(out.size());
    const bool ok = iconv(cd, &from, &left, &to, &room) != std::size_t(-1) && left == 0;
    iconv_close(cd);
    if (!ok)
        qFatal("the test's text has no Shift-JIS (CP932) form");
    out.truncate(to - out.data());
    return out;
}

bool supports(Condition condition)
{
    switch (condition) {
    case Condition::Fifo:
    case Condition::LocalSocket:
    case Condition::SymbolicLinks:
    case Condition::ReadPermission:
    case Condition::NamesTooLong:
        return true;
    case Condition::DeviceNode:
    case Condition::DeviceFiles:
    case Condition::CaseSensitiveNames:
    case Condition::FileSizeLimit:
    case Condition::HeapLimit:
    case Condition::SmallFileSystem:
#ifdef Q_OS_LINUX
        return true;
#else
        return false;
#endif
    case Condition::WindowsDeviceNames:
    case Condition::OpenFilesStayPut:
        return false;
    }
    return false;
}

bool makeFifo(const QString &path) { return ::mkfifo(nativePath(path).constData(), 0600) == 0; }

void openAndCloseFifo(const QString &path)
{
    const int fd = ::open(nativePath(path).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
}

BoundSocket::BoundSocket(const QString &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = nativePath(path);
    if (name.size() >= qsizetype(sizeof address.sun_path))
        return;
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    FHandle = ::socket(AF_UNIX, SOCK_STREAM, 0);
    FBound = FHandle >= 0 && ::bind(FHandle, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
}

BoundSocket::~BoundSocket()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

bool makeNullDevice(const QString &path)
{
#ifdef Q_OS_LINUX
    // Linux's null device is character device 1, 3.
    return ::mknod(nativePath(path).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
#else
    Q_UNUSED(path);
    return false;
#endif
}

void limitFileSize(QProcess &child, qint64 bytes)
{
    // As a shell's ulimit -f leaves it: the signal that ends a process
    // writing past the limit is not ignored for it.
    child.setChildProcessModifier([bytes] {
        ::signal(SIGXFSZ, SIG_DFL);
        const rlimit size{rlim_t(bytes), rlim_t(bytes)};
        ::setrlimit(RLIMIT_FSIZE, &size);
    });
}

void limitHeap(QProcess &child, qint64 bytes)
{
    // The heap only: unlike the address space, it does not count the
    // libraries, so a fixed limit holds whatever the build maps.
    child.setChildProcessModifier([bytes] {
        const rlimit heap{rlim_t(bytes), rlim_t(bytes)};
        ::setrlimit(RLIMIT_DATA, &heap);
    });
}

bool runAsNobody(QProcess &child)
{
    const struct passwd *nobody = ::getpwnam("nobody");
    if (!nobody || ::geteuid() != 0)
        return false;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    child.setChildProcessModifier([uid, gid] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(126);
    });
    return true;
}

NotSuperuser::NotSuperuser()
{
    if (const struct passwd *nobody = ::getpwnam("nobody"); nobody && ::geteuid() == 0)
        FSwitched = ::seteuid(nobody->pw_uid) == 0;
}

NotSuperuser::~NotSuperuser()
{
    if (FSwitched && ::seteuid(0) != 0)
        qFatal("cannot become the superuser again");
}

SmallFileSystem::SmallFileSystem(const QString &folder, qint64 bytes)
{
    if (supports(Condition::SmallFileSystem)
        && run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                         QStringLiteral("size=%1").arg(bytes), QStringLiteral("tmpfs"), folder}))
        FFolder = folder;
}

SmallFileSystem::~SmallFileSystem()
{
    if (!FFolder.isEmpty())
        unmount(FFolder);
}

CaseBlindFolder::CaseBlindFolder()
{
    if (!FScratch.isValid())
        return;
    const QString image = FScratch.filePath(QStringLiteral("exfat.img"));
    const QString mount = FScratch.filePath(QStringLiteral("mnt"));
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(16 << 20) || !QDir().mkdir(mount))
        return;
    file.close();
    QString device;
    if (!run(QStringLiteral("mkfs.exfat"), {image})
        || !run(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"), image}, &device))
        return;
    FDevice = device.trimmed();
    // As root the exFAT driver mounts block devices only: hence the loop device.
    if (run(QStringLiteral("mount.exfat-fuse"), {FDevice, mount}))
        FMount = QDir(mount).canonicalPath();
}

CaseBlindFolder::~CaseBlindFolder()
{
    if (!FMount.isEmpty())
        unmount(FMount);
    if (!FDevice.isEmpty())
        run(QStringLiteral("losetup"), {QStringLiteral("--detach"), FDevice});
}

} // namespace conditions
