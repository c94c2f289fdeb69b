/*
 * Turns the addresses and HTML a browser hands back into the text the editor keeps, and composes
 * what is saved. Local addresses lose the shop folder and pass through the template tag decoder,
 * because an engine escapes the braces of a tag. A separate decoder restores non-ASCII letters,
 * and the composing functions put the {PATH} and {CHARSET} tags in. All of it works on strings
 * passed in and keeps no state between calls.
 */
#include "content/markup/EditorHtmlText.h"

#include "shell/TextRoutines.h"

#include <QByteArray>
#include <QStringDecoder>

const char *const kHtmlDoctype =
    "<!DOCTYPE HTML PUBLIC  \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">";

namespace {

int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The byte of an escape "%XY" at a place of the text, or -1.
int escapedByte(const QString &text, qsizetype at)
{
    // Both digits have to lie inside the text, so an escape cut off at the end, such as "%4",
    // gives -1.
    if (at + 2 >= text.size() || text[at] != QLatin1Char('%'))
        return -1;
    const int high = hexValue(text[at + 1]);
    const int low = hexValue(text[at + 2]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

} // namespace

// Works from left to right: in "%7bpath%7d" the opening is at 0 and the closing at 7, so the four
// characters from 3 become "{PATH}". The text shrinks with each replacement, hence the search
// resumes at 6, just behind the new brace, and not at the old closing position.
QString DecodeTagEscapes(const QString &text)
{
    QString result = text;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = result.indexOf(QLatin1String("%7b"), from, Qt::CaseInsensitive);
        if (open < 0)
            break;
        const qsizetype close = result.indexOf(QLatin1String("%7d"), open + 3, Qt::CaseInsensitive);
        if (close < 0)
            break;
        const QString tag = result.mid(open + 3, close - open - 3).toUpper();
        result = result.left(open) + QLatin1Char('{') + tag + QLatin1Char('}') + result.mid(close + 3);
        from = open + tag.size() + 2;
    }
    return result;
}

QString MakeRelativeURL(const QString &address, const QString &shopFolder)
{
    if (!address.startsWith(QLatin1String("file:///"), Qt::CaseInsensitive))
        return address;
    // What follows "file://" is the path from the root, which stands where a drive would.
    const QString path = address.mid(7);
    // The address has its blanks escaped, so the folder must be written the same way before the
    // two are compared: "/my shop/" becomes "/my%20shop/". Its length then also fits the cut that
    // follows.
    const QString folder = ReplaceAll(shopFolder, QStringLiteral(" "), QStringLiteral("%20"));
    if (!folder.isEmpty() && path.startsWith(folder, Qt::CaseInsensitive)) {
        QString result = path.mid(folder.size());
        if (result.isEmpty())
            result = QStringLiteral("./");
        // A place in the preview page itself keeps only its "#" part.
        if (result.left(13).compare(QLatin1String("TempView.html"), Qt::CaseInsensitive) == 0)
            result = result.mid(13);
        return DecodeTagEscapes(result);
    }
    return DecodeTagEscapes(path);
}

QString DecodeLetterEscapes(const QString &address)
{
    QString result;
    result.reserve(address.size());
    qsizetype i = 0;
    while (i < address.size()) {
        QByteArray bytes;
        qsizetype end = i;
        // Collects a whole run of escapes from 0x80 up, since one letter takes several bytes in
        // UTF-8: "%D0%96" is a single Cyrillic letter. An ASCII escape such as "%20" ends the run
        // and is copied as it stands.
        for (int b = escapedByte(address, end); b >= 0x80; b = escapedByte(address, end)) {
            bytes.append(char(b));
            end += 3;
        }
        if (bytes.isEmpty()) {
            result.append(address[i]);
            ++i;
            continue;
        }
        // Stateless makes a sequence cut short at the end of the run count as an error. The whole
        // run then stays escaped, including letters in it that could have been decoded.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString letters = utf8.decode(bytes);
        result.append(utf8.hasError() ? address.mid(i, end - i) : letters);
        i = end;
    }
    return result;
}

QString ComposeDocumentHTML(const QString &bodyInner, const QString &documentInner, bool pageMode, bool bodyOnly,
                            const QString &basePath)
{
    if (!pageMode)
        return bodyInner;
    const QString result = bodyOnly ? bodyInner
                                    : QString::fromLatin1(kHtmlDoctype) + QStringLiteral("<HTML>") + documentInner +
                                          QStringLiteral("</HTML>");
    return ReplaceAll(result, basePath, QStringLiteral("{PATH}"));
}

QString MetaContentOnSave(const QString &name, const QString &httpEquiv, const QString &content,
                          const QString &mainCaption)
{
    QString result = content;
    if (name.toUpper() == QLatin1String("GENERATOR"))
        result = mainCaption;
    // Tested last, so an element that carries both names gets the charset text.
    if (httpEquiv.toUpper() == QLatin1String("CONTENT-TYPE"))
        result = QStringLiteral("text/html; charset={CHARSET}");
    return result;
}
