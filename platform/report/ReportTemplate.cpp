/*
 * Turns a report template into XML and back, and answers name lookups on a template in memory.
 * writeTemplate leaves out many values that equal the defaults, and readTemplate starts from the
 * same defaults, so the two halves must agree on attribute names, name tables and defaults.
 * Reading is one forward pass by Reader: the attributes of an element are taken first, then the
 * stream is moved to its end. The first failure ends the pass and comes back as a ReportError; the
 * caller's template is filled only once the whole text has been accepted.
 */
#include "platform/report/ReportTemplate.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace {

// Written on the root element and demanded there on reading, so a changed value would make stored
// templates unreadable.
const char *const kFormat = "kshop-report";

struct KindName
{
    ReportBandKind kind;
    const char *name;
};

// The names are part of the stored format and serve both directions; a band whose kind is not
// listed here is refused on reading.
constexpr KindName kKinds[] = {
    {ReportBandKind::Title, "Title"},
    {ReportBandKind::PageHeader, "PageHeader"},
    {ReportBandKind::GroupHeader, "GroupHeader"},
    {ReportBandKind::Data, "Data"},
    {ReportBandKind::GroupFooter, "GroupFooter"},
    {ReportBandKind::Summary, "Summary"},
    {ReportBandKind::PageFooter, "PageFooter"},
};

struct AlignName
{
    Qt::Alignment align;
    const char *name;
};

// The first entry of each alignment table is also what nameOf falls back to.
constexpr AlignName kHAligns[] = {
    {Qt::AlignLeft, "left"}, {Qt::AlignHCenter, "center"}, {Qt::AlignRight, "right"}, {Qt::AlignJustify, "justify"}};
constexpr AlignName kVAligns[] = {{Qt::AlignTop, "top"}, {Qt::AlignVCenter, "center"}, {Qt::AlignBottom, "bottom"}};

// The side is a single bit, so an object's frame is the OR of several entries.
struct FrameName
{
    int side;
    const char *name;
};

constexpr FrameName kFrames[] = {{ReportTextObject::FrameLeft, "left"},
                                 {ReportTextObject::FrameTop, "top"},
                                 {ReportTextObject::FrameRight, "right"},
                                 {ReportTextObject::FrameBottom, "bottom"}};

