#include "TableAnswer.h"

#include "platform/db/FbDatabase.h"
#include "platform/db/FbQuery.h"
#include "platform/db/FbStatement.h"
#include "platform/db/FbTransaction.h"

#include <QDomDocument>
#include <QRegularExpression>

#include <ibase.h>

TableAnswer::TableAnswer(FbDatabase *database, FbTransaction *transaction)
    : m_database(database), m_transaction(transaction)
{
    if (!m_transaction) {
        m_own = std::make_unique<FbTransaction>(database, FbTransaction::RepeatableRead);
        m_own->setObjectName(QStringLiteral("TableAnswerTransaction"));
        m_transaction = m_own.get();
    }
}

TableAnswer::~TableAnswer()
{
    if (m_own && m_own->isActive())
        m_own->rollback();
}

bool TableAnswer::fail(const QString &key, const QString &arg)
{
    m_messageKey = key;
    m_messageArg = arg;
    return false;
}

bool TableAnswer::isIdentifier(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    return identifier.match(name).hasMatch();
}

bool TableAnswer::isLocalTable(FbDatabase *database, const QString &name)
{
    return isIdentifier(name) && database->hasTable(name);
}

bool TableAnswer::parse(const QString &text, QDomDocument *document, QString *error)
{
    QString message;
    int line = 0;
    int column = 0;
    if (document->setContent(text, &message, &line, &column))
        return true;
    if (error)
        *error = QStringLiteral("%1 (line %2, column %3)").arg(message).arg(line).arg(column);
    return false;
}

bool TableAnswer::StoreTableNode(const QDomElement &table)
{
    m_messageKey.clear();
    m_messageArg.clear();
    const QString name = table.attribute(QStringLiteral("Name"));
    if (!isLocalTable(m_database, name))
        return fail(QStringLiteral("UnknownTable"), name);
    const QString command = table.attribute(QStringLiteral("Command"));
    const bool partInsert = command == QLatin1String("PartInsert");

    QList<QDomElement> rows;
    for (QDomElement e = table.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        rows << e;

    // The emptying and the new rows go in one transaction: a failure half-way leaves the old rows.
    if (!m_transaction->ensureStarted())
        return false;
    auto rollback = [this] {
        if (m_transaction->isActive())
            m_transaction->rollback();
        return false;
    };
    if (command == QLatin1String("DeleteBefore")) {
        FbQuery del(m_database);
        del.setObjectName(QStringLiteral("QAutoCommit"));
        del.setTransaction(m_transaction);
        del.setSql(QStringLiteral("DELETE FROM %1").arg(name));
        if (!del.exec())
            return rollback();
    }
    if (rows.isEmpty())
        return m_transaction->commit();
    if (progress)
        progress(4, int(rows.size()));

    // The columns and their types, from the statement's description alone.
    FbStatement describe(m_database);
    if (!describe.prepare(m_transaction, QStringLiteral("SELECT * FROM %1").arg(name)))
        return rollback();
    QStringList columns;
    QList<bool> textBlob;
    for (int i = 0; i < describe.columnCount(); ++i) {
        const FbFieldInfo &info = describe.columnInfo(i);
        columns << info.name;
        textBlob << (info.sqlType == SQL_BLOB && info.subType == 1);
    }
    describe.release();

    QStringList markers;
    for (int i = 0; i < columns.size(); ++i)
        markers << QStringLiteral(":FIELD%1").arg(i);
    FbQuery insert(m_database);
    insert.setObjectName(QStringLiteral("QUpdate"));
    insert.setTransaction(m_transaction);
    insert.setSql(QStringLiteral("INSERT INTO %1(%2) VALUES ( %3)")
                      .arg(name, columns.join(QLatin1Char(',')), markers.join(QStringLiteral(", "))));
    FbQuery remove(m_database);
    remove.setObjectName(QStringLiteral("QUpdateSub"));
    remove.setTransaction(m_transaction);
    remove.setSql(QStringLiteral("DELETE FROM %1 WHERE id = :ID").arg(name));

    for (const QDomElement &row : std::as_const(rows)) {
        if (partInsert) {
            const QString id = row.attribute(QStringLiteral("id"));
            remove.setParam(QStringLiteral("ID"), id.isEmpty() ? QVariant() : QVariant(id));
            if (!remove.exec())
                return rollback();
        }
        for (int i = 0; i < columns.size(); ++i) {
            const QString attr = columns.at(i).toLower();
            QVariant value;
            if (row.hasAttribute(attr))
                value = row.attribute(attr);
            else if (textBlob.at(i))
                value = QString(QLatin1String(""));
            insert.setParam(QStringLiteral("FIELD%1").arg(i), value);
        }
        if (!insert.exec())
            return rollback();
        if (progress)
            progress(7, 0);
    }
    insert.close();
    remove.close();
    return m_transaction->commit() || rollback();
}

bool TableAnswer::SetGenerator(const QString &table, const QString &value)
{
    m_messageKey.clear();
    m_messageArg.clear();
    const QString generator = QStringLiteral("GEN_") + table + QStringLiteral("_id");
    if (!isIdentifier(generator) || !m_database->hasGenerator(generator))
        return fail(QStringLiteral("UnknownTable"), generator);
    bool ok = false;
    const qint64 v = value.trimmed().toLongLong(&ok);
    if (!ok)
        return fail(QStringLiteral("UnknowAnswer"), value);
    FbQuery q(m_database);
    q.setObjectName(QStringLiteral("QAutoCommit"));
    q.setTransaction(m_transaction);
    q.setAutoCommit(true);
    q.setSql(QStringLiteral("SET GENERATOR %1 TO %2").arg(generator).arg(v));
    return q.exec();
}
