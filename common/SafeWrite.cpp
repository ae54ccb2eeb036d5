#include "common/SafeWrite.h"
#include "common/platform/Platform.h"
#include "common/TavoError.h"

#include <QFileInfo>
#include <QSaveFile>

#include <system_error>

QString writeTargetProblem(const QString &path, const QList<KeptFile> &kept)
{
    for (const KeptFile &k : kept) {
        if (!k.path.isEmpty() && platform::sameFile(path, k.path))
            return QStringLiteral("%1「%2」と同じﾌｧｲﾙです(上書きするとﾃﾞｰﾀが失われます)").arg(k.role, k.path);
    }
    const platform::FileStatus target = platform::fileStatus(path);
    switch (target.kind) {
    case platform::FileStatus::Regular:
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
    const platform::FileStatus folder = platform::fileStatus(QFileInfo(path).absolutePath());
    if (folder.kind == platform::FileStatus::Missing)
        return platform::systemErrorText(folder.error);
    if (folder.kind != platform::FileStatus::Directory)
        return platform::systemErrorText(std::make_error_code(std::errc::not_a_directory));
    return {};
}

QString writeFailure(const QString &fallback)
{
    const std::error_code why = platform::lastSystemError();
    return why ? platform::systemErrorText(why) : fallback;
}

void writeFileWhole(const QString &path, const QString &what, const std::function<bool(QIODevice &)> &write)
{
    QSaveFile file(path);
    const auto cannotSave = [&] {
        return TavoError(
            QStringLiteral("%1をﾌｧｲﾙ「%2」に保存できません: %3｡").arg(what, path, writeFailure(file.errorString())));
    };
    platform::clearLastSystemError();
    if (!file.open(QIODevice::WriteOnly))
        throw cannotSave();
    // The flush writes what the writer left in the file's buffer; a write
    // cut short there (a full disk) is not reported by the commit.
    if (!write(file) || !file.flush()) {
        const TavoError e = cannotSave();
        file.cancelWriting();
        throw e;
    }
    platform::clearLastSystemError();
    if (!file.commit())
        throw cannotSave();
}
