#include "platform/ui/EditMask.h"

#include <QStringList>

namespace EditMask {

QString toInputMask(const QString &mask)
{
    const QStringList sections = mask.split(QLatin1Char(';'));
    const QString body = sections.value(0);
    if (body.isEmpty() || sections.size() > 3)
        return QString();
    const QString blankSection = sections.value(2);
    if (blankSection.size() > 1)
        return QString();
    const QChar blank = blankSection.isEmpty() ? QLatin1Char('_') : blankSection.at(0);
    // Characters Qt reads as mask characters: a literal one is escaped.
    static const QString special = QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{}");
    QString out;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        switch (c.unicode()) {
        case '0': out += QLatin1Char('9'); break;
        case '9': out += QLatin1Char('0'); break;
        case 'L': out += QLatin1Char('A'); break;
        case 'l': out += QLatin1Char('a'); break;
        case 'A': out += QLatin1Char('N'); break;
        case 'a': out += QLatin1Char('n'); break;
        case 'C': out += QLatin1Char('X'); break;
        case 'c': out += QLatin1Char('x'); break;
        case '#': out += QLatin1Char('#'); break;
        case '!': break;
        case '>':
            out += QLatin1Char('>');
            break;
        case '<':
            if (i + 1 < body.size() && body.at(i + 1) == QLatin1Char('>')) {
                out += QLatin1Char('!');
                ++i;
            } else {
                out += QLatin1Char('<');
            }
            break;
        case '\\':
            if (++i >= body.size())
                return QString();
            if (special.contains(body.at(i)))
                out += QLatin1Char('\\');
            out += body.at(i);
            break;
        case '_': out += QLatin1Char(' '); break;
        default:
            if (special.contains(c))
                out += QLatin1Char('\\');
            out += c;
        }
    }
    return out + QLatin1Char(';') + blank;
}

} // namespace EditMask
