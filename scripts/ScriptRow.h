#pragma once

#include <QHash>
#include <QList>
#include <QString>

class FbQuery;
class XmlElement;

// One row of SCRIPTS as a save sends it.
struct ScriptRow
{
    qint64 id = 0;
    QString name;
    QString path;
    int tlevel = 0;
    int kind = 0;
    int wasChange = 0;
    QString content;
    QString paramInfo;
    QString unitInfo;
    QString tableInfo;
    QString original;
    QString includes;
    int cacheOn = 1;
    int cacheTime = 0;
    bool unicodeOn = false;

    // The row the query stands on (a select of every column of SCRIPTS).
    static ScriptRow fromQuery(const FbQuery &q);
    // The rows of a select of SCRIPTS, in its order.
    static QList<ScriptRow> readAll(FbQuery &q);

    // The FILE element of the row's save: path and text, Unicode only when the row travels so, the archived
    // source only when the save encodes, its lists and cache settings, and below the first level a module's
    // descriptions (a script's parameter description goes empty).
    void fillFileElement(XmlElement *file, bool encode) const;
    // The marker of encoded text occurs in the text: a plain save must not send it.
    bool holdsLockKey(const QString &lockKey) const;
};

// The answer of a load: the FILE element's text and its attributes.
struct ScriptFileAnswer
{
    QString text;
    QHash<QString, QString> attributes;

    // False when the text is no XML document with a FILE element.
    static bool parse(const QString &xml, ScriptFileAnswer *answer);
    QString value(const QString &name) const { return attributes.value(name); }
    int number(const QString &name, int fallback) const;
};
