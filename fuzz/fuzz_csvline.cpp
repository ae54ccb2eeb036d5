// Differential fuzzing of the line parser: every input is parsed by
// parseCsvLine and by a slow reference written from the rules of a data line
// (split on every ",", then check the pieces). They must agree on the kind of
// line and, for a record, on every field; the parser's views must lie inside
// the line; quoteLine must stay short and printable.
#include "data/CsvLine.h"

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
    std::string year, month, day, tavoh;
    std::int64_t tenths = 0;
};

Expected reference(std::string_view line)
{
    Expected e;
    if (line.find_first_not_of(" \t") == std::string_view::npos) {
        e.kind = LineKind::Blank;
        return e;
    }
    const std::vector<std::string> f = split(line, ',');
    std::string temp;
    std::size_t fieldsAfterTemperature = 0; // a "," must follow the temperature
    if (f[0].find('/') != std::string::npos) {
        const std::vector<std::string> ymd = split(f[0], '/');
        if (ymd.size() != 3 || f.size() < 2)
            return e;
        e.year = ymd[0], e.month = ymd[1], e.day = ymd[2], temp = f[1];
        fieldsAfterTemperature = f.size() - 2;
    } else {
        if (f.size() < 4)
            return e;
        e.year = f[0], e.month = f[1], e.day = f[2], temp = f[3];
        fieldsAfterTemperature = f.size() - 4;
    }
    if (!realDate(e.year, e.month, e.day))
        return e;
    if (fieldsAfterTemperature == 0)
        return e;
    if (temp.empty()) {
        e.kind = LineKind::Missing;
        return e;
    }

    const bool negative = temp[0] == '-';
    const std::vector<std::string> parts = split(std::string_view(temp).substr(negative ? 1 : 0), '.');
    if (parts.size() > 2 || !digitsOnly(parts[0], 1, 1000) || (parts.size() == 2 && !digitsOnly(parts[1], 1, 1)))
        return e;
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
    const std::string_view line(reinterpret_cast<const char *>(data), size);
    const CsvLine got = parseCsvLine(line);
    const Expected want = reference(line);

    if (got.kind != want.kind)
        fail("the parser and the reference disagree on the kind of line", line);
    if ((got.kind == LineKind::Bad) != (got.fault != LineFault::None))
        fail("a fault is set exactly when the line is bad", line);
    if (got.kind == LineKind::Bad && lineFaultText(got).isEmpty())
        fail("a bad line needs a reason", line);
    if (got.kind == LineKind::Record || got.kind == LineKind::Missing) {
        if (!inside(got.year, line) || !inside(got.month, line) || !inside(got.day, line))
            fail("a field points outside the line", line);
        if (got.year != want.year || got.month != want.month || got.day != want.day)
            fail("the date fields differ from the reference", line);
    }
    if (got.kind == LineKind::Record) {
        if (got.tavohLen > got.tavohBuf.size() || got.tavoh() != want.tavoh || got.tenths != want.tenths)
            fail("the temperature differs from the reference", line);
    }

    const QString quoted = quoteLine(line);
    // At most 60 bytes, each shown as itself or as \xNN, and an ellipsis.
    if (quoted.size() > 60 * 4 + 1)
        fail("the quoted line is too long for a message", line);
    for (QChar c : quoted) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            fail("the quoted line holds a control character", line);
    }
    return 0;
}