// Fixed notation with four decimals keeps a decimal point in the string, so cutting zeros cannot
// eat into the whole part: 10 gives "10.0000", then "10.", then "10"; 12.5 gives "12.5".
QString number(double v)
{
    // Tenths of hundredths of a millimetre are plenty; no exponent, no trailing zeros.
    QString s = QString::number(std::round(v * 10000.0) / 10000.0, 'f', 4);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    // A tiny negative such as -0.00001 rounds to minus zero and would otherwise be written as
    // "-0".
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// Compares the whole alignment value, so a combination of flags matches no entry and gets the name
// of the first one.
template<typename T, size_t N> QString nameOf(const T (&table)[N], Qt::Alignment a)
{
    for (const T &e : table) {
        if (e.align == a)
            return QLatin1String(e.name);
    }
    return QLatin1String(table[0].name);
}

// An attribute left out means the default at reading time. Changing a default in the structs
// therefore also changes what templates already stored without that attribute mean.
void writeNumber(QXmlStreamWriter &w, const char *name, double value, double standard)
{
    if (value != standard)
        w.writeAttribute(QLatin1String(name), number(value));
}

void writeText(QXmlStreamWriter &w, const ReportTextObject &o)
{
    const ReportTextObject standard;
    w.writeStartElement(QStringLiteral("text"));
    if (!o.name.isEmpty())
        w.writeAttribute(QStringLiteral("name"), o.name);
    // The rectangle is written in full even where it equals the default, unlike the attributes
    // that follow.
    w.writeAttribute(QStringLiteral("left"), number(o.rect.left()));
    w.writeAttribute(QStringLiteral("top"), number(o.rect.top()));
    w.writeAttribute(QStringLiteral("width"), number(o.rect.width()));
    w.writeAttribute(QStringLiteral("height"), number(o.rect.height()));
    if (!o.fontFamily.isEmpty())
        w.writeAttribute(QStringLiteral("font"), o.fontFamily);
    writeNumber(w, "size", o.fontSize, standard.fontSize);
    if (o.bold)
        w.writeAttribute(QStringLiteral("bold"), QStringLiteral("1"));
    if (o.italic)
        w.writeAttribute(QStringLiteral("italic"), QStringLiteral("1"));
    if (o.underline)
        w.writeAttribute(QStringLiteral("underline"), QStringLiteral("1"));
    if (o.hAlign != standard.hAlign)
        w.writeAttribute(QStringLiteral("align"), nameOf(kHAligns, o.hAlign));
    if (o.vAlign != standard.vAlign)
        w.writeAttribute(QStringLiteral("valign"), nameOf(kVAligns, o.vAlign));
    if (o.wordWrap)
        w.writeAttribute(QStringLiteral("wrap"), QStringLiteral("1"));
    // The width goes with the sides: an object without a frame stores neither, and its width reads
    // back as the default.
    if (o.frame != 0) {
        QStringList sides;
        for (const FrameName &f : kFrames) {
            if (o.frame & f.side)
                sides << QLatin1String(f.name);
        }
        w.writeAttribute(QStringLiteral("frame"), sides.join(QLatin1Char(' ')));
        writeNumber(w, "frame-width", o.frameWidth, standard.frameWidth);
    }
    // QColor::name() gives the "#rrggbb" form, which readColor accepts because of its leading "#".
    if (o.color != standard.color)
        w.writeAttribute(QStringLiteral("color"), o.color.name());
    if (o.fill.isValid())
        w.writeAttribute(QStringLiteral("fill"), o.fill.name());
    if (!o.format.isEmpty())
        w.writeAttribute(QStringLiteral("format"), o.format);
    if (!o.mask.isEmpty())
        w.writeAttribute(QStringLiteral("mask"), o.mask);
    w.writeCharacters(o.text);
    w.writeEndElement();
}

// Reads one text once. The methods return false on failure with the reason already in error, so
// callers only have to pass the false on.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : x(bytes) {}

    // May leave the report partly filled when it fails, which is why readTemplate gives it a local
    // one.
    bool read(ReportTemplate *report)
    {
        if (!nextElement() || x.name() != QLatin1String("report") ||
            x.attributes().value(QStringLiteral("format")) != QLatin1String(kFormat))
            return fail(QStringLiteral("RepNotTemplate"));
        bool ok = false;
        const int version = x.attributes().value(QStringLiteral("version")).toInt(&ok);
        // A missing or non-numeric version leaves ok false and is treated like a foreign file, not
        // like a newer one.
        if (!ok || version < 1)
            return fail(QStringLiteral("RepNotTemplate"));
        if (version > ReportTemplate::FormatVersion)
            return fail(QStringLiteral("RepNewerVersion"), {QString::number(version)});
        // The loop relies on each branch consuming its element up to the end tag; a branch that
        // stopped earlier would make the next call descend into that element's children.
        while (x.readNextStartElement()) {
            const auto name = x.name();
            if (name == QLatin1String("page")) {
                if (!readPage(&report->page))
                    return false;
            } else if (name == QLatin1String("variable")) {
                // The name has to be taken before readText, because moving the stream on replaces
                // the current attributes.
                ReportVariable v{attribute("name"), QString()};
                if (!readText(&v.value))
                    return false;
                report->variables << v;
            } else if (name == QLatin1String("dataset")) {
                ReportDataSet d{attribute("name"), QString()};
                if (!readText(&d.sql))
                    return false;
                report->datasets << d;
            } else if (name == QLatin1String("band")) {
                ReportBand band;
                if (!readBand(&band))
                    return false;
                report->bands << band;
            } else {
                // Elements a later version of the same format may add are passed over.
                x.skipCurrentElement();
            }
            if (x.hasError())
                return syntaxError();
        }
        // readNextStartElement returns false both at the end of the root and on broken XML, so the
        // two are told apart here.
        if (x.hasError())
            return syntaxError();
        // Nothing but space and comments after the root.
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() || (x.isCharacters() && !x.isWhitespace()))
                return fail(QStringLiteral("RepBadText"),
                            {QString::number(x.lineNumber()), QStringLiteral("text after the report")});
        }
        // syntaxError records the message and returns false, so the expression is true only when
        // the stream ended without an error.
        return !x.hasError() || syntaxError();
    }

    ReportError error;

