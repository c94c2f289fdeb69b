/*
 * Splits the PHP parts of a mixed page into tokens in one forward pass and hands each one to a
 * callback. An outer loop finds the next opening tag, an inner loop reads tokens up to "?>", and
 * then the outer loop looks for the next tag. A token is only an offset and a length, so the
 * caller cuts the word out of the same text. No state is kept between calls.
 */
#include "scripts/editor/PhpTokens.h"

namespace PhpTokens {

namespace {

bool nameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c.unicode() >= 0x80;
}

bool namePart(QChar c)
{
    return nameStart(c) || c.isDigit();
}

} // namespace

void scan(QStringView text, const std::function<bool(const Token &)> &onToken)
{
    const int n = int(text.size());
    int i = 0;
    // A read past the end gives a null character, which matches nothing it is compared with, so
    // the lookahead by one needs no check of its own.
    const auto at = [&](int k) { return k < n ? text[k] : QChar(); };
    while (i < n) {
        // The page around the PHP code, up to the next opening tag.
        const int open = int(text.indexOf(u"<?", i));
        if (open < 0)
            return;
        // "<?PHP" moves on by five characters in any letter case, "<?=" by three and a bare "<?"
        // by two.
        i = open + 2;
        if (text.mid(i, 3).compare(u"php", Qt::CaseInsensitive) == 0)
            i += 3;
        else if (at(i) == QLatin1Char('='))
            ++i;
        while (i < n) {
            const QChar c = text[i];
            if (c == QLatin1Char('?') && at(i + 1) == QLatin1Char('>')) {
                i += 2;
                break;
            }
            if (c.isSpace()) {
                ++i;
                continue;
            }
            const int start = i;
            Rule rule = Symbol;
            if (c == QLatin1Char('#') || (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('/'))) {
                // A line comment ends at the line's end or before "?>".
                while (i < n && text[i] != QLatin1Char('\n') &&
                       !(text[i] == QLatin1Char('?') && at(i + 1) == QLatin1Char('>')))
                    ++i;
                rule = Comment;
            } else if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
                const int end = int(text.indexOf(u"*/", i + 2));
                i = end < 0 ? n : end + 2;
                rule = Comment;
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
                ++i;
                // A backslash takes the next character with it, so an escaped quote does not end
                // the string. That step can pass the end of the text, which the qMin below brings
                // back to n.
                while (i < n && text[i] != c)
                    i += text[i] == QLatin1Char('\\') ? 2 : 1;
                i = qMin(n, i + 1);
                rule = String;
            } else if (c == QLatin1Char('<') && text.mid(i, 3) == u"<<<") {
                // A heredoc: its marker's line to the line that starts with the marker.
                int k = i + 3;
                while (k < n && (text[k] == QLatin1Char(' ') || text[k] == QLatin1Char('"') ||
                                 text[k] == QLatin1Char('\'')))
                    ++k;
                const int markStart = k;
                while (k < n && namePart(text[k]))
                    ++k;
                const QStringView marker = text.mid(markStart, k - markStart);
                if (marker.isEmpty()) {
                    // With no marker behind "<<<" only the first "<" is consumed, as a symbol.
                    i += 1;
                } else {
                    int line = int(text.indexOf(QLatin1Char('\n'), k));
                    // Stays at the end of the text when no closing line is found, so an unclosed
                    // heredoc takes all that is left.
                    i = n;
                    while (line >= 0) {
                        int b = line + 1;
                        while (b < n && (text[b] == QLatin1Char(' ') || text[b] == QLatin1Char('\t')))
                            ++b;
                        // The closing marker may be indented and may be followed by code, but not
                        // by more of a name: "EOTX" does not close "EOT".
                        if (text.mid(b, marker.size()) == marker && !namePart(at(b + int(marker.size())))) {
                            i = b + int(marker.size());
                            break;
                        }
                        line = int(text.indexOf(QLatin1Char('\n'), line + 1));
                    }
                    rule = String;
                }
            } else if (c == QLatin1Char('$') && nameStart(at(i + 1))) {
                i += 2;
                while (i < n && namePart(text[i]))
                    ++i;
                rule = Variable;
            } else if (nameStart(c)) {
                while (i < n && namePart(text[i]))
                    ++i;
                rule = Identifier;
            } else if (c.isDigit()) {
                // Taken loosely: "0x1F" and "1.5e3" are one token each, while "1.5e-3" comes as
                // "1.5e", "-" and "3".
                while (i < n && (text[i].isLetterOrNumber() || text[i] == QLatin1Char('.')))
                    ++i;
                rule = Number;
            } else {
                ++i;
            }
            // Each branch above has moved i forward, so a token has at least one character and the
            // loop ends.
            if (!onToken(Token{rule, start, i - start}))
                return;
        }
    }
}

} // namespace PhpTokens
