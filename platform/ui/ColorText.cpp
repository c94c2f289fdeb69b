/*
 * Turns a colour text into a QColor in two steps: toColor resolves the text to a number, by
 * constant name or by parsing digits, and fromValue splits that number into a colour. Names and
 * written numbers thus share one path, so a system colour gives the same result however it was
 * written. System colours are looked up in the application palette at the time of the call. An
 * invalid QColor is the one answer for text that is empty, unknown, out of range or names no
 * colour.
 */
#include "platform/ui/ColorText.h"

#include <QApplication>
#include <QHash>
#include <QPalette>

namespace {

// The high byte marks a system colour and the low byte carries its index: clWindow, at place 5 of
// the list below, is stored as 0xFF000005.
constexpr qint64 kSystemBit = 0xFF000000LL;
// Neither this nor kDefault has the top bit set, so fromValue has to test for them before it
// splits a number into bytes; otherwise both would come out as ordinary colours.
constexpr qint64 kNone = 0x1FFFFFFFLL;
constexpr qint64 kDefault = 0x20000000LL;

const QHash<QString, qint64> &names()
{
    // Built once, on the first lookup, and shared from then on. The keys are lower case, which is
    // why toColor lowers its text before it searches.
    static const QHash<QString, qint64> table = [] {
        QHash<QString, qint64> t;
        const std::pair<const char *, qint64> fixed[] = {
            {"clBlack", 0x000000},  {"clMaroon", 0x000080},  {"clGreen", 0x008000},      {"clOlive", 0x008080},
            {"clNavy", 0x800000},   {"clPurple", 0x800080},  {"clTeal", 0x808000},       {"clGray", 0x808080},
            {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},     {"clLime", 0x00FF00},       {"clYellow", 0x00FFFF},
            {"clBlue", 0xFF0000},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},       {"clLtGray", 0xC0C0C0},
            {"clDkGray", 0x808080}, {"clWhite", 0xFFFFFF},   {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
            {"clCream", 0xF0FBFF},  {"clMedGray", 0xA4A0A0}, {"clNone", kNone},          {"clDefault", kDefault},
        };
        for (const auto &[n, v] : fixed)
            t.insert(QString::fromLatin1(n).toLower(), v);
        // The place in this array is the system colour's index and must agree with the cases in
        // systemColor. The null entry holds place 25 open so that clHotLight lands on 26; removing
        // it would shift the names after it.
        const char *system[] = {"clScrollBar",
                                "clBackground",
                                "clActiveCaption",
                                "clInactiveCaption",
                                "clMenu",
                                "clWindow",
                                "clWindowFrame",
                                "clMenuText",
                                "clWindowText",
                                "clCaptionText",
                                "clActiveBorder",
                                "clInactiveBorder",
                                "clAppWorkSpace",
                                "clHighlight",
                                "clHighlightText",
                                "clBtnFace",
                                "clBtnShadow",
                                "clGrayText",
                                "clBtnText",
                                "clInactiveCaptionText",
                                "clBtnHighlight",
                                "cl3DDkShadow",
                                "cl3DLight",
                                "clInfoText",
                                "clInfoBk",
                                nullptr,
                                "clHotLight",
                                "clGradientActiveCaption",
                                "clGradientInactiveCaption",
                                "clMenuHighlight",
                                "clMenuBar"};
        for (int i = 0; i < int(std::size(system)); ++i) {
            if (system[i])
                t.insert(QString::fromLatin1(system[i]).toLower(), kSystemBit | i);
        }
        return t;
    }();
    return table;
}

// The desktop's colour for a system colour index, from the application palette.
QColor systemColor(int index)
{
    // Read on each call, so a changed palette shows in the next lookup.
    const QPalette p = QApplication::palette();
    switch (index) {
    case 0:  // scroll bar
    case 15: // button face
    case 4:  // menu
    case 30: // menu bar
    case 10:
    case 11:
        return p.color(QPalette::Button);
    case 1:  // desktop
    case 12: // application work space
        return p.color(QPalette::Dark);
    case 2:
    case 13:
    case 27:
    case 29:
        return p.color(QPalette::Highlight);
    case 3:
    case 28:
        return p.color(QPalette::Mid);
    case 5:
        return p.color(QPalette::Base);
    case 6:
    case 21:
        return p.color(QPalette::Shadow);
    case 7:
        return p.color(QPalette::WindowText);
    case 8:
        return p.color(QPalette::Text);
    case 9:
    case 14:
        return p.color(QPalette::HighlightedText);
    case 16:
        return p.color(QPalette::Mid);
    case 17:
    case 19:
        return p.color(QPalette::Disabled, QPalette::Text);
    case 18:
        return p.color(QPalette::ButtonText);
    case 20:
        return p.color(QPalette::Light);
    case 22:
        return p.color(QPalette::Midlight);
    case 23:
        return p.color(QPalette::ToolTipText);
    case 24:
        return p.color(QPalette::ToolTipBase);
    case 26:
        return p.color(QPalette::Link);
    // An index without a palette role, such as the unused 25, gives an invalid colour.
    default:
        return QColor();
    }
}

} // namespace

QColor ColorText::fromValue(qint64 value)
{
    // Folds negative numbers into 32 bits: -2147483643 becomes 0x80000005, which has the top bit
    // set and index 5, the window colour.
    value &= 0xFFFFFFFFLL;
    if (value == kNone || value == kDefault)
        return QColor();
    // Any number with the top bit set is a system colour (older files write $80 in the high byte).
    if (value & 0x80000000LL)
        return systemColor(int(value & 0xFF));
    // Red comes from the lowest byte: clNavy, 0x800000, gives red 0, green 0, blue 128.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

QColor ColorText::toColor(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QColor();
    const auto named = names().constFind(t.toLower());
    if (named != names().constEnd())
        return fromValue(*named);
    bool ok = false;
    qint64 value = 0;
    if (t.startsWith(QLatin1Char('$')))
        value = t.mid(1).toLongLong(&ok, 16);
    else
        value = t.toLongLong(&ok, 10);
    // The range admits 32-bit values written signed or unsigned. Anything beyond it is refused
    // here, since the mask in fromValue would otherwise cut it down to some unrelated colour.
    if (!ok || value < -0x80000000LL || value > 0xFFFFFFFFLL)
        return QColor();
    return fromValue(value);
}
