#pragma once

#include <QDomElement>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class FbDatabase;
class FbQuery;
class FbSavepoint;
class FbStatement;
class FbTransaction;
class QDomDocument;
class XmlScanner;

// Stores the rows of the server's TABLE elements into local tables. Every table and generator name that
// comes from the server is checked against the local schema before it reaches SQL.
class TableAnswer
{
public:
    // The rows go into the transaction given (the update transaction, which may hold a window's pending
    // edits), or into one of the store's own.
    explicit TableAnswer(FbDatabase *database, FbTransaction *transaction = nullptr);
    ~TableAnswer();

    // On by default: each element is stored under a savepoint of its own and committed at its end, and a
    // failure takes back only that element. Off: the elements and generators go on in the transaction
    // uncommitted, and the caller keeps or undoes them together (its own savepoint) and commits.
    void setCommitEach(bool on) { m_commitEach = on; }

    // Progress as the gateway shows it: (4, rows to come) per element, (7, 0) after each row.
    std::function<void(int kind, int value)> progress;

    // Writes one TABLE element into its local table: "DeleteBefore" empties the table first,
    // "PartInsert" replaces the rows with the same ids. The element's rows are stored all or none: a
    // failure leaves the table as it was. False with the message ("UnknownTable") or after a database
    // error, which has gone to the database's error event.
    bool StoreTableNode(const QDomElement &table);
    // The same for a TABLE element read from a stream positioned on its start: the rows are stored as they
    // are read, so no document of the answer is built. rowCount (when known, else -1) goes to the
    // progress. The stream is left after the element's end.
    bool StoreTableStream(XmlScanner &xml, int rowCount = -1);
    // The rows the last element brought.
    int storedRows() const { return m_storedRows; }
    // Sets the local generator "GEN_" + table + "_id" to a value sent by the server. The change belongs to
    // the transaction: it takes effect when that commits, and is undone with it or its savepoint.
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
    // One element's store: begin (checks, the transaction, DeleteBefore), one call per row, then end.
    bool beginTable(const QString &name, const QString &command);
    template<typename Row> bool storeRow(const Row &row);
    // The column an attribute names (-1 for none); rows name their columns in the same order, so the
    // place of the attribute in the row is tried first.
    int columnOf(QStringView name, int place);
    // An attribute's text as the value its column takes; text the wire forms do not cover stays text.
    QVariant columnValue(int column, QStringView text) const;
    bool endTable();
    bool prepareRemove(const QString &name);
    void reportInsertError();
    bool rollback();

    FbDatabase *m_database;
    FbTransaction *m_transaction;
    std::unique_ptr<FbTransaction> m_own;
    std::unique_ptr<FbSavepoint> m_element;
    // The element being stored.
    bool m_commitEach = true;
    bool m_partInsert = false;
    int m_storedRows = 0;
    QStringList m_columns; // lower case, as the rows name them
    enum ColumnKind { TextColumn, IntegerColumn, FloatColumn, DateTimeColumn, TimeColumn, TextBlobColumn };
    QList<ColumnKind> m_kinds;
    QList<int> m_places;
    QList<QVariant> m_values;
    std::unique_ptr<FbStatement> m_insert;
    QString m_insertSql;
    QString m_table; // the one m_insert is prepared for
    std::unique_ptr<FbQuery> m_remove;
    QString m_messageKey;
    QString m_messageArg;
};
