#pragma once

#include "GoodsImportRun.h"

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QStringList>

// The settings of the goods import that a profile keeps.
struct ImportSettings
{
    QString fileName;
    int fromLine = 2;
    bool addNew = false;
    qint64 topicId = 0;
    QString codeType = QStringLiteral("code_shop");
    QString provider = QStringLiteral("0");
    QString codePage; // empty: the shop's wire code page
};

// The goods import profiles: "DataExchImport.xml" in the shop folder, held as a document while the window
// lives and written only when a run starts. Root "Profiles" (any root is read), one child per profile with
// its settings as attributes and a "Fields" child with one "Field" per rule row.
class ImportProfiles
{
public:
    enum LoadResult {
        Loaded,
        NoFile,    // an empty document with the root "Profiles"
        Unreadable // the same, and the file was put aside (asideName()) so that no save overwrites it
    };

    LoadResult load(const QString &path);
    QString path() const { return m_path; }
    // Where an unreadable file was put, and why it could not be read.
    QString asideName() const { return m_aside; }
    QString loadError() const { return m_loadError; }

    // The "name" of every child of the root, in document order.
    QStringList names() const;
    // The first child of the root with that name; a null element when there is none.
    QDomElement find(const QString &name) const;
    QDomElement add(const QString &name);
    static void rename(QDomElement profile, const QString &name);
    // Removes the first child with that name; false when there is none.
    bool remove(const QString &name);

    // A profile's settings, with these for what it lacks: no file, line 2, not adding, no topic, the key
    // field "code_shop", any provider, the wire code page.
    static ImportSettings settingsOf(const QDomElement &profile);
    // Its Field elements as rules; a missing field name imports nothing.
    static QList<ImportRule> fieldsOf(const QDomElement &profile);
    // Replaces everything the profile holds with the settings and rules given.
    void write(QDomElement profile, const ImportSettings &settings, const QList<ImportRule> &rules);

    // Writes the document to its file (the old file stays whole until the new one is complete); false with
    // the reason when it cannot, also when an unreadable file could not be put aside.
    bool save(QString *error);

    QDomDocument &document() { return m_document; }

private:
    void reset();

    QString m_path;
    QString m_aside;
    QString m_loadError;
    bool m_blocked = false;
    QDomDocument m_document;
};
