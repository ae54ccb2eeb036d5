// Differential fuzzing of the line parser: every input is parsed by
// parseCsvLine and by a slow reference written from the rules of a data line
// (split on every ",", then check the pieces). They must agree on the kind of
// line and, for a record, on every field; the parser's views must lie inside
// the line; quoteLine must stay short and printable in either encoding. An
// input whose first byte is below 0x10 gives the layout in that byte (the
// fields of the maximum, the place of its quality flag); others are read
// with the layout of a file without a header.
#include "data/CsvLine.h"
#include "data/FileText.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void fail(const char *what, std::string_view line)
{
    std::fprintf(stderr, "fuzz_csvline: %s\nline (%zu bytes): ", what, line.size());
    for (unsigned char c : line)
        std::fprintf(stderr, c >= 0x20 && c < 0x7f ? "%c" : "\\x%02x", c);
    std::fprintf(stderr, "\n");
    std::abort();
}

std::vector<std::string> split(std::string_view s, char sep)
{
    std::vector<std::string> out(1);
    for (char c : s) {
        if (c == sep)
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

bool digitsOnly(const std::string &s, std::size_t minLen, std::size_t maxLen)
{
    if (s.size() < minLen || s.size() > maxLen)
        return false;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

bool realDate(const std::string &y, const std::string &m, const std::string &d)
{
    if (!digitsOnly(y, 4, 4) || !digitsOnly(m, 1, 2) || !digitsOnly(d, 1, 2))
        return false;
    const int year = std::stoi(y), month = std::stoi(m), day = std::stoi(d);
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return false;
    int last = 31;
    if (month == 4 || month == 6 || month == 9 || month == 11)
        last = 30;
    if (month == 2)
        last = (year % 400 == 0 || (year % 4 == 0 && year % 100 != 0)) ? 29 : 28;
    return day <= last;
}

struct Expected {
    LineKind kind = LineKind::Bad;
    std::string year, month, day, tavoh, quality;
    std::int64_t tenths = 0;
};

Expected reference(std::string_view line, const LineLayout &layout)
{
    Expected e;
    if (line.find_first_not_of(" \t") == std::string_view::npos) {
        e.kind = LineKind::Blank;
        return e;
    }
    const std::vector<std::string> f = split(line, ',');
    std::vector<std::string> after; // the fields after the date, the value first
    if (f[0].find('/') != std::string::npos) {
        const std::vector<std::string> ymd = split(f[0], '/');
        if (ymd.size() != 3 || f.size() < 2)
            return e;
        e.year = ymd[0], e.month = ymd[1], e.day = ymd[2];
        after.assign(f.begin() + 1, f.end());
    } else {
        if (f.size() < 4)
            return e;
        e.year = f[0], e.month = f[1], e.day = f[2];
        after.assign(f.begin() + 3, f.end());
    }
    if (!realDate(e.year, e.month, e.day))
        return e;
    // Fewer fields than the layout gives the maximum: cut.
    if (after.size() < static_cast<std::size_t>(layout.fields))
        return e;
    const std::string temp = after[0];
    if (temp.empty()) {
        e.kind = LineKind::Missing;
        return e;
    }

    const bool negative = temp[0] == '-';
    const std::vector<std::string> parts = split(std::string_view(temp).substr(negative ? 1 : 0), '.');
    if (parts.size() > 2 || !digitsOnly(parts[0], 1, 1000) || (parts.size() == 2 && !digitsOnly(parts[1], 1, 1)))
        return e;
    // Only 8 and 5 are normal; 4, 2, 1 and 0 leave the value out whatever
    // it is; anything else is no flag of the agency.
    if (layout.quality > 0) {
        e.quality = after[static_cast<std::size_t>(layout.quality)];
        if (e.quality == "4" || e.quality == "2" || e.quality == "1" || e.quality == "0") {
            e.kind = LineKind::Flagged;
            return e;
        }
        if (e.quality != "8" && e.quality != "5")
            return e;
    }
    e.tavoh = (negative ? "-" : "") + parts[0] + (parts.size() == 2 ? parts[1] : "0");
    // The stored text has a fixed room of 16 characters.
    if (e.tavoh.size() > 16)
        return e;
    for (char c : e.tavoh.substr(negative ? 1 : 0))
        e.tenths = e.tenths * 10 + (c - '0');
    if (negative)
        e.tenths = -e.tenths;
    // Beyond every record on Earth: -90.0 to 60.0 degrees.
    if (e.tenths < -900 || e.tenths > 600)
        return e;
    e.kind = LineKind::Record;
    return e;
}

bool inside(std::string_view part, std::string_view whole)
{
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string_view line(reinterpret_cast<const char *>(data), size);
    LineLayout layout;
    if (!line.empty() && static_cast<unsigned char>(line.front()) < 0x10) {
        const int code = line.front();
        layout.fields = 1 + (code & 3);
        layout.quality = (code >> 2) % layout.fields;
        line.remove_prefix(1);
    }
    const CsvLine got = parseCsvLine(line, layout);
    const Expected want = reference(line, layout);

    if (got.kind != want.kind)
        fail("the parser and the reference disagree on the kind of line", line);
    if ((got.kind == LineKind::Bad) != (got.fault != LineFault::None))
        fail("a fault is set exactly when the line is bad", line);
    if (got.kind == LineKind::Bad && lineFaultText(got).isEmpty())
        fail("a bad line needs a reason", line);
    if (got.kind == LineKind::Record || got.kind == LineKind::Missing || got.kind == LineKind::Flagged) {
        if (!inside(got.year, line) || !inside(got.month, line) || !inside(got.day, line))
            fail("a field points outside the line", line);
        if (got.year != want.year || got.month != want.month || got.day != want.day)
            fail("the date fields differ from the reference", line);
        if (got.y != std::stoi(want.year) || got.m != std::stoi(want.month) || got.d != std::stoi(want.day))
            fail("the date's numbers differ from its fields", line);
    }
    if (got.kind == LineKind::Flagged && got.quality != want.quality)
        fail("the quality flag differs from the reference", line);
    if (got.kind == LineKind::Record) {
        if (got.tavohLen > got.tavohBuf.size() || got.tavoh() != want.tavoh || got.tenths != want.tenths)
            fail("the temperature differs from the reference", line);
    }

    for (const TextEncoding encoding : {TextEncoding::ShiftJis, TextEncoding::Utf8}) {
        const QString quoted = quoteLine(line, encoding);
        // At most 60 characters and an ellipsis.
        if (quoted.size() > 61)
            fail("the quoted line is too long for a message", line);
        for (QChar c : quoted) {
            if (c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter)
                fail("the quoted line holds a control character or an undecoded byte", line);
        }
    }
    return 0;
}
