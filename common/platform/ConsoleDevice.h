#pragma once

#include <QIODevice>
#include <QStringDecoder>

#include <functional>

// A write-only device that hands UTF-8 text on as whole characters: what
// QTextStream writes to it reaches write() decoded, a character cut between
// two writes joined again. platform::openConsole gives a Windows console
// through it, as the console shows UTF-16 in any code page.
class ConsoleDevice : public QIODevice {
public:
    // Writes text; false when it could not.
    using Writer = std::function<bool(QStringView text)>;

    explicit ConsoleDevice(Writer write, QObject *parent = nullptr);

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    Writer FWrite;
    QStringDecoder FDecoder{QStringDecoder::Utf8};
};
