/*
 * Recognizes an HTML page handed over where a CSV was expected and pulls a short description out
 * of it for a message. isWebPage looks only at the first 4096 bytes after leading blanks, lowered
 * in ASCII. pageWords decodes at most the first 64 KB and passes either the title or the body to
 * pageText, which strips tags, skips script and style content and resolves character references.
 * The result is made printable and cut to 60 characters with an ellipsis.
 */
#include "data/WebPage.h"

#include <optional>
#include <string>
#include <utility>

namespace {

// Only A to Z change, so bytes of multi-byte characters pass through unaltered.
std::string lowerAscii(std::string_view s)
{
    std::string out(s);
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The character of a reference "&name;" (name without "&" and ";").
std::optional<char32_t> characterReference(const QString &name)
{
    static const std::pair<const char *, char32_t> named[] = {
        {"amp", U'&'}, {"lt", U'<'}, {"gt", U'>'}, {"quot", U'"'}, {"apos", U'\''}, {"nbsp", U' '}};
    for (const auto &[entity, c] : named) {
        if (name == QLatin1String(entity))
            return c;
    }
    // Numeric references are decimal ("#65") or hexadecimal with "#x" or "#X" ("#x41" gives 0x41).
    // Zero, values past 0x10FFFF and surrogates are rejected.
    if (!name.startsWith(QLatin1Char('#')))
        return std::nullopt;
    bool ok = false;
    const bool hex = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive);
    const uint code = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
    if (!ok || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return std::nullopt;
    return static_cast<char32_t>(code);
}

// The text of a piece of a page: tags and the content of scripts and
// styles removed, the usual character references resolved, blanks collapsed.
QString pageText(const QString &html)
{
    QString text;
    qsizetype at = 0;
    while (at < html.size()) {
        if (html[at] == QLatin1Char('<')) {
            // A tag with no closing ">" ends the text there; what follows it is dropped.
            const qsizetype close = html.indexOf(QLatin1Char('>'), at);
            if (close < 0)
                break;
            const QString tag = html.mid(at + 1, close - at - 1).trimmed().toLower();
            at = close + 1;
            for (const char *skipped : {"script", "style"}) {
                const QString name = QLatin1String(skipped);
                // The match needs the bare name or the name and a space, so a longer tag that
                // merely begins with "script" or "style" is not skipped.
                if (tag == name || tag.startsWith(name + QLatin1Char(' '))) {
                    const qsizetype end = html.indexOf(QStringLiteral("</") + name, at, Qt::CaseInsensitive);
                    // Scanning resumes at the closing tag, which the next pass removes as an
                    // ordinary tag. Without a closing tag, the rest of the page is dropped.
                    at = end < 0 ? html.size() : end;
                }
            }
            // Every tag becomes a blank so that words on either side do not run together;
            // simplified() later collapses the blanks.
            text += QLatin1Char(' ');
            continue;
        }
        if (html[at] == QLatin1Char('&')) {
            const qsizetype semi = html.indexOf(QLatin1Char(';'), at);
            // For "&amp;" with at at the "&", semi is at + 4 and the name is "amp". Names longer
            // than 9 characters, or a missing ";", give an empty name, which matches nothing.
            const QString name = semi > at && semi - at <= 10 ? html.mid(at + 1, semi - at - 1) : QString();
            if (const std::optional<char32_t> c = characterReference(name)) {
                text += QString::fromUcs4(&*c, 1);
                at = semi + 1;
                continue;
            }
        }
        // An "&" that starts no known reference is kept literally.
        text += html[at++];
    }
    return text.simplified();
}

} // namespace

bool isWebPage(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || text[first] != '<')
        return false;
    const std::string head = lowerAscii(text.substr(first, 4096));
    for (const char *tag : {"<!doctype html", "<html", "<head", "<body", "<title"}) {
        if (head.find(tag) != std::string::npos)
            return true;
    }
    return false;
}

QString pageWords(std::string_view page, TextEncoding encoding)
{
    const QString html = decodeText(page.substr(0, 64 * 1024), encoding);
    QString words;
    const qsizetype title = html.indexOf(QStringLiteral("<title"), 0, Qt::CaseInsensitive);
    // The title's text begins after the first ">" following "<title". Without a "</title",
    // everything to the end of the decoded text is taken.
    const qsizetype titleStart = title < 0 ? -1 : html.indexOf(QLatin1Char('>'), title);
    if (titleStart >= 0) {
        const qsizetype titleEnd = html.indexOf(QStringLiteral("</title"), titleStart, Qt::CaseInsensitive);
        words = pageText(html.mid(titleStart + 1, titleEnd < 0 ? -1 : titleEnd - titleStart - 1));
    }
    // An empty or missing title falls back to the body, or to the whole page when there is no
    // "<body". Only its first sentence, up to and including the first "。", is kept.
    if (words.isEmpty()) {
        const qsizetype body = html.indexOf(QStringLiteral("<body"), 0, Qt::CaseInsensitive);
        words = pageText(body < 0 ? html : html.mid(body));
        const qsizetype stop = words.indexOf(QStringLiteral("。"));
        if (stop >= 0)
            words.truncate(stop + 1);
    }
    words = printable(words);
    // The limit counts QString (UTF-16) units, not bytes.
    if (words.size() > 60)
        words = words.left(60) + QStringLiteral("…");
    return words;
}

