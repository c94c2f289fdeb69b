/*
 * Runs one SQL statement with named parameters and offers its result a row at a time. setSql()
 * parses the text, setParam() stores values by name, and exec() starts the transaction if needed,
 * prepares, binds, executes and loads the first row. The current row is a copy in m_row, filled
 * from the cursor or, for an auto-commit select, from rows read ahead before the commit. Failures
 * of the statement itself go through fail() to the database's error handler.
 */
#include "platform/db/FbQuery.h"

#include "platform/db/FbDatabase.h"
#include "platform/db/FbTransaction.h"

FbQuery::FbQuery(FbDatabase *database, QObject *parent) : QObject(parent), m_database(database), m_statement(database)
{
    m_transaction = database->defaultTransaction();
}

FbQuery::~FbQuery() = default;

void FbQuery::setTransaction(FbTransaction *transaction)
{
    // The open cursor belongs to the old transaction, so it is closed before the switch.
    if (transaction != m_transaction) {
        close();
        m_transaction = transaction;
    }
}

void FbQuery::setSql(const QString &sql)
{
    // Setting the same text again keeps the prepared statement, and an open result as well.
    // Parameter values outlive a change of text.
    if (sql == m_text)
        return;
    close();
    m_statement.release();
    m_text = sql;
    m_parsed = FbParsedSql::parse(sql);
}

void FbQuery::setParam(const QString &name, const QVariant &value)
{
    m_params.insert(name.toUpper(), value);
}

// Returns false in every case, so that callers can write "return fail()". A parameter that was
// never set is reported with an invalid QVariant.
bool FbQuery::fail()
{
    if (!m_database)
        return false;
    FbErrorEvent ev = FbErrorEvent::forObject(this, m_statement.lastError());
    ev.senderIsQuery = true;
    ev.sql = m_text;
    ev.params.clear();
    for (const QString &n : m_parsed.names)
        ev.params << qMakePair(n, m_params.value(n));
    m_database->reportError(ev);
    return false;
}

bool FbQuery::exec()
{
    close();
    if (!m_database)
        return false;
    if (!m_transaction)
        m_transaction = m_database->defaultTransaction();
    if (!m_transaction)
        return false;
    if (!m_transaction->isActive()) {
        if (!m_autoStart || !m_transaction->start())
            return false;
    }
    // Repeated runs with new values reuse the prepared statement and its column index.
    if (!m_statement.isPrepared() || m_statement.sql() != m_parsed.sql) {
        if (!m_statement.prepare(m_transaction, m_parsed.sql))
            return fail();
        m_statement.setParamNames(m_parsed.positions);
        m_fieldIndex.clear();
        for (int i = 0; i < m_statement.columnCount(); ++i) {
            const QString n = m_statement.columnInfo(i).name.toUpper();
            // With duplicate column names the first one wins; later ones can be reached by number
            // only.
            if (!m_fieldIndex.contains(n))
                m_fieldIndex.insert(n, i);
        }
    }
    // Positions list a name once per place it stands in: for "A = :ID or B = :ID" slots 0 and 1
    // both get the value of ID.
    for (int i = 0; i < m_statement.paramCount() && i < m_parsed.positions.size(); ++i)
        m_statement.setParam(i, m_params.value(m_parsed.positions[i]));
    if (!m_statement.execute(m_transaction))
        return fail();
    m_open = true;
    m_eof = false;
    if (m_statement.isSelect()) {
        // fetch() returns false both at the end and on an error; only lastError() tells them
        // apart.
        if (!m_statement.fetch()) {
            m_eof = true;
            if (m_statement.lastError().isError())
                return fail();
        }
    } else {
        m_eof = m_statement.atEnd();
    }
    loadRow();
    if (m_autoCommit) {
        // The remaining rows must be read before the commit below ends the transaction. Of three
        // rows, the first is already in m_row and two go to the buffer, so next() succeeds twice
        // and then reports the end.
        if (m_statement.isSelect() && !m_eof) {
            m_useBuffer = true;
            while (m_statement.fetch()) {
                QVector<QVariant> row(m_statement.columnCount());
                for (int i = 0; i < row.size(); ++i)
                    row[i] = m_statement.columnValue(i);
                m_buffered << row;
            }
            if (m_statement.lastError().isError())
                fail();
        }
        m_transaction->commit();
    }
    return true;
}

void FbQuery::loadRow()
{
    m_row.resize(m_statement.columnCount());
    if (m_eof) {
        // Past the end the row keeps its width but holds invalid values, so no stale data can be
        // read.
        m_row.fill(QVariant());
        return;
    }
    for (int i = 0; i < m_row.size(); ++i)
        m_row[i] = m_statement.columnValue(i);
}

bool FbQuery::next()
{
    if (!m_open || m_eof)
        return false;
    if (m_useBuffer) {
        if (m_buffered.isEmpty()) {
            m_eof = true;
            m_row.fill(QVariant());
            return false;
        }
        m_row = m_buffered.takeFirst();
        return true;
    }
    if (!m_statement.fetch()) {
        m_eof = true;
        loadRow();
        if (m_statement.lastError().isError())
            fail();
        return false;
    }
    loadRow();
    return true;
}

// Drops the result but not the prepared statement, which the next exec() can use again.
void FbQuery::close()
{
    m_statement.closeCursor();
    m_open = false;
    m_eof = true;
    m_row.clear();
    m_buffered.clear();
    m_useBuffer = false;
}

int FbQuery::fieldIndex(const QString &name) const
{
    return m_fieldIndex.value(name.toUpper(), -1);
}

QVariant FbQuery::value(int i) const
{
    // The -1 that fieldIndex() gives for an unknown name ends up here too, so a misspelt column
    // reads like a NULL one: isNull() is true and asInt() is 0.
    return i >= 0 && i < m_row.size() ? m_row[i] : QVariant();
}

QVariant FbQuery::value(const QString &name) const
{
    return value(fieldIndex(name));
}

bool FbQuery::isNull(const QString &name) const
{
    return value(name).isNull();
}
