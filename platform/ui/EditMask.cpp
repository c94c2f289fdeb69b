/*
 * Turns a stored edit mask text into a Qt input mask and puts it on a line edit. The text is cut
 * at its unescaped semicolons, the second and third parts are checked, and the first is translated
 * character by character. A failed check returns the fresh EditMask, whose empty inputMask means
 * no mask. ApplyEditMask hands over the result either way, so a mask the edit had before is
 * replaced or removed.
 */
#include "platform/ui/EditMask.h"

#include <QLineEdit>
#include <QStringList>

namespace {

// The characters Qt's input masks read as more than themselves.
bool specialInQt(QChar c)
{
    return QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{};").contains(c);
}

QString literal(QChar c)
{
    // H is plain text in the source but a place in Qt, so H0 has to become \H9.
    return specialInQt(c) ? QStringLiteral("\\") + c : QString(c);
}

// The parts of the text between the ";" that no "\" escapes; empty on a lone "\" at the end.
bool splitParts(const QString &text, QStringList &parts)
{
    QString part;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\')) {
            if (i + 1 >= text.size())
                return false;
            // The backslash stays in the part for parse to read. As it is kept only with its
            // follower, parse can step past it without running off the end.
            part += c;
            part += text.at(++i);
        } else if (c == QLatin1Char(';')) {
            parts << part;
            part.clear();
        } else {
            part += c;
        }
    }
    parts << part;
    return true;
}

} // namespace

EditMask EditMask::parse(const QString &text)
{
    EditMask mask;
    QStringList parts;
    if (text.isEmpty() || !splitParts(text, parts) || parts.size() > 3)
        return mask;
    // A closing semicolon still makes a part, so "00;" fails here on its empty flag.
    if (parts.size() > 1 && parts.at(1) != QLatin1String("0") && parts.at(1) != QLatin1String("1"))
        return mask;
    QChar blank = QLatin1Char('_');
    if (parts.size() > 2) {
        if (parts.at(2).size() != 1)
            return mask;
        blank = parts.at(2).at(0);
    }
    const QString &source = parts.at(0);
    QString qt;
    int places = 0;
    for (int i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        const char ascii = c.toLatin1();
        const char *place = nullptr;
        // 0 and 9 swap over: Qt's 9 demands a digit and its 0 lets it be missing, so 99/00 becomes
        // 00/99.
        switch (ascii) {
        case 'L':
            place = "A";
            break;
        case 'l':
            place = "a";
            break;
        case 'A':
            place = "N";
            break;
        case 'a':
            place = "n";
            break;
        case 'C':
            place = "X";
            break;
        case 'c':
            place = "x";
            break;
        case '0':
            place = "9";
            break;
        case '9':
            place = "0";
            break;
        case '#':
            place = "#";
            break;
        default:
            break;
        }
        if (place) {
            qt += QLatin1String(place);
            ++places;
        } else if (c == QLatin1Char('\\')) {
            qt += literal(source.at(++i));
        } else if (c == QLatin1Char('<') && i + 1 < source.size() && source.at(i + 1) == QLatin1Char('>')) {
            qt += QLatin1Char('!');
            ++i;
        } else if (c == QLatin1Char('>') || c == QLatin1Char('<')) {
            qt += c;
        } else if (c == QLatin1Char('!')) {
            continue;
        } else if (c == QLatin1Char('_')) {
            qt += QLatin1Char(' ');
        } else {
            qt += literal(c);
        }
    }
    if (places == 0)
        return mask;
    mask.inputMask = qt + QLatin1Char(';') + blank;
    mask.keepLiterals = parts.size() < 2 || parts.at(1) == QLatin1String("1");
    return mask;
}

bool ApplyEditMask(QLineEdit *edit, const QString &text)
{
    const EditMask mask = EditMask::parse(text);
    edit->setInputMask(mask.inputMask);
    return mask.isMask();
}