private:
    // Moves to the root element. Broken XML before it also ends the loop, since atEnd() is true
    // after an error, and the caller then reports that this is not a template.
    bool nextElement()
    {
        while (!x.atEnd()) {
            x.readNext();
            // An entity declared by the text could grow it without bound: no document type at all.
            if (x.tokenType() == QXmlStreamReader::DTD)
                return false;
            if (x.isStartElement())
                return true;
        }
        return false;
    }

    // Keeps the first error, the one nearest the cause, and returns false so that a caller can
    // write "return fail(...)".
    bool fail(const QString &key, const QStringList &args = {})
    {
        if (!error.isError())
            error = ReportError::make(key, args);
        return false;
    }

    bool syntaxError()
    {
        return fail(QStringLiteral("RepBadText"), {QString::number(x.lineNumber()), x.errorString()});
    }

    QString attribute(const char *name) const { return x.attributes().value(QLatin1String(name)).toString(); }
    bool has(const char *name) const { return x.attributes().hasAttribute(QLatin1String(name)); }

    // A missing attribute counts as success and leaves the value as it was, normally the default.
    // Both limits are allowed: with 1 to 500, "1" passes and "0.5" is refused with the attribute
    // name and its text.
    bool readNumber(const char *name, double *value, double min, double max)
    {
        if (!has(name))
            return true;
        bool ok = false;
        const QString text = attribute(name);
        const double v = text.toDouble(&ok);
        // The test for finite values is needed because NaN compares false with both limits and
        // would pass the range check.
        if (!ok || !std::isfinite(v) || v < min || v > max)
            return fail(QStringLiteral("RepBadValue"), {QLatin1String(name), text});
        *value = v;
        return true;
    }

    bool readFlag(const char *name, bool *value)
    {
        if (!has(name))
            return true;
        const QString text = attribute(name);
        if (text != QLatin1String("0") && text != QLatin1String("1"))
            return fail(QStringLiteral("RepBadValue"), {QLatin1String(name), text});
        *value = text == QLatin1String("1");
        return true;
    }

    // Names are matched exactly, case included, and an unknown one is an error instead of a silent
    // default.
    template<size_t N> bool readAlign(const char *name, const AlignName (&table)[N], Qt::Alignment *value)
    {
        if (!has(name))
            return true;
        const QString text = attribute(name);
        for (const AlignName &a : table) {
            if (text == QLatin1String(a.name)) {
                *value = a.align;
                return true;
            }
        }
        return fail(QStringLiteral("RepBadValue"), {QLatin1String(name), text});
    }

    bool readColor(const char *name, QColor *value)
    {
        if (!has(name))
            return true;
        const QString text = attribute(name);
        const QColor c = QColor::fromString(text);
        // QColor also understands names such as "red"; the "#" test limits the format to
        // hexadecimal colours.
        if (!text.startsWith(QLatin1Char('#')) || !c.isValid())
            return fail(QStringLiteral("RepBadValue"), {QLatin1String(name), text});
        *value = c;
        return true;
    }

    // The text of a leaf element; an element inside it is an error.
    bool readText(QString *text)
    {
        *text = x.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        return !x.hasError() || syntaxError();
    }

    bool readPage(ReportPageSetup *page)
    {
        constexpr double kMax = 5000;
        if (!readNumber("width", &page->width, 10, kMax) || !readNumber("height", &page->height, 10, kMax) ||
            !readNumber("left", &page->left, 0, kMax) || !readNumber("top", &page->top, 0, kMax) ||
            !readNumber("right", &page->right, 0, kMax) || !readNumber("bottom", &page->bottom, 0, kMax))
            return false;
        // Checked after all six values are known, since a template may give only some and take the
        // rest from the defaults. The margins must leave some room: width 210 with left 100 and
        // right 110 is refused.
        if (page->left + page->right >= page->width || page->top + page->bottom >= page->height)
            return fail(QStringLiteral("RepBadValue"), {QStringLiteral("page"), QStringLiteral("margins")});
        x.skipCurrentElement();
        return true;
    }

    bool readBand(ReportBand *band)
    {
        // The kind is the one required attribute: a missing one reads as an empty string, which
        // matches no name.
        if (!reportBandKindFromName(attribute("kind"), &band->kind))
            return fail(QStringLiteral("RepUnknownBand"), {attribute("kind")});
        band->name = attribute("name");
        band->dataset = attribute("dataset");
        band->condition = attribute("condition");
        band->outline = attribute("outline");
        if (!readNumber("height", &band->height, 0, 5000))
            return false;
        // The band's own attributes are all read by now; this loop moves the stream to its
        // children and on to the band's end tag.
        while (x.readNextStartElement()) {
            if (x.name() != QLatin1String("text")) {
                x.skipCurrentElement();
                continue;
            }
            ReportTextObject o;
            if (!readObject(&o))
                return false;
            band->objects << o;
        }
        return !x.hasError() || syntaxError();
    }

    bool readObject(ReportTextObject *o)
    {
        o->name = attribute("name");
        // The four numbers are gathered first and the rectangle built at once, because setting a
        // single edge of a QRectF would also change its size. Left and top may be negative, width
        // and height may not.
        double left = o->rect.left(), top = o->rect.top(), width = o->rect.width(), height = o->rect.height();
        if (!readNumber("left", &left, -5000, 5000) || !readNumber("top", &top, -5000, 5000) ||
            !readNumber("width", &width, 0, 5000) || !readNumber("height", &height, 0, 5000) ||
            !readNumber("size", &o->fontSize, 1, 500) || !readNumber("frame-width", &o->frameWidth, 0, 50) ||
            !readFlag("bold", &o->bold) || !readFlag("italic", &o->italic) || !readFlag("underline", &o->underline) ||
            !readFlag("wrap", &o->wordWrap) || !readAlign("align", kHAligns, &o->hAlign) ||
            !readAlign("valign", kVAligns, &o->vAlign) || !readColor("color", &o->color) ||
            !readColor("fill", &o->fill))
            return false;
        o->rect = QRectF(left, top, width, height);
        o->fontFamily = attribute("font");
        o->format = attribute("format");
        o->mask = attribute("mask");
        if (!o->format.isEmpty() && o->format != QLatin1String("number") && o->format != QLatin1String("date"))
            return fail(QStringLiteral("RepBadValue"), {QStringLiteral("format"), o->format});
        if (has("frame")) {
            const QString text = attribute("frame");
            for (const QString &side : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                // Zero marks an unknown word, so one bad side refuses the whole attribute. "left
                // top" gives FrameLeft | FrameTop, and extra spaces between words do no harm.
                int found = side == QLatin1String("all") ? int(ReportTextObject::FrameAll) : 0;
                for (const FrameName &f : kFrames) {
                    if (side == QLatin1String(f.name))
                        found = f.side;
                }
                if (!found)
                    return fail(QStringLiteral("RepBadValue"), {QStringLiteral("frame"), text});
                o->frame |= found;
            }
        }
        // Comes last because reading the text moves the stream past the element and its
        // attributes.
        return readText(&o->text);
    }

    // Forward-only and shared by the reading methods, so their order of calls decides which
    // element attribute() and has() look at.
    QXmlStreamReader x;
};

} // namespace

