/*
 * Writes the TABLE elements of a server answer into local Firebird tables, from a DOM element or
 * straight from a scanner. Both ways run beginTable, then storeRow for each row, then endTable,
 * and a failed step ends the element. The column list and the prepared insert outlive an element,
 * so consecutive parts of one table reuse them. With m_commitEach an element has its own savepoint
 * and is committed at its end; otherwise the caller decides the fate of the transaction. Refused
 * names and malformed answers leave a message key and argument, while insert errors are reported
 * through the database.
 */
#include "TableAnswer.h"

#include "platform/db/FbDatabase.h"
#include "platform/db/FbQuery.h"
#include "platform/db/FbSavepoint.h"
#include "platform/db/FbStatement.h"
#include "platform/db/FbTransaction.h"
#include "WireValues.h"
#include "XmlScanner.h"

#include <QDomDocument>
#include <QRegularExpression>

#include <ibase.h>

#include <charconv>

TableAnswer::TableAnswer(FbDatabase *database, FbTransaction *transaction)
    : m_database(database), m_transaction(transaction)
{
    // A transaction passed in stays the caller's; only one created here is owned, and the
    // destructor rolls it back if it is still active.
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

// Only records the message and returns false, so that a caller can leave with "return fail(...)".
// Showing it is left to whoever reads the key.
bool TableAnswer::fail(const QString &key, const QString &arg)
{
    m_messageKey = key;
    m_messageArg = arg;
    return false;
}

bool TableAnswer::isIdentifier(const QString &name)
{
    // Table and generator names cannot be bound as parameters and are joined into the SQL text, so
    // they must pass this pattern first: a letter, then up to 62 letters, digits, "_" or "$".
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

namespace {

// A row's attributes, from a document element or from a stream, one (name, text) after the other.
struct DomRow
{
    const QDomElement &e;
    template<typename F> void forEach(F f) const
    {
        const QDomNamedNodeMap attributes = e.attributes();
        for (int i = 0; i < attributes.count(); ++i) {
            const QDomAttr a = attributes.item(i).toAttr();
            // The views handed to f point into these two strings, so f must not keep them after it
            // returns.
            const QString name = a.name();
            const QString value = a.value();
            f(i, QStringView(name), QStringView(value));
        }
    }
};

struct StreamRow
{
    // The attributes are those of the element the scanner stands on, so a row has to be stored
    // before the scanner moves on.
    const XmlScanner &xml;
    template<typename F> void forEach(F f) const
    {
        for (int i = 0; i < xml.attributeCount(); ++i)
            f(i, xml.attributeName(i), xml.attributeValue(i));
    }
};

// The wire's plain numbers, read without the locale machinery of a general conversion; anything else
// goes the general way.
bool readInteger(QStringView text, qlonglong *value)
{
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    // Refuses an empty text and a lone "-". Eighteen digits give at most 999999999999999999, which
    // fits in 64 bits, so the loop needs no overflow check; longer numbers go the general way.
    if (text.size() <= i || text.size() - i > 18)
        return false;
    qlonglong v = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
    }
    *value = text.startsWith(u'-') ? -v : v;
    return true;
}

bool readDouble(QStringView text, double *value)
{
    char buffer[64];
    if (text.isEmpty() || text.size() >= qsizetype(sizeof buffer))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!((c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == u'e' || c == u'E' || c == u'+'))
            return false;
        buffer[i] = char(c);
    }
    const char *end = buffer + text.size();
    const auto r = std::from_chars(buffer, end, *value);
    // The whole text must have been used: "1.5-2" passes the character check, but the conversion
    // stops after "1.5" and it is refused. A leading "+" is not taken by from_chars either and is
    // left to the general conversion.
    return r.ec == std::errc() && r.ptr == end;
}

} // namespace

// Always returns false, so that callers can return its result. The prepared insert is kept for a
// later part of the same table.
bool TableAnswer::rollback()
{
    m_remove.reset();
    // Without a savepoint of its own the caller undoes the element with the rest of its work.
    if (m_element)
        m_element->undo();
    m_element.reset();
    return false;
}

