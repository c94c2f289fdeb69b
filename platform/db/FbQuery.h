#pragma once

#include "platform/db/FbDatabase.h"
#include "platform/db/FbStatement.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>

class FbDatabase;
class FbTransaction;

// A single statement with named parameters (":NAME", a name may stand several times). A select is read row
// by row: after exec() the first row is current, next() moves on, eof() tells the end.
class FbQuery : public QObject
{
    Q_OBJECT
public:
    explicit FbQuery(FbDatabase *database, QObject *parent = nullptr);
    ~FbQuery() override;

    FbDatabase *database() const { return m_database; }
    void setTransaction(FbTransaction *transaction);
    FbTransaction *transaction() const { return m_transaction; }
    // Start the transaction when it is not active (on by default).
    void setAutoStart(bool on) { m_autoStart = on; }
    // Commit the transaction after each execution.
    void setAutoCommit(bool on) { m_autoCommit = on; }
    bool autoCommit() const { return m_autoCommit; }

    void setSql(const QString &sql);
    QString sql() const { return m_text; }

    QStringList paramNames() const { return m_parsed.names; }
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const { return m_params.value(name.toUpper()); }
    void clearParams() { m_params.clear(); }

    // Runs the statement; false after a failure, which has gone to the database's error event.
    bool exec();
    bool isOpen() const { return m_open; }
    bool eof() const { return !m_open || m_eof; }
    bool next();
    void close();
    int rowsAffected() { return m_statement.rowsAffected(); }

    int fieldCount() const { return m_open ? m_statement.columnCount() : 0; }
    QString fieldName(int i) const { return m_statement.columnInfo(i).name; }
    int fieldIndex(const QString &name) const;
    QVariant value(int i) const;
    QVariant value(const QString &name) const;
    bool isNull(const QString &name) const;
    QString asString(const QString &name) const { return value(name).toString(); }
    int asInt(const QString &name) const { return value(name).toInt(); }
    qint64 asInt64(const QString &name) const { return value(name).toLongLong(); }
    double asDouble(const QString &name) const { return value(name).toDouble(); }
    QDateTime asDateTime(const QString &name) const { return value(name).toDateTime(); }

private:
    bool fail();
    void loadRow();

    QPointer<FbDatabase> m_database;
    FbTransaction *m_transaction = nullptr;
    bool m_autoStart = true;
    bool m_autoCommit = false;
    QString m_text;
    FbParsedSql m_parsed;
    QHash<QString, QVariant> m_params;
    FbStatement m_statement;
    QHash<QString, int> m_fieldIndex;
    QVector<QVariant> m_row;
    // Rows of a select that had to be read ahead (an auto-commit query ends its transaction at once).
    QList<QVector<QVariant>> m_buffered;
    bool m_useBuffer = false;
    bool m_open = false;
    bool m_eof = true;
};
