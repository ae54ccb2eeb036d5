#pragma once

#include <QString>

#include <string_view>

// How a file's text is encoded: the agency writes Shift-JIS; an editor may
// have saved the file again as UTF-8.
enum class TextEncoding {
    ShiftJis,
    Utf8,
};

// UTF-8 when the bytes are valid UTF-8, else Shift-JIS. Plain ASCII reads
// the same either way. Pure: no allocation.
TextEncoding textEncodingOf(std::string_view bytes);

// Bytes of a file as characters, in the file's encoding: Shift-JIS through
// the system's converter (never through a word list), a byte that decodes to
// no character as U+FFFD.
QString decodeText(std::string_view bytes, TextEncoding encoding);

// Text for a user to read: every U+FFFD and every control character
// becomes "?".
QString printable(QString text);

// Bytes of a file as characters for a user to read: decoded in the file's
// encoding (Shift-JIS through the system's converter, never through a word
// list), with every byte that decodes to no character and every control
// character shown as "?".
QString displayText(std::string_view bytes, TextEncoding encoding);

// A line as a message quotes it: its first 60 characters as displayText
// gives them, and "…" when the line goes on.
QString quoteLine(std::string_view line, TextEncoding encoding);