bool TableAnswer::beginTable(const QString &name, const QString &command)
{
    m_storedRows = 0;
    m_messageKey.clear();
    m_messageArg.clear();
    if (!isLocalTable(m_database, name))
        return fail(QStringLiteral("UnknownTable"), name);
    m_partInsert = command == QLatin1String("PartInsert");
    // The parts of one table, one after the other, go through the statement already prepared for it.
    const bool prepared = m_insert && name == m_table;
    if (!prepared) {
        m_insert.reset();
        // m_table is filled in only after the insert has been prepared. If preparing fails, the
        // name stays empty and matches no valid table, so the broken statement is never reused.
        m_table.clear();
    }
    m_remove.reset();

    // The emptying and the new rows go together: a failure half-way leaves the old rows.
    if (m_commitEach) {
        m_element = std::make_unique<FbSavepoint>(m_transaction, QStringLiteral("TABLE_ANSWER"));
        if (!m_element->ok()) {
            m_element.reset();
            return false;
        }
    } else if (!m_transaction->ensureStarted()) {
        return false;
    }
    // Empties the whole table, even when the element turns out to have no rows.
    if (command == QLatin1String("DeleteBefore")) {
        FbQuery del(m_database);
        del.setObjectName(QStringLiteral("QAutoCommit"));
        del.setTransaction(m_transaction);
        del.setSql(QStringLiteral("DELETE FROM %1").arg(name));
        if (!del.exec())
            return rollback();
    }

    // Columns, kinds and insert still hold from the previous part; only the delete by id was
    // dropped above and has to be set up again.
    if (prepared)
        return !m_partInsert || prepareRemove(name);

    // The columns and their types, from the statement's description alone.
    FbStatement describe(m_database);
    if (!describe.prepare(m_transaction, QStringLiteral("SELECT * FROM %1").arg(name)))
        return rollback();
    m_columns.clear();
    m_kinds.clear();
    m_places.clear();

    QStringList names;
    QStringList markers;
    for (int i = 0; i < describe.columnCount(); ++i) {
        const FbFieldInfo &info = describe.columnInfo(i);
        names << info.name;
        // Attribute names are compared exactly with these lower-case names, so an attribute with a
        // capital letter finds no column and is ignored. The SQL keeps the names as the database
        // gives them.
        m_columns << info.name.toLower();
        markers << QStringLiteral(":FIELD%1").arg(i);
        switch (info.sqlType) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            // A scaled number such as NUMERIC(9,2) is also stored as an integer type. Its "12.50"
            // goes on as text, and the database applies the scale.
            m_kinds << (info.scale == 0 ? IntegerColumn : TextColumn);
            break;
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            m_kinds << FloatColumn;
            break;
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
            m_kinds << DateTimeColumn;
            break;
        case SQL_TYPE_TIME:
            m_kinds << TimeColumn;
            break;
        case SQL_BLOB:
            // Only text blobs get the kind that turns an absent attribute into an empty text;
            // other blobs become NULL.
            m_kinds << (info.subType == 1 ? TextBlobColumn : TextColumn);
            break;
        default:
            m_kinds << TextColumn;
        }
    }
    m_values.resize(m_columns.size());

    // One prepared statement, its parameters set by place: a row costs little more than the database's own
    // work. Its failures are reported as the update query's.
    m_insertSql = QStringLiteral("INSERT INTO %1(%2) VALUES ( %3)")
                      .arg(name, names.join(QLatin1Char(',')), markers.join(QStringLiteral(", ")));
    const FbParsedSql parsed = FbParsedSql::parse(m_insertSql);
    m_insert = std::make_unique<FbStatement>(m_database);
    if (!m_insert->prepare(m_transaction, parsed.sql)) {
        reportInsertError();
        return rollback();
    }
    // The log and the error report name each value by its column, so that a secret column's stays hidden.
    m_insert->setParamNames(names);

    describe.release();
    m_table = name;
    return !m_partInsert || prepareRemove(name);
}

