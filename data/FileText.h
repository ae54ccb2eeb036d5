#pragma once

#include <QString>

#include <string_view>

// How a file's text is encoded: the agency writes Shift-JIS; an editor may
// have saved the file again as UTF-8.
enum class TextEncoding {
    ShiftJis,
    Utf8,
};

// Text in units wider than a byte, which the import does not read.
enum class WideText {
    None,
    Utf16,
    Utf32,
};

// UTF-16 or UTF-32, with or without a byte-order mark, told by the ASCII of
// data lines (digits, separators, line ends): each such character comes
// with one or three NUL bytes, always on the same side, in a quarter of the
// units of the first 4 KB at least. Shift-JIS and UTF-8 never hold a NUL;
// other units (a kanji's 0x00 0x67 in UTF-16) do not matter. Pure.
WideText wideTextOf(std::string_view bytes);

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