// A kind missing from the table gives an empty name, which the reader would refuse.
QString reportBandKindName(ReportBandKind kind)
{
    for (const KindName &k : kKinds) {
        if (k.kind == kind)
            return QLatin1String(k.name);
    }
    return QString();
}

// The match is case-sensitive, and on failure the kind passed in stays untouched.
bool reportBandKindFromName(const QString &name, ReportBandKind *kind)
{
    for (const KindName &k : kKinds) {
        if (name == QLatin1String(k.name)) {
            *kind = k.kind;
            return true;
        }
    }
    return false;
}

// Names are compared without regard to case. Setting "total" when "Total" exists changes that
// entry's value and keeps its place and spelling; otherwise a new entry goes to the end.
void ReportTemplate::setVariable(const QString &name, const QString &value)
{
    for (ReportVariable &v : variables) {
        if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
            v.value = value;
            return;
        }
    }
    variables << ReportVariable{name, value};
}

// With duplicate names, which reading does not reject, the first one wins. The pointer leads into
// the list and must not be kept across changes to it.
const ReportVariable *ReportTemplate::variable(const QString &name) const
{
    for (const ReportVariable &v : variables) {
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    }
    return nullptr;
}

const ReportDataSet *ReportTemplate::dataset(const QString &name) const
{
    for (const ReportDataSet &d : datasets) {
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    }
    return nullptr;
}

