#pragma once

// What each system's file gives the part that all systems share
// (Platform.cpp). Not for use outside this folder.

#include <QString>

#include <optional>
#include <string_view>
#include <system_error>

namespace platform::internal {

// The name as a file system that ignores case compares it: accents in one
// form, case folded; Windows also drops the dots and blanks that end a name
// ("data.csv." opens data.csv).
QString foldedName(const QString &name);

// Whether the file system of folder ignores case in names.
bool folderIgnoresCase(const QString &folder);

// The system's converter of code page 932, made once per text.
class Cp932 {
public:
    Cp932();
    ~Cp932();
    Cp932(const Cp932 &) = delete;
    Cp932 &operator=(const Cp932 &) = delete;

    // The characters of run, or nothing when part of it is no character.
    std::optional<QString> convert(std::string_view run) const;

private:
    void *FConverter = nullptr; // the system's own handle, where it needs one
};

// The Japanese text of an error that only this system knows, or an empty
// text.
QString systemOnlyErrorText(const std::error_code &error);

} // namespace platform::internal
