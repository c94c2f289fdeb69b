#pragma once

#include "XmlElement.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class FbDatabase;

// The request document of rows sent to the server: root DIRERADORA, COMMAND elements, one ROW per row.
// The gateway owns one; its text goes out in the shop's 8-bit code page.
class XmlBody
{
public:
    explicit XmlBody(FbDatabase *database);
    ~XmlBody();

    // Progress as the gateway shows it: (4, rows to come) once per slice, (7, 0) after each row.
    std::function<void(int kind, int value)> progress;

    // Starts a new document and returns its root; callers may add elements of their own.
    XmlElement *BeginXml();
    XmlElement *RootNode() const { return m_root.get(); }
    // A COMMAND element with Name and TableName, in that order; the caller adds what else it carries.
    XmlElement *AddCommand(const QString &name, const QString &serverTable);
    // Appends one COMMAND holding the rows from..to-1 of the local table or view in id order. Nothing is
    // added when to is 0. False (with the message) when the table is not in the local schema or reading
    // fails.
    bool AddTableRows(const QString &command, const QString &localTable, const QString &serverTable, int from, int to);
    // The document's text in the code page, without a declaration; the document is emptied. False when
    // a character cannot be written in the code page (message "CodePageChar" with that character).
    bool EndXml(const QByteArray &codePage, QByteArray *text);

    // The message key and its argument after a failure.
    QString messageKey() const { return m_messageKey; }
    QString messageArg() const { return m_messageArg; }

    // "Korvan Shop v" and the full program version.
    static QString versionText();
    // The attributes of one row; NULLs are left out, except that "Update" sends "nulled" + name = "1".
    static void addRowAttributes(XmlElement *row, const QStringList &columns, const QList<QVariant> &values,
                                 bool update);

private:
    bool fail(const QString &key, const QString &arg);

    FbDatabase *m_database;
    std::unique_ptr<XmlElement> m_root;
    QString m_messageKey;
    QString m_messageArg;
};
