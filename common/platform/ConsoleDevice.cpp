#include "common/platform/ConsoleDevice.h"

ConsoleDevice::ConsoleDevice(Writer write, QObject *parent)
    : QIODevice(parent), FWrite(std::move(write))
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 ConsoleDevice::writeData(const char *data, qint64 size)
{
    // The decoder keeps the start of a character that the next write ends.
    const QString text = FDecoder.decode(QByteArrayView(data, size));
    if (!text.isEmpty() && !FWrite(text)) {
        setErrorString(QStringLiteral("ｺﾝｿｰﾙに書き込めません"));
        return -1;
    }
    return size;
}
