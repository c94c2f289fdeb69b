/*
 * Holds a small tree of XML elements and writes it out as text. A parent owns its children, and
 * callers fill them through the plain pointers appendChild returns. toString walks the tree
 * through write, which escapes attribute values and text but writes names as they are, so names
 * must already be valid XML names.
 */
#include "XmlElement.h"

namespace {

// Line breaks and tabs in attributes are written as references, since a reader would fold them to
// blanks otherwise.
QString escaped(const QString &text, bool attribute)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            // A quote would end an attribute value, which write puts between double quotes; in
            // text it can stand as it is.
            out += attribute ? QLatin1String("&quot;") : QLatin1String("\"");
            break;
        case '\t':
            out += attribute ? QLatin1String("&#9;") : QLatin1String("\t");
            break;
        case '\n':
            out += attribute ? QLatin1String("&#10;") : QLatin1String("\n");
            break;
        case '\r':
            // Escaped in text as well, because an XML reader turns a bare carriage return into a
            // line feed.
            out += QLatin1String("&#13;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

XmlElement::XmlElement(const QString &name) : m_name(name)
{
}

void XmlElement::setAttribute(const QString &name, const QString &value)
{
    // A linear search keeps the order in which the attributes were first set.
    for (auto &a : m_attributes) {
        if (a.first == name) {
            a.second = value;
            return;
        }
    }
    m_attributes.append({name, value});
}

QString XmlElement::attribute(const QString &name) const
{
    for (const auto &a : m_attributes)
        if (a.first == name)
            return a.second;
    // A missing attribute and an empty one look alike to a caller testing for emptiness;
    // hasAttribute tells them apart.
    return QString();
}

bool XmlElement::hasAttribute(const QString &name) const
{
    for (const auto &a : m_attributes)
        if (a.first == name)
            return true;
    return false;
}

XmlElement *XmlElement::appendChild(const QString &name)
{
    // The vector holds pointers, so an element returned earlier stays where it is when more
    // children are added.
    m_children.push_back(std::make_unique<XmlElement>(name));
    return m_children.back().get();
}

QString XmlElement::toString() const
{
    QString out;
    write(out);
    return out;
}

void XmlElement::write(QString &out) const
{
    out += QLatin1Char('<') + m_name;
    for (const auto &a : m_attributes)
        out += QLatin1Char(' ') + a.first + QLatin1String("=\"") + escaped(a.second, true) + QLatin1Char('"');
    if (m_children.empty() && m_text.isEmpty()) {
        out += QLatin1String("/>");
        return;
    }
    out += QLatin1Char('>');
    // The element's text comes before its children, whatever order they were set in.
    out += escaped(m_text, false);
    for (const auto &c : m_children)
        c->write(out);
    out += QLatin1String("</") + m_name + QLatin1Char('>');
}
