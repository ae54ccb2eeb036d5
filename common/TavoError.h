#pragma once

#include <QString>

#include <exception>
#include <new>
#include <stdexcept>

// The program's general error: a message a user can act on, in Japanese.
// One place in the window shows it; nothing else catches it.
class TavoError : public std::runtime_error {
public:
    explicit TavoError(const QString &message)
        : std::runtime_error(message.toStdString()) {}

    QString message() const { return QString::fromUtf8(what()); }
};

// An index outside its array.
class TavoRangeError : public TavoError {
public:
    using TavoError::TavoError;
};

// What the user reads when an error ends a command: the program's own
// message, or plain words for running out of memory and for anything else.
// The window's error box and tavo-forecast say the same.
inline QString failureMessage(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const TavoError *>(&e))
        return own->message();
    if (dynamic_cast<const std::bad_alloc *>(&e))
        return QStringLiteral("ﾒﾓﾘが足りません｡処理を中止しました｡");
    return QStringLiteral("予期しないｴﾗｰが発生しました: %1｡").arg(QString::fromLocal8Bit(e.what()));
}
