#pragma once

#include <QDomElement>
#include <QString>

#include <functional>
#include <memory>

class FbDatabase;
class FbTransaction;
class QDomDocument;

// Stores the rows of the server's TABLE elements into local tables. Every table and generator name that
// comes from the server is checked against the local schema before it reaches SQL.
class TableAnswer
{
public:
    // Without a transaction the store runs in one of its own, so a failure rolls back only its own rows.
    explicit TableAnswer(FbDatabase *database, FbTransaction *transaction = nullptr);
    ~TableAnswer();

    // Progress as the gateway shows it: (4, rows to come) per element, (7, 0) after each row.
    std::function<void(int kind, int value)> progress;

    // Writes one TABLE element into its local table: "DeleteBefore" empties the table first,
    // "PartInsert" replaces the rows with the same ids. The element's rows are stored all or none: a
    // failure leaves the table as it was. False with the message ("UnknownTable") or after a database
    // error, which has gone to the database's error event.
    bool StoreTableNode(const QDomElement &table);
    // Sets the local generator "GEN_" + table + "_id" to a value sent by the server.
    bool SetGenerator(const QString &table, const QString &value);

    QString messageKey() const { return m_messageKey; }
    QString messageArg() const { return m_messageArg; }

    // A server answer as a document; false with the parser's message when it is not well-formed XML.
    static bool parse(const QString &text, QDomDocument *document, QString *error = nullptr);
    // True for a plain identifier that names a table or view of the local database.
    static bool isLocalTable(FbDatabase *database, const QString &name);
    static bool isIdentifier(const QString &name);

private:
    bool fail(const QString &key, const QString &arg);

    FbDatabase *m_database;
    FbTransaction *m_transaction;
    std::unique_ptr<FbTransaction> m_own;
    QString m_messageKey;
    QString m_messageArg;
};
