/*
 * Writes picture settings to XML and reads them back, in two kinds of document with the same root.
 * A format holds the frame and the common settings; a profile holds the common settings and a kind
 * key, but no frame. writeSettings and readSettings serve both kinds, so their element and
 * attribute names must stay in step. Reading stores values straight into the caller's settings and
 * stops at the first one that is missing or malformed, so a false result can leave them partly
 * changed.
 */
#include "content/picture/PictureFormatXml.h"

#include <QDomDocument>
#include <QXmlStreamWriter>

#include <algorithm>
#include <optional>

namespace {

// Written and checked as the root's name, so changing it would make existing documents unreadable.
const QString kRoot = QStringLiteral("DIRERADORA");

QString boolText(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

void writeSettings(QXmlStreamWriter &xml, const PictureSettings &s)
{
    xml.writeStartElement(QStringLiteral("MASK"));
    xml.writeAttribute(QStringLiteral("File"), s.maskFile);
    xml.writeAttribute(QStringLiteral("Pos"), QString::number(s.maskPos));
    xml.writeAttribute(QStringLiteral("Alpha"), QString::number(s.maskAlpha));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("SHARPEN"));
    xml.writeAttribute(QStringLiteral("Alpha"), QString::number(s.sharpen));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("CANVAS"));
    // Only the lower 24 bits are kept, which is also the range the reader accepts: 0xFF102030 is
    // written as 1056816.
    xml.writeAttribute(QStringLiteral("Color"), QString::number(s.canvasColor & 0xFFFFFF));
    xml.writeAttribute(QStringLiteral("Border"), QString::number(s.border));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("JPEG"));
    xml.writeAttribute(QStringLiteral("Compress"), QString::number(s.jpegQuality));
    xml.writeAttribute(QStringLiteral("Width"), QString::number(s.finalWidth));
    // The spelling "Hight" is part of the format, and readSettings asks for the same name.
    xml.writeAttribute(QStringLiteral("Hight"), QString::number(s.finalHeight));
    xml.writeAttribute(QStringLiteral("Smart"), boolText(s.smart));
    xml.writeEndElement();
}

void writePoint(QXmlStreamWriter &xml, int x, int y)
{
    xml.writeStartElement(QStringLiteral("POINT"));
    xml.writeAttribute(QStringLiteral("X"), QString::number(x));
    xml.writeAttribute(QStringLiteral("Y"), QString::number(y));
    xml.writeEndElement();
}

// The document belongs to the caller, so its tree stays alive while the returned element is being
// read. Text that is not well formed and a root of another name both give nothing.
std::optional<QDomElement> rootOf(const QString &text, QDomDocument &document)
{
    if (!document.setContent(text))
        return std::nullopt;
    const QDomElement root = document.documentElement();
    if (root.tagName() != kRoot)
        return std::nullopt;
    return root;
}

// Reads the root's children one value after the other; the first that cannot be read ends the reading.
class Reader
{
public:
    explicit Reader(const QDomElement &root) : m_root(root) {}

    // Searches from the root each time, so the order of the elements in the text does not matter,
    // and of several with one name the first is used. The attribute readers that follow work on
    // the element found here.
    bool element(const QString &name)
    {
        m_element = m_root.firstChildElement(name);
        return !m_element.isNull();
    }
    const QDomElement &current() const { return m_element; }

    // A number outside the range is pulled to its nearest end, while a missing or non-numeric
    // attribute fails and leaves out untouched. Static, so that readFrame can use it for points,
    // which are not children of the root.
    static bool number(const QDomElement &e, const QString &name, qint64 low, qint64 high, int &out)
    {
        if (!e.hasAttribute(name))
            return false;
        bool ok = false;
        // Parsed with 64 bits so that a value too large for an int, such as 5000000000, is still
        // clamped instead of refused. The range itself must fit an int.
        const qint64 v = e.attribute(name).trimmed().toLongLong(&ok);
        if (!ok)
            return false;
        out = int(std::clamp(v, low, high));
        return true;
    }
    bool number(const QString &name, qint64 low, qint64 high, int &out) const
    {
        return number(m_element, name, low, high, out);
    }
    bool text(const QString &name, QString &out) const
    {
        if (!m_element.hasAttribute(name))
            return false;
        out = m_element.attribute(name);
        return true;
    }

private:
    QDomElement m_root;
    QDomElement m_element;
};

// Bounds sizes, the border and point coordinates alike.
constexpr qint64 kMaxSize = 100000;

bool readSettings(Reader &r, PictureSettings &s)
{
    if (!r.element(QStringLiteral("MASK")) || !r.text(QStringLiteral("File"), s.maskFile) ||
        !r.number(QStringLiteral("Pos"), 0, 4, s.maskPos) || !r.number(QStringLiteral("Alpha"), 0, 255, s.maskAlpha))
        return false;
    if (!r.element(QStringLiteral("SHARPEN")) || !r.number(QStringLiteral("Alpha"), 1, 1000, s.sharpen))
        return false;
    // Read through an int of its own, because number fills an int and the colour is stored
    // unsigned.
    int colour = 0;
    if (!r.element(QStringLiteral("CANVAS")) || !r.number(QStringLiteral("Color"), 0, 0xFFFFFF, colour))
        return false;
    s.canvasColor = quint32(colour);
    if (!r.number(QStringLiteral("Border"), 0, kMaxSize, s.border))
        return false;
    QString smart;
    // A quality of 2 is read as 4 and one of 150 as 100.
    if (!r.element(QStringLiteral("JPEG")) || !r.number(QStringLiteral("Compress"), 4, 100, s.jpegQuality) ||
        !r.number(QStringLiteral("Width"), 0, kMaxSize, s.finalWidth) ||
        !r.number(QStringLiteral("Hight"), 0, kMaxSize, s.finalHeight) || !r.text(QStringLiteral("Smart"), smart))
        return false;
    // The match is exact: any other text, "true" included, switches the option off without
    // failing.
    s.smart = smart == QLatin1String("True");
    return true;
}

