/*
 * Reads a whole file into memory for the import, bounded by kMaxImportBytes. readCsvFile opens the
 * path as a regular file through the platform layer, turns open failures into a Japanese TavoError
 * naming the file and its absolute location, then passes the open file to readCsvDevice.
 * readCsvDevice fills one buffer until a read returns zero, and throws when the data passes the
 * limit, a read fails, or the amount read disagrees with the size seen at the start.
 */
#include "data/CsvRead.h"
#include "common/Numbers.h"
#include "common/TavoError.h"
#include "common/platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// size: the file's size when known, else -1.
TavoError tooLarge(const QString &displayName, qint64 size)
{
    // With size -1 the exact size is unknown, so the message only says the limit in MB was passed.
    const QString found = size >= 0 ? QStringLiteral("%1 ﾊﾞｲﾄ").arg(groupedNumber(size))
                                    : QStringLiteral("%1 MB を超えています").arg(kMaxImportBytes >> 20);
    return TavoError(QStringLiteral("ﾌｧｲﾙ「%1」は大きすぎるため読み込めません(%2)｡"
                                    "読み込めるのは %3 MB(%4 ﾊﾞｲﾄ)までです｡")
                         .arg(displayName, found, QString::number(kMaxImportBytes >> 20), groupedNumber(kMaxImportBytes)));
}

// A path in a message, as the system writes it (C:\Users\... on Windows).
QString shownPath(const QString &path) { return QDir::toNativeSeparators(path); }

} // namespace

QByteArray readCsvDevice(QIODevice &in, const QString &displayName)
{
    // A sequential device has no known size (-1); only the loop's limit then bounds it.
    const qint64 expected = in.isSequential() ? -1 : in.size() - in.pos();
    if (expected > kMaxImportBytes)
        throw tooLarge(displayName, expected);
    constexpr qint64 kChunk = 1 << 20;
    QByteArray data;
    // One buffer of the file's size and one byte more, which tells that the
    // end has come; it grows only for a file that grows while it is read.
    if (expected >= 0)
        data.reserve(expected + 1);
    for (;;) {
        const qsizetype old = data.size();
        const qint64 spare = data.capacity() - old;
        // Spare capacity, else a 1 MiB chunk, capped so the total stops at kMaxImportBytes + 1.
        // With the reserve, an 800-byte file reads 800 bytes into 801 spaces; the next pass asks
        // for the one spare byte, gets 0 and ends.
        const qint64 room = std::min(spare > 0 ? spare : kChunk, kMaxImportBytes + 1 - old);
        if (room <= 0)
            throw tooLarge(displayName, -1);
        data.resize(old + room);
        // Cleared first so that lastSystemError names only this read's failure.
        platform::clearLastSystemError();
        const qint64 n = in.read(data.data() + old, room);
        if (n < 0) {
            // The system's reason in Japanese when the read left one.
            const std::error_code why = platform::lastSystemError();
            throw TavoError(QStringLiteral("ﾌｧｲﾙ「%1」の読込中にｴﾗｰが発生しました｡"
                                           "ﾌｧｲﾙのある場所(USB ﾒﾓﾘやﾈｯﾄﾜｰｸ)につながっているか"
                                           "確かめてください｡\n詳細: %2")
                                .arg(displayName, why ? platform::systemErrorText(why) : in.errorString()));
        }
        // Shrinks back to what was read, dropping the unfilled room.
        data.resize(old + n);
        if (n == 0)
            break;
    }
    // Fewer or more bytes than expected, or a position short of the device's current size, means
    // the file changed during the read.
    if (expected >= 0 && (data.size() != expected || in.size() != in.pos())) {
        throw TavoError(QStringLiteral("ﾌｧｲﾙ「%1」が読込中に変更されました｡保存やﾀﾞｳﾝﾛｰﾄﾞが終わってから､"
                                       "もう一度読み込んでください｡")
                            .arg(displayName));
    }
    return data;
}

QByteArray readCsvFile(const QString &path)
{
    QFile file;
    const platform::FileOpenResult opened = platform::openRegularFile(file, path);
    const auto cannotOpen = [&path](const QString &why) {
        return TavoError(QStringLiteral("ﾌｧｲﾙ「%1」を開けません: %2｡\n場所: %3")
                             .arg(shownPath(path), why, shownPath(QFileInfo(path).absoluteFilePath())));
    };
    if (opened.notRegular)
        throw cannotOpen(QStringLiteral("通常のﾌｧｲﾙではありません(ﾊﾟｲﾌﾟや装置は読み込めません)"));
    if (!opened.opened) {
        throw cannotOpen(opened.error == std::errc::no_such_file_or_directory
                             ? QStringLiteral("ﾌｧｲﾙがありません")
                             : platform::systemErrorText(opened.error));
    }
    return readCsvDevice(file, shownPath(path));
}
