#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QStringList>

// A profile file of a window in the shop folder (the goods import's, the smart filter's): an XML document
// whose root holds one child per profile, named by its "name" attribute, held in memory while the window
// works with it. A file that cannot be read is put aside under another name and never written over; a save
// writes the whole document or leaves the old file as it was.
class ProfileDocument
{
public:
    enum LoadResult {
        Loaded,
        NoFile,    // an empty document with the root "Profiles"
        Unreadable // the same, and the file was put aside (asideName()) so that no save overwrites it
    };

    LoadResult load(const QString &path);
    // An empty document for the file, which is not read.
    void clear(const QString &path);
    QString path() const { return m_path; }
    // Where an unreadable file was put, and why it could not be read.
    QString asideName() const { return m_aside; }
    QString loadError() const { return m_loadError; }

    // The "name" of every child of the root, in document order.
    QStringList names() const;
    // The first child of the root with that name; a null element when there is none.
    QDomElement find(const QString &name) const;
    // A new last child "Profile" with that name.
    QDomElement add(const QString &name);
    static void rename(QDomElement profile, const QString &name);
    // Removes the first child with that name; false when there is none.
    bool remove(const QString &name);
    // Puts the profiles in the order of the names: for each name, a copy of the first former child of that
    // name goes to the end; then the former children go. A name without a profile adds nothing, and a
    // profile whose name is not listed, or a second one of a listed name, is dropped.
    void reorder(const QStringList &names);

    // Writes the document to its file (the old file stays whole until the new one is complete); false with
    // the reason when it cannot, also when an unreadable file could not be put aside.
    bool save(QString *error);

    QDomDocument &document() { return m_document; }
    const QDomDocument &document() const { return m_document; }

private:
    void reset();

    QString m_path;
    QString m_aside;
    QString m_loadError;
    bool m_blocked = false;
    QDomDocument m_document;
};