// Datasets, bands and text objects share one set of names here, compared without regard to case.
// The lowest free number is taken: with "Text1" and "text3" in use, the prefix "Text" gives
// "Text2".
QString ReportTemplate::freeName(const QString &prefix) const
{
    QStringList used;
    for (const ReportDataSet &d : datasets)
        used << d.name;
    for (const ReportBand &b : bands) {
        used << b.name;
        for (const ReportTextObject &o : b.objects)
            used << o.name;
    }
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!used.contains(name, Qt::CaseInsensitive))
            return name;
    }
}

// Lists are written in their own order, and the reader appends in the order it meets the elements,
// so the order of bands and objects survives a round trip.
QByteArray writeTemplate(const ReportTemplate &report)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("report"));
    w.writeAttribute(QStringLiteral("format"), QLatin1String(kFormat));
    w.writeAttribute(QStringLiteral("version"), QString::number(ReportTemplate::FormatVersion));
    const ReportPageSetup standard;
    if (!(report.page == standard)) {
        // Attributes written after writeEmptyElement still belong to it, and it needs no
        // writeEndElement; adding one would close the report element too early.
        w.writeEmptyElement(QStringLiteral("page"));
        writeNumber(w, "width", report.page.width, standard.width);
        writeNumber(w, "height", report.page.height, standard.height);
        writeNumber(w, "left", report.page.left, standard.left);
        writeNumber(w, "top", report.page.top, standard.top);
        writeNumber(w, "right", report.page.right, standard.right);
        writeNumber(w, "bottom", report.page.bottom, standard.bottom);
    }
    for (const ReportVariable &v : report.variables) {
        w.writeStartElement(QStringLiteral("variable"));
        w.writeAttribute(QStringLiteral("name"), v.name);
        w.writeCharacters(v.value);
        w.writeEndElement();
    }
    for (const ReportDataSet &d : report.datasets) {
        w.writeStartElement(QStringLiteral("dataset"));
        w.writeAttribute(QStringLiteral("name"), d.name);
        w.writeCharacters(d.sql);
        w.writeEndElement();
    }
    // A default band, needed only for the standard height.
    const ReportBand band;
    for (const ReportBand &b : report.bands) {
        w.writeStartElement(QStringLiteral("band"));
        // Written unconditionally, since the reader has no default for it.
        w.writeAttribute(QStringLiteral("kind"), reportBandKindName(b.kind));
        if (!b.name.isEmpty())
            w.writeAttribute(QStringLiteral("name"), b.name);
        writeNumber(w, "height", b.height, band.height);
        if (!b.dataset.isEmpty())
            w.writeAttribute(QStringLiteral("dataset"), b.dataset);
        if (!b.condition.isEmpty())
            w.writeAttribute(QStringLiteral("condition"), b.condition);
        if (!b.outline.isEmpty())
            w.writeAttribute(QStringLiteral("outline"), b.outline);
        for (const ReportTextObject &o : b.objects)
            writeText(w, o);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// The caller's template is reset before anything else, so after a failure it holds the defaults
// and not its earlier content. The error pointer may be null.
bool readTemplate(const QByteArray &bytes, ReportTemplate *report, ReportError *error)
{
    *report = ReportTemplate();
    if (error)
        *error = ReportError();
    // No bytes at all count as a new, default template, not as an error.
    if (bytes.isEmpty())
        return true;
    Reader reader(bytes);
    ReportTemplate read;
    if (!reader.read(&read)) {
        // The fallback makes sure that a false result carries an error even if the reader recorded
        // none.
        if (error)
            *error = reader.error.isError() ? reader.error : ReportError::make(QStringLiteral("RepNotTemplate"));
        return false;
    }
    *report = read;
    return true;
}
