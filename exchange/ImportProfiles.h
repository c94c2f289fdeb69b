#pragma once

#include "GoodsImportRun.h"
#include "shell/ProfileDocument.h"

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
class ImportProfiles : public ProfileDocument
{
public:
    // A profile's settings, with these for what it lacks: no file, line 2, not adding, no topic, the key
    // field "code_shop", any provider, the wire code page.
    static ImportSettings settingsOf(const QDomElement &profile);
    // Its Field elements as rules; a missing field name imports nothing.
    static QList<ImportRule> fieldsOf(const QDomElement &profile);
    // Replaces everything the profile holds with the settings and rules given.
    void write(QDomElement profile, const ImportSettings &settings, const QList<ImportRule> &rules);
};
