/*
 * Reads the saved formulas through a DOM tree and writes them back as one XML document. load() has
 * to run first, since it sets the path and leaves the state that save() depends on. m_beyond
 * carries the surplus items from one to the other, and m_blocked stops saving while a damaged file
 * still stands in its place.
 */
#include "prices/formulas/PriceFormulaFile.h"

#include <QDateTime>
#include <QDomDocument>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamWriter>

QString TAutoCalc::caption() const
{
    return comment + QStringLiteral(" [") + formula + QLatin1Char(']');
}

PriceFormulaFile::LoadResult PriceFormulaFile::load(const QString &path, QList<TAutoCalc> *formulas)
{
    m_path = path;
    m_aside.clear();
    m_blocked = false;
    m_beyond.clear();
    formulas->clear();
    QFile file(path);
    if (!file.exists())
        return NoFile;
    QDomDocument document;
    if (file.open(QIODevice::ReadOnly) && document.setContent(file.readAll()) &&
        !document.documentElement().isNull()) {
        file.close();
        // Element names are not checked: each child element of the root counts as a formula, and a
        // missing attribute gives an empty text.
        for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull();
             e = e.nextSiblingElement()) {
            const TAutoCalc item{e.attribute(QStringLiteral("Comment")), e.attribute(QStringLiteral("Formula"))};
            if (formulas->size() < Limit)
                formulas->append(item);
            else
                m_beyond.append(item);
        }
        return Loaded;
    }
    // Closed before the rename, since Windows can refuse to rename an open file.
    file.close();
    // Kept as it is under another name: what it holds may still be saved by hand.
    m_aside = path + QStringLiteral(".bad-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    if (!QFile::rename(path, m_aside)) {
        m_aside.clear();
        m_blocked = true;
    }
    return Unreadable;
}

bool PriceFormulaFile::save(const QList<TAutoCalc> &formulas, const QString &version, QString *error)
{
    if (m_path.isEmpty() || m_blocked) {
        if (error)
            *error = QStringLiteral("the unreadable file %1 is not written over").arg(m_path);
        return false;
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("DIRERADORA"));
    xml.writeAttribute(QStringLiteral("Version"), version);
    // The braced list needs one pointer type, and m_beyond is not const in this method.
    for (const QList<TAutoCalc> *list : {&formulas, const_cast<const QList<TAutoCalc> *>(&m_beyond)}) {
        for (const TAutoCalc &item : *list) {
            xml.writeStartElement(QStringLiteral("Item"));
            xml.writeAttribute(QStringLiteral("Formula"), item.formula);
            xml.writeAttribute(QStringLiteral("Comment"), item.comment);
            xml.writeEndElement();
        }
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // Without commit() the temporary file is dropped and the old one remains, so a writing error
    // has to be tested first.
    if (xml.hasError() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