// Used for "PartInsert", where a row replaces the local row with the same id; the table therefore
// needs an id column. The query is set up once per element and run again with each row's id.
bool TableAnswer::prepareRemove(const QString &name)
{
    m_remove = std::make_unique<FbQuery>(m_database);
    m_remove->setObjectName(QStringLiteral("QUpdateSub"));
    m_remove->setTransaction(m_transaction);
    m_remove->setSql(QStringLiteral("DELETE FROM %1 WHERE id = :ID").arg(name));
    return true;
}

// Remembers which column the attribute at each place had last, so rows with the same attribute
// order need no search. The name is still compared: if place 1 was "price" and the next row has
// "name" there, the guess fails, the list is searched and the place is updated. Returns -1 for an
// attribute without a column.
int TableAnswer::columnOf(QStringView name, int place)
{
    if (place < m_places.size()) {
        const int guess = m_places.at(place);
        if (guess >= 0 && m_columns.at(guess) == name)
            return guess;
    }
    const int column = int(m_columns.indexOf(name));
    while (m_places.size() <= place)
        m_places << -1;
    m_places[place] = column;
    return column;
}

QVariant TableAnswer::columnValue(int column, QStringView text) const
{
    bool ok = false;
    switch (m_kinds.at(column)) {
    case IntegerColumn: {
        qlonglong v = 0;
        if (readInteger(text, &v))
            return QVariant(v);
        // Takes what the quick reader refuses, such as the 19 digits of 9223372036854775807. Text
        // that is no number at all goes on as bytes, and the database accepts or rejects it; dates
        // and times below are treated likewise.
        v = text.toLongLong(&ok);
        return ok ? QVariant(v) : QVariant(text.toUtf8());
    }
    case FloatColumn: {
        double v = 0;
        if (readDouble(text, &v))
            return QVariant(v);
        v = text.toDouble(&ok);
        return ok ? QVariant(v) : QVariant(text.toUtf8());
    }
    case DateTimeColumn: {
        const QDateTime v = WireValues::parseDateTime(text);
        return v.isValid() ? QVariant(v) : QVariant(text.toUtf8());
    }
    case TimeColumn: {
        const QTime v = WireValues::parseTime(text);
        return v.isValid() ? QVariant(v) : QVariant(text.toUtf8());
    }
    case TextColumn:
    case TextBlobColumn:
        break;
    }
    // Text goes to the database as the UTF-8 it is sent in anyway.
    return QVariant(text.toUtf8());
}

template<typename Row> bool TableAnswer::storeRow(const Row &row)
{
    // An absent attribute is NULL, or an empty text in a text blob.
    static const QVariant emptyText = QVariant(QByteArray(""));
    // m_values is reused for every row, so it is reset first; otherwise a missing attribute would
    // take the previous row's value.
    for (int i = 0; i < m_values.size(); ++i)
        m_values[i] = m_kinds.at(i) == TextBlobColumn ? emptyText : QVariant();
    QVariant id;
    row.forEach([&](int place, QStringView name, QStringView text) {
        if (m_partInsert && name == QLatin1String("id"))
            id = text.isEmpty() ? QVariant() : QVariant(text.toString());
        const int column = columnOf(name, place);
        if (column >= 0)
            m_values[column] = columnValue(column, text);
    });
    // The old row must go before the new one comes in, or both would carry the same id. A missing
    // or empty id is bound as NULL, which equals nothing in SQL, so no row is deleted.
    if (m_partInsert) {
        m_remove->setParam(QStringLiteral("ID"), id);
        if (!m_remove->exec())
            return rollback();
    }
    for (int i = 0; i < m_values.size(); ++i)
        m_insert->setParam(i, m_values.at(i));
    if (!m_insert->execute(m_transaction)) {
        reportInsertError();
        return rollback();
    }
    ++m_storedRows;
    if (progress)
        progress(7, 0);
    return true;
}

