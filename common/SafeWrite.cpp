#include "common/SafeWrite.h"
#include "common/platform/Platform.h"
#include "common/TavoError.h"

#include <QDir>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUuid>

#include <system_error>

QString writeTargetProblem(const QString &path, const QList<KeptFile> &kept)
{
    for (const KeptFile &k : kept) {
        if (!k.path.isEmpty() && platform::sameFile(path, k.path))
            return QStringLiteral("%1「%2」と同じﾌｧｲﾙです(上書きするとﾃﾞｰﾀが失われます)").arg(k.role, QDir::toNativeSeparators(k.path));
    }
    const platform::FileStatus target = platform::fileStatus(path);
    switch (target.kind) {
    case platform::FileStatus::Regular:
        // A file the user may not write stays as it is.
        if (const std::error_code denied = platform::writeAccessProblem(path))
            return platform::systemErrorText(denied);
        return {};
    case platform::FileStatus::Directory:
        return platform::systemErrorText(std::make_error_code(std::errc::is_a_directory));
    case platform::FileStatus::Other:
        return QStringLiteral("通常のﾌｧｲﾙではありません(装置やﾊﾟｲﾌﾟには書き込みません)");
    case platform::FileStatus::Missing:
        break;
    }
    if (target.error != std::errc::no_such_file_or_directory)
        return platform::systemErrorText(target.error);
    // Nothing there yet: the folder the system would make the file in, links
    // followed as it follows them (the one the write uses).
    std::error_code unresolved;
    const QString resolved = platform::resolvedPath(path, &unresolved);
    if (resolved.isEmpty())
        return platform::systemErrorText(unresolved);
    const platform::FileStatus folder = platform::fileStatus(QFileInfo(resolved).absolutePath());
    if (folder.kind == platform::FileStatus::Missing)
        return platform::systemErrorText(folder.error);
    if (folder.kind != platform::FileStatus::Directory)
        return platform::systemErrorText(std::make_error_code(std::errc::not_a_directory));
    // A folder the file cannot be made in: said now, not after the work.
    if (const std::error_code denied = platform::writeAccessProblem(QFileInfo(resolved).absolutePath()))
        return platform::systemErrorText(denied);
    return {};
}

QString writeFailure(const QString &fallback)
{
    const std::error_code why = platform::lastSystemError();
    return why ? platform::systemErrorText(why) : fallback;
}

namespace {

// This machine in a partial file's name.
const QString &hostTag()
{
    static const QString tag = QString::fromLatin1(
        QCryptographicHash::hash(QSysInfo::machineHostName().toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    return tag;
}

const QRegularExpression &partialNamePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^.+\\.([0-9]{1,10})-([0-9a-f]{8})-[0-9a-f]{8}\\.part(\\.download)?$"));
    return pattern;
}

// Opens a new file for writing beside target (newPartialPath). It gets
// target's permissions where target exists, and a new file's usual ones
// otherwise. The system's reason when it cannot, taken right after the call
// that failed (a later look at the file would set another); a failure with
// no reason of the system's gives a generic one.
std::error_code openBeside(QFile &file, const QString &target)
{
    const bool existing = QFileInfo::exists(target);
    const QFile::Permissions permissions = existing ? QFileInfo(target).permissions() : QFile::Permissions();
    std::error_code why = std::make_error_code(std::errc::file_exists);
    for (int attempt = 0; attempt < 16 && why == std::errc::file_exists; ++attempt) {
        file.setFileName(newPartialPath(target));
        platform::clearLastSystemError();
        const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::NewOnly;
        const bool opened = existing ? file.open(mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner) : file.open(mode);
        why = platform::lastSystemError();
        if (!opened)
            continue;
        if (!existing || file.setPermissions(permissions))
            return {};
        why = platform::lastSystemError();
        file.remove();
        return why ? why : std::make_error_code(std::errc::permission_denied);
    }
    return why ? why : std::make_error_code(std::errc::io_error);
}

} // namespace

QString newPartialPath(const QString &target)
{
    const QFileInfo info(target);
    QString path;
    do {
        path = info.dir().absoluteFilePath(QStringLiteral("%1.%2-%3-%4.part")
                                               .arg(info.fileName())
                                               .arg(QCoreApplication::applicationPid())
                                               .arg(hostTag(), QUuid::createUuid().toString(QUuid::Id128).left(8)));
    } while (QFileInfo::exists(path) || QFileInfo::exists(path + QStringLiteral(".download")));
    return path;
}

void removeLeftovers(const QString &folder)
{
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch match = partialNamePattern().match(name);
        if (!match.hasMatch() || match.captured(2) != hostTag() || platform::processRunning(match.captured(1).toLongLong()))
            continue;
        QFile::remove(dir.absoluteFilePath(name));
    }
}

QString replaceQuestion(const QString &path)
{
    return QStringLiteral("「%1」はすでにあります｡置き換えますか?").arg(QDir::toNativeSeparators(path));
}

std::error_code replaceWithComplete(const QString &complete, const QString &path)
{
    return platform::replaceFile(complete, path);
}

void writeFileWhole(const QString &path, const QString &what, const std::function<bool(QIODevice &)> &write)
{
    const auto cannotSave = [&](const QString &why) {
        return TavoError(QStringLiteral("%1をﾌｧｲﾙ「%2」に保存できません: %3｡").arg(what, QDir::toNativeSeparators(path), why));
    };
    // The file a save replaces: the one the system means by path, links
    // followed as the system follows them (the one the target's check
    // looked at), so that a link stays a link.
    std::error_code unresolved;
    const QString target = platform::resolvedPath(path, &unresolved);
    if (target.isEmpty())
        throw cannotSave(platform::systemErrorText(unresolved));
    // Renaming over a file needs no right to write it: asked first.
    if (const QFileInfo existing(target); existing.exists() && !existing.isWritable())
        throw cannotSave(platform::systemErrorText(std::make_error_code(std::errc::permission_denied)));
    removeLeftovers(QFileInfo(target).absolutePath());
    QFile file;
    if (const std::error_code error = openBeside(file, target))
        throw cannotSave(platform::systemErrorText(error));
    // The reason is taken before the new file goes, which may set another.
    // Removed by name: QFile::remove() keeps a file whose closing failed,
    // as closing a file cut short by a full disk does.
    const auto failed = [&](const QString &why) {
        const TavoError e = cannotSave(why);
        file.close();
        QFile::remove(file.fileName());
        return e;
    };
    platform::clearLastSystemError();
    // The flush writes what the writer left in the file's buffer; a write
    // cut short there (a full disk) is reported by nothing else.
    if (!write(file) || !file.flush() || file.error() != QFileDevice::NoError)
        throw failed(writeFailure(file.errorString()));
    if (const std::error_code error = platform::flushToDisk(file))
        throw failed(platform::systemErrorText(error));
    platform::clearLastSystemError();
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw failed(writeFailure(file.errorString()));
    if (const std::error_code error = replaceWithComplete(file.fileName(), target)) {
        const TavoError e = cannotSave(platform::systemErrorText(error));
        QFile::remove(file.fileName());
        throw e;
    }
}
