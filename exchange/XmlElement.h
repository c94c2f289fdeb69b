#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

// An element of a request document. Attributes keep the order in which they were set, as the server's
// documents list them; the text form has no XML declaration.
class XmlElement
{
public:
    explicit XmlElement(const QString &name);
    XmlElement(const XmlElement &) = delete;
    XmlElement &operator=(const XmlElement &) = delete;

    QString name() const { return m_name; }
    // A second value for the same name replaces the first in its place.
    void setAttribute(const QString &name, const QString &value);
    QString attribute(const QString &name) const;
    bool hasAttribute(const QString &name) const;
    const QList<QPair<QString, QString>> &attributes() const { return m_attributes; }
    void setText(const QString &text) { m_text = text; }
    QString text() const { return m_text; }

    XmlElement *appendChild(const QString &name);
    int childCount() const { return int(m_children.size()); }
    XmlElement *child(int i) const { return m_children[size_t(i)].get(); }

    QString toString() const;

private:
    void write(QString &out) const;

    QString m_name;
    QList<QPair<QString, QString>> m_attributes;
    QString m_text;
    std::vector<std::unique_ptr<XmlElement>> m_children;
};