// Reads the frame kind and then its points. A polygon takes the points as they come, even when
// there are none, while the other kind needs at least one.
bool readFrame(Reader &r, PictureSettings &s)
{
    int kind = 0;
    if (!r.element(QStringLiteral("FRAME")) || !r.number(QStringLiteral("Type"), 0, 1, kind))
        return false;
    s.frameKind = kind;
    QList<QPoint> points;
    for (QDomElement p = r.current().firstChildElement(QStringLiteral("POINT")); !p.isNull();
         p = p.nextSiblingElement(QStringLiteral("POINT"))) {
        // A polygon holds no more: the points beyond stay unread and the settings after the frame are read.
        if (points.size() == PictureSettings::MaxPolygonPoints)
            break;
        int x = 0, y = 0;
        if (!Reader::number(p, QStringLiteral("X"), -kMaxSize, kMaxSize, x) ||
            !Reader::number(p, QStringLiteral("Y"), -kMaxSize, kMaxSize, y))
            return false;
        points << QPoint(x, y);
    }
    if (kind == PictureSettings::Polygon) {
        s.polygon = points;
        s.setFrameFromPolygon();
        return true;
    }
    if (points.isEmpty())
        return false;
    // Takes the first and last point as opposite corners in either order: (50, 80) and (10, 20)
    // give left 10, top 20, right 50 and bottom 80. A single point serves as both corners, which
    // makes a frame without extent.
    s.left = std::min(points.first().x(), points.last().x());
    s.top = std::min(points.first().y(), points.last().y());
    s.right = std::max(points.first().x(), points.last().x());
    s.bottom = std::max(points.first().y(), points.last().y());
    return true;
}

} // namespace

// A frame that is not a polygon is written as two points, left top and right bottom, the form
// readFrame expects. The kind key is not part of this document, and the shop version is not read
// back here.
QString BuildFormatXML(const PictureSettings &s, const QString &shopVersion)
{
    QString text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(kRoot);
    xml.writeAttribute(QStringLiteral("ShopVersion"), shopVersion);
    xml.writeStartElement(QStringLiteral("FRAME"));
    xml.writeAttribute(QStringLiteral("Type"), QString::number(s.frameKind));
    if (s.frameKind == PictureSettings::Polygon) {
        for (const QPoint &p : s.polygon)
            writePoint(xml, p.x(), p.y());
    } else {
        writePoint(xml, s.left, s.top);
        writePoint(xml, s.right, s.bottom);
    }
    xml.writeEndElement();
    writeSettings(xml, s);
    xml.writeEndElement();
    xml.writeEndDocument();
    return text;
}

bool LoadFormatXML(const QString &text, PictureSettings &settings)
{
    QDomDocument document;
    const std::optional<QDomElement> root = rootOf(text, document);
    if (!root)
        return false;
    Reader r(*root);
    // The frame is read first, and if it fails the common settings are not touched.
    return readFrame(r, settings) && readSettings(r, settings);
}

namespace {

// A profile's settings and then its kind key, into kind; false at the first fault.
bool readProfile(const QString &text, PictureSettings &settings, QString &kind)
{
    QDomDocument document;
    const std::optional<QDomElement> root = rootOf(text, document);
    if (!root)
        return false;
    Reader r(*root);
    return readSettings(r, settings) && r.element(QStringLiteral("FILE")) && r.text(QStringLiteral("KindKey"), kind);
}

} // namespace

// Takes a profile over but limits the kind to the given list. An unknown kind leaves the current
// key in place and still counts as success, because the other settings have been applied by then.
bool ApplyProfileXML(const QString &text, PictureSettings &settings, const QStringList &kinds)
{
    // Kept in a local variable so that the key can be checked before it replaces the one in the
    // settings.
    QString kind;
    if (!readProfile(text, settings, kind))
        return false;
    if (kinds.contains(kind))
        settings.kindKey = kind;
    return true;
}

// Takes the kind key without checking it against any list, by letting readProfile write it
// directly into the settings. The key is read last, so a failure before it leaves the old one.
bool LoadProfileXML(const QString &text, PictureSettings &settings)
{
    return readProfile(text, settings, settings.kindKey);
}

// Leaves the frame out, so loading a profile keeps the frame the settings already have. The FILE
// element with the kind key is required by readProfile, and is therefore written even when the key
// is empty.
QString BuildProfileXML(const PictureSettings &s, const QString &shopVersion)
{
    QString text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(kRoot);
    xml.writeAttribute(QStringLiteral("ShopVersion"), shopVersion);
    writeSettings(xml, s);
    xml.writeStartElement(QStringLiteral("FILE"));
    xml.writeAttribute(QStringLiteral("KindKey"), s.kindKey);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return text;
}
