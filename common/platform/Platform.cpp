// The part of the platform unit that every system shares: plain checks of
// text, and the rules built on the calls of PlatformUnix.cpp or
// PlatformWindows.cpp.

#include "common/platform/Platform.h"
#include "common/platform/PlatformInternal.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>

namespace platform {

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

QString resolvedPath(const QString &path, std::error_code *error)
{
    namespace fs = std::filesystem;
    // Windows may give a resolved path in its long form, with the prefix
    // for long paths (and UNC for a share): back to the form every other
    // call takes.
    const auto toQt = [](const fs::path &p) {
        QString text = QString::fromStdU16String(p.u16string());
        if (text.startsWith(QLatin1String("\\\\?\\UNC\\")))
            text = QStringLiteral("\\\\") + text.mid(8);
        else if (text.startsWith(QLatin1String("\\\\?\\")))
            text = text.mid(4);
        return QDir::fromNativeSeparators(text);
    };
    fs::path at = fs::absolute(fs::path(QDir::toNativeSeparators(path).toStdU16String()), *error);
    if (*error)
        return {};
    // What is there the system resolves itself, links in folders and all.
    if (fs::exists(at, *error)) {
        const fs::path real = fs::canonical(at, *error);
        return *error ? QString() : toQt(real);
    }
    // A new name, or links that end in one: link by link, each read in the
    // real folder it lies in.
    for (int links = 0; links < 40; ++links) {
        const fs::path folder = fs::canonical(at.parent_path(), *error);
        if (*error)
            return {};
        at = folder / at.filename();
        const fs::file_status status = fs::symlink_status(at, *error);
        if (*error && !fs::status_known(status))
            return {};
        error->clear();
        if (!fs::is_symlink(status))
            return toQt(at);
        const fs::path text = fs::read_symlink(at, *error);
        if (*error)
            return {};
        at = text.is_absolute() ? text : folder / text;
    }
    *error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return {};
}

bool sameFile(const QString &a, const QString &b)
{
    // Links followed first, so that names that ignore case are compared
    // where the links lead.
    std::error_code unresolved;
    QString resolvedA = resolvedPath(a, &unresolved);
    if (resolvedA.isEmpty())
        resolvedA = a;
    QString resolvedB = resolvedPath(b, &unresolved);
    if (resolvedB.isEmpty())
        resolvedB = b;
    const QFileInfo first(resolvedA), second(resolvedB);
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
    return internal::foldedName(first.fileName()) == internal::foldedName(second.fileName())
        && internal::folderIgnoresCase(folder);
}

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

} // namespace

QString decodeShiftJis(std::string_view bytes)
{
    const internal::Cp932 system;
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
    if (QString text = internal::systemOnlyErrorText(error); !text.isEmpty())
        return text;
    // Anything else still says something in Japanese, with the system's words.
    // Windows ends its messages with a line break, which must not stand
    // inside the brackets.
    return QStringLiteral("ｼｽﾃﾑのｴﾗｰ %1(%2)").arg(error.value()).arg(QString::fromLocal8Bit(error.message()).trimmed());
}

} // namespace platform