// The insert is a bare statement without a sender object, so the event's sender fields are filled
// in by hand. It carries the SQL with its :FIELD markers rather than the parsed form.
void TableAnswer::reportInsertError()
{
    FbErrorEvent ev = FbErrorEvent::forObject(nullptr, m_insert->lastError());
    ev.senderClassName = QStringLiteral("FbQuery");
    ev.senderName = QStringLiteral("QUpdate");
    ev.senderIsQuery = true;
    ev.sql = m_insertSql;
    ev.params = m_insert->namedParams();
    m_database->reportError(ev);
}

bool TableAnswer::endTable()
{
    m_remove.reset();
    // Without a savepoint the rows stay uncommitted in the caller's transaction.
    if (!m_element)
        return true;
    if (!m_element->release()) {
        m_element.reset();
        return false;
    }
    m_element.reset();
    // The savepoint lives inside the transaction and is released before this. The commit covers
    // the whole transaction, including earlier uncommitted work of a caller who passed it in. If
    // it fails, the rollback ends the transaction so that it is not left open.
    if (m_transaction->commit())
        return true;
    m_transaction->rollback();
    return false;
}

bool TableAnswer::StoreTableNode(const QDomElement &table)
{
    if (!beginTable(table.attribute(QStringLiteral("Name")), table.attribute(QStringLiteral("Command"))))
        return false;
    // The rows are counted beforehand only to give the progress bar its maximum; an empty table
    // reports none but still goes through endTable.
    int count = 0;
    for (QDomElement e = table.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        ++count;
    if (count > 0 && progress)
        progress(4, count);
    for (QDomElement e = table.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (!storeRow(DomRow{e}))
            return false;
    return endTable();
}

// Rows are stored as they are read, so they cannot be counted here: the caller passes the number,
// and 0 leaves the bar's maximum alone. It affects progress only, not how many rows are stored.
bool TableAnswer::StoreTableStream(XmlScanner &xml, int rowCount)
{
    if (!beginTable(xml.attribute(u"Name").toString(), xml.attribute(u"Command").toString())) {
        xml.skipCurrentElement();
        return false;
    }
    if (rowCount > 0 && progress)
        progress(4, rowCount);
    while (xml.readNextStartElement()) {
        if (!storeRow(StreamRow{xml})) {
            xml.skipCurrentElement();
            return false;
        }
        xml.skipCurrentElement();
    }
    // The loop also ends when the answer is cut off or malformed. This check must come before
    // endTable, or the rows read so far would be committed as a complete table.
    if (xml.hasError()) {
        rollback();
        return fail(QStringLiteral("UnknowAnswer"), xml.errorString());
    }
    return endTable();
}

bool TableAnswer::SetGenerator(const QString &table, const QString &value)
{
    m_messageKey.clear();
    m_messageArg.clear();
    // Table "abc" gives "GEN_abc_id". The finished name is checked, so its seven added characters
    // count towards the length limit.
    const QString generator = QStringLiteral("GEN_") + table + QStringLiteral("_id");
    if (!isIdentifier(generator) || !m_database->hasGenerator(generator))
        return fail(QStringLiteral("UnknownTable"), generator);
    bool ok = false;
    // The value is put into the SQL as the parsed number, never as the text received: " 1042 "
    // becomes 1042, and anything that is not a whole number fails.
    const qint64 v = value.trimmed().toLongLong(&ok);
    if (!ok)
        return fail(QStringLiteral("UnknowAnswer"), value);
    FbQuery q(m_database);
    q.setObjectName(QStringLiteral("QUpdate"));
    q.setTransaction(m_transaction);
    q.setAutoCommit(m_commitEach);
    q.setSql(QStringLiteral("SET GENERATOR %1 TO %2").arg(generator).arg(v));
    return q.exec();
}
