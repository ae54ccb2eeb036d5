#pragma once

#include <QString>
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
