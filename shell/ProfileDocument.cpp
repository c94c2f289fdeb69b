/*
 * Keeps a list of named profiles as an XML tree in memory and moves it between disk and the
 * window. A load starts from an empty document and replaces it only after a successful parse, so
 * the object is usable whatever the result. When an unreadable file could not be moved away, a
 * blocked flag makes later saves fail until the next clear or load. Lookups go by the name
 * attribute and take the first match, because nothing here keeps names unique.
 */
#include "shell/ProfileDocument.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

void ProfileDocument::reset()
{
    // The empty document already has its root element, which add() needs as the parent for new
    // profiles.
    m_document = QDomDocument();
    m_document.appendChild(m_document.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    m_document.appendChild(m_document.createElement(QStringLiteral("Profiles")));
}

void ProfileDocument::clear(const QString &path)
{
    m_path = path;
    m_aside.clear();
    m_loadError.clear();
    m_blocked = false;
    reset();
}

ProfileDocument::LoadResult ProfileDocument::load(const QString &path)
{
    clear(path);
    QFile file(path);
    if (!file.exists())
        return NoFile;
    if (!QFileInfo(path).isFile()) {
        // A folder (or a device) is no profile file: left where it is, and nothing is saved over it.
        m_loadError = QStringLiteral("not a file");
        m_blocked = true;
        return Unreadable;
    }
    // Parsing goes into a separate document, so a half-read file never reaches m_document.
    QDomDocument read;
    if (!file.open(QIODevice::ReadOnly)) {
        m_loadError = file.errorString();
    } else {
        QString message;
        int line = 0;
        int column = 0;
        const bool parsed = read.setContent(file.readAll(), &message, &line, &column);
        file.close();
        if (parsed && !read.documentElement().isNull()) {
            m_document = read;
            return Loaded;
        }
        m_loadError = parsed ? QStringLiteral("no root element")
                             : QStringLiteral("%1 (line %2, column %3)").arg(message).arg(line).arg(column);
    }
    // Kept as it is under another name: the next save must not overwrite what may still be saved by hand.
    m_aside = path + QStringLiteral(".bad-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    // QFile::rename does not replace an existing file, so a second bad file within the same second
    // fails here and blocks saving instead of destroying the first copy.
    if (!QFile::rename(path, m_aside)) {
        m_aside.clear();
        m_blocked = true;
    }
    return Unreadable;
}

QStringList ProfileDocument::names() const
{
    QStringList list;
    for (QDomElement e = m_document.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        list << e.attribute(QStringLiteral("name"));
    return list;
}

QDomElement ProfileDocument::find(const QString &name) const
{
    for (QDomElement e = m_document.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.attribute(QStringLiteral("name")) == name)
            return e;
    }
    return QDomElement();
}

QDomElement ProfileDocument::add(const QString &name)
{
    QDomElement e = m_document.createElement(QStringLiteral("Profile"));
    e.setAttribute(QStringLiteral("name"), name);
    m_document.documentElement().appendChild(e);
    return e;
}

void ProfileDocument::rename(QDomElement profile, const QString &name)
{
    // QDomElement is a handle to a shared node, so changing this by-value copy changes the
    // document itself.
    profile.setAttribute(QStringLiteral("name"), name);
}

bool ProfileDocument::remove(const QString &name)
{
    const QDomElement e = find(name);
    if (e.isNull())
        return false;
    m_document.documentElement().removeChild(e);
    return true;
}

void ProfileDocument::reorder(const QStringList &names)
{
    QDomElement root = m_document.documentElement();
    // The former children are collected first, so the copies appended below are neither searched
    // nor removed.
    QList<QDomElement> former;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        former << e;
    for (const QString &name : names) {
        for (const QDomElement &e : std::as_const(former)) {
            if (e.attribute(QStringLiteral("name")) == name) {
                // A copy is appended because appending the node itself would only move it, and the
                // removal below would then drop it. With A, B, C and the names C, A, the root
                // holds A, B, C, C, A for a moment and ends as C, A. A name listed twice gives two
                // copies.
                root.appendChild(e.cloneNode(true));
                break;
            }
        }
    }
    for (const QDomElement &e : std::as_const(former))
        root.removeChild(e);
}

bool ProfileDocument::save(QString *error)
{
    if (m_blocked) {
        *error = m_loadError;
        return false;
    }
    QSaveFile file(m_path);
    // Data goes to a temporary file that replaces the target in commit(); returning before that
    // discards it and leaves the old file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(m_document.toByteArray(2)) < 0 || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
