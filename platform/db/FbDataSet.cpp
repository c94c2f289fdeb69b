/*
 * Holds the rows of a query in memory, moves a current row over them and writes changes back with
 * the SQL given for each kind of modification. open() runs the select and copies a first batch of
 * rows into m_store; m_rows keeps their order, each with an id that serves as its bookmark.
 * Changes gather in m_edit until post() sends them, and moving, closing or rereading first goes
 * through postPending(), which can refuse. A detail dataset takes parameters from its master's
 * current row and follows the master through its signals. Signals to views are held back while
 * controls are disabled, but afterScroll, which details depend on, is still sent.
 */
#include "platform/db/FbDataSet.h"

#include "platform/db/FbDatabase.h"
#include "platform/db/FbTransaction.h"

#include <QCollator>
#include <QDateTime>

#include <algorithm>
#include <iterator>
#include <limits>
#include <numeric>
#include <optional>

namespace {

// Orders two field values; NULL comes first.
int compareValues(const QVariant &a, const QVariant &b)
{
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    // Numbers of different types are compared as doubles, so an integer 2 and a floating 2.0 are
    // equal.
    if (fbIsNumberType(a.typeId()) && fbIsNumberType(b.typeId())) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Any other mix is compared as text in the locale's order: a number 10 against the text "9" is
    // ordered as "10" against "9".
    return QString::localeAwareCompare(a.toString(), b.toString());
}

} // namespace

FbDataSet::FbDataSet(FbDatabase *database, QObject *parent) : QObject(parent), m_database(database)
{
    m_database->registerDataSet(this);
}

FbDataSet::~FbDataSet()
{
    if (m_database)
        m_database->unregisterDataSet(this);
}

// Ends the tie to the database while the dataset itself lives on: afterwards open() returns false
// and the destructor no longer unregisters.
void FbDataSet::detach()
{
    // Closing comes first because it still uses the statements' cursors. Edits are dropped, since
    // posting them could fail and leave the dataset open.
    close(DiscardPending);
    for (Prepared &p : m_prepared) {
        if (p.statement)
            p.statement->detach();
    }
    m_database = nullptr;
}

void FbDataSet::setMaster(FbDataSet *master)
{
    // The connections to the former master go first, or this dataset would keep following it as
    // well as the new one.
    for (auto &c : m_masterConnections)
        QObject::disconnect(c);
    if (m_master)
        m_master->m_details.removeAll(this);
    m_master = master;
    if (!master)
        return;
    master->m_details << this;
    m_masterConnections[0] = connect(master, &FbDataSet::afterScroll, this, &FbDataSet::masterScrolled);
    // A detail closed with its master opens again with it. The master posted the detail's edits before it
    // closed, unless it meant to drop them.
    m_masterConnections[1] = connect(master, &FbDataSet::closed, this, [this]() {
        if (m_masterWait)
            m_masterWait->stop();
        // Whether it was open is noted before close() and stored after it, because close() itself
        // clears m_reopenWithMaster.
        const bool wasOpen = isActive();
        close(DiscardPending);
        m_reopenWithMaster = wasOpen;
    });
    // Posting the master can change the very fields the detail takes its parameters from, without
    // any scrolling.
    m_masterConnections[2] = connect(master, &FbDataSet::afterPost, this, &FbDataSet::masterMoved);
}

// Puts off the following while the master is moved quickly: every scroll restarts the single-shot
// timer, so only the last row costs a query. With a wait of 200 ms and scrolls at 0, 100 and 150
// ms, the detail reopens once, at about 350 ms. Without a wait, while the master is opening, or
// when this dataset is closed, it follows at once.
void FbDataSet::masterScrolled()
{
    if (m_masterWaitMs <= 0 || !m_master || m_master->m_opening || !isActive()) {
        masterMoved();
        return;
    }
    if (!m_masterWait) {
        m_masterWait = new QTimer(this);
        m_masterWait->setSingleShot(true);
        connect(m_masterWait, &QTimer::timeout, this, &FbDataSet::masterMoved);
    }
    m_masterWait->start(m_masterWaitMs);
}

// Carries out a following that is still waiting for its timer, for callers that need the detail to
// match the master now. It does nothing when none is waiting.
void FbDataSet::followMaster()
{
    if (m_masterWait && m_masterWait->isActive()) {
        m_masterWait->stop();
        masterMoved();
    }
}

// Brings the detail into line with the master's current row. A detail that is closed is opened
// only when the master's closing had closed it; one closed on its own account stays closed.
void FbDataSet::masterMoved()
{
    if (m_masterWait)
        m_masterWait->stop();
    if (!m_master || !m_master->isActive())
        return;
    if (!isActive()) {
        if (m_reopenWithMaster) {
            m_reopenWithMaster = false;
            open();
        }
        return;
    }
    // Sent while the rows of the former master row are still held, so a handler can note something
    // about them before they go.
    emit masterMoving();
    reopen();
}

// Closes and opens again with fresh parameters. When pending edits keep the dataset from closing,
// the old rows stay and the result is false.
bool FbDataSet::reopen()
{
    // The views see the closing and the opening as one reset of their rows.
    m_reopening = true;
    const bool closedNow = close();
    m_reopening = false;
    if (!closedNow)
        return false;
    if (open())
        return true;
    // close() kept its rowsReset back because of m_reopening, and the failed open() sent none, so
    // views must be told here that the rows are gone.
    if (!m_disabled)
        emit rowsReset();
    return false;
}

bool FbDataSet::postDetails()
{
    // A copy is walked because posting runs handlers, which may change the list of details; the
    // QPointer covers a detail deleted on the way.
    const auto details = m_details;
    for (const QPointer<FbDataSet> &d : details) {
        if (d && d->isActive() && !d->postPending())
            return false;
    }
    return true;
}

// Details are posted before their master's row, and one refusal stops the whole chain.
// commitEditors comes directly before post() so that connected editors can still hand in their
// text through setValue(). A closed dataset has nothing to post and counts as success.
bool FbDataSet::postPending()
{
    if (!isActive())
        return true;
    if (!postDetails())
        return false;
    emit commitEditors();
    return post();
}

// Field numbers run through the columns first and then the lookup fields: with 5 columns, number 5
// is m_lookups[0]. A column number is not checked here, so it must be in range.
const FbFieldInfo &FbDataSet::field(int i) const
{
    if (isLookupField(i))
        return m_lookups[i - fieldCount()].info;
    return m_fields[size_t(i)];
}

// Finds a field in any letter case, as names are kept in capitals for the comparison. A column
// hides a lookup field of the same name; -1 means there is neither.
int FbDataSet::fieldIndex(const QString &name) const
{
    const QString upper = name.toUpper();
    const int f = m_fieldIndex.value(upper, -1);
    if (f >= 0)
        return f;
    for (int k = 0; k < m_lookups.size(); ++k) {
        if (m_lookups[k].info.name == upper)
            return fieldCount() + k;
    }
    return -1;
}

void FbDataSet::addLookupField(const QString &name, const QString &keyField, FbDataSet *lookupDataSet,
                               const QString &lookupKeyField, const QString &lookupResultField)
{
    LookupField l;
    l.info.name = name.toUpper();
    l.info.metaType = QMetaType::QString;
    l.keyField = keyField.toUpper();
    l.lookupDataSet = lookupDataSet;
    l.lookupKeyField = lookupKeyField.toUpper();
    l.lookupResultField = lookupResultField.toUpper();
    m_lookups << l;
}

const FbDataSet::LookupField *FbDataSet::lookupField(int field) const
{
    return isLookupField(field) ? &m_lookups[field - fieldCount()] : nullptr;
}

// Scans the lookup dataset for the first row whose key equals this row's key value. A NULL key
// finds nothing, and neither does an unknown lookup key field, because valueAt() answers field -1
// with a null value.
int FbDataSet::lookupRow(int row, int field) const
{
    const LookupField *l = lookupField(field);
    if (!l || !l->lookupDataSet || !l->lookupDataSet->isActive() || row < 0 || row >= int(m_rows.size()))
        return -1;
    const int key = m_fieldIndex.value(l->keyField, -1);
    if (key < 0)
        return -1;
    const QVariant v = cell(row, key);
    if (v.isNull())
        return -1;
    const FbDataSet *d = l->lookupDataSet;
    const int lk = d->fieldIndex(l->lookupKeyField);
    for (int r = 0; r < d->recordCount(); ++r) {
        if (sameValue(d->valueAt(r, lk), v, NoLocateOptions))
            return r;
    }
    return -1;
}

// The current row is read from m_edit while it is edited or inserted, so unposted changes are
// visible. An inserted row depends on this, as it has no data in the store before it is posted.
QVariant FbDataSet::cell(int row, int field) const
{
    if (row == m_current && (m_state == dsEdit || m_state == dsInsert) && field < m_edit.size())
        return m_edit[field];
    return m_store.value(m_rows[size_t(row)].data, field);
}

// A lookup field has no stored value: each read searches the lookup dataset anew by the key field.
// It therefore shows a changed key at once, even one only in m_edit, at the cost of a scan per
// read.
QVariant FbDataSet::rowValue(int row, int field) const
{
    if (field >= 0 && field < fieldCount())
        return cell(row, field);
    const LookupField *l = lookupField(field);
    if (!l || !l->lookupDataSet || !l->lookupDataSet->isActive())
        return QVariant();
    const int key = m_fieldIndex.value(l->keyField, -1);
    const QVariant k = key < 0 ? QVariant() : cell(row, key);
    if (k.isNull())
        return QVariant();
    const FbDataSet *d = l->lookupDataSet;
    const int lk = d->fieldIndex(l->lookupKeyField);
    const int lr = d->fieldIndex(l->lookupResultField);
    for (int r = 0; r < d->recordCount(); ++r) {
        if (sameValue(d->valueAt(r, lk), k, NoLocateOptions))
            return d->valueAt(r, lr);
    }
    return QVariant();
}

QStringList FbDataSet::fieldNames() const
{
    QStringList names;
    for (const FbFieldInfo &f : m_fields)
        names << f.name;
    return names;
}

// Keeps one statement per kind and prepares again only when its SQL text has changed or it is no
// longer prepared. On failure the error is already reported and the result is null, so callers
// just return.
FbDataSet::Prepared *FbDataSet::prepared(Kind kind, FbTransaction *transaction)
{
    Prepared &p = m_prepared[kind];
    if (p.statement && p.statement->isPrepared() && p.text == m_sql[kind])
        return &p;
    p.text = m_sql[kind];
    p.parsed = FbParsedSql::parse(p.text);
    if (!p.statement)
        p.statement = std::make_unique<FbStatement>(m_database);
    // The binding pairs parameters with field numbers by position, so it must not outlive the SQL
    // text it was made for.
    p.binding.clear();
    // open() compares this count with the one its columns were read at, to see whether the column
    // list has to be built again.
    if (kind == Select)
        ++m_selectPrepares;
    if (!p.statement->prepare(transaction, p.parsed.sql)) {
        fail(&p, kind);
        return nullptr;
    }
    p.statement->setParamNames(p.parsed.positions);
    return &p;
}

// Fills the parameters of a modifying or refreshing statement from a row. With columns ID and
// NAME, "SET NAME = :NAME WHERE ID = :OLD_ID" gives the binding (1, false), (0, true): the new
// name and the old id. A name that matches no column is taken from m_params.
bool FbDataSet::bindRow(Prepared *p, const QVector<QVariant> &values, const QVector<QVariant> &old)
{
    FbStatement *s = p->statement.get();
    // An empty binding means it has not been worked out since the last prepare; later rows reuse
    // it without looking up names.
    if (p->binding.empty() && !p->parsed.positions.isEmpty()) {
        for (const QString &name : p->parsed.positions) {
            int f = -1;
            bool useOld = false;
            // Lookup fields are not columns of the table: their names never bind.
            const auto real = [this](const QString &n) { return m_fieldIndex.value(n, -1); };
            // The prefix counts only when the rest is a column. OLD_PRICE is the former PRICE if
            // that column exists, otherwise the column OLD_PRICE itself, if there is one.
            if (name.startsWith(QLatin1String("OLD_")) && real(name.mid(4)) >= 0) {
                f = real(name.mid(4));
                useOld = true;
            } else if (real(name) >= 0) {
                f = real(name);
            } else if (name.startsWith(QLatin1String("NEW_")) && real(name.mid(4)) >= 0) {
                f = real(name.mid(4));
            }
            p->binding.emplace_back(f, useOld);
        }
    }
    for (int i = 0; i < s->paramCount() && i < int(p->binding.size()); ++i) {
        const auto [f, useOld] = p->binding[size_t(i)];
        if (f >= 0)
            s->setParam(i, useOld && f < old.size() ? old[f] : (f < values.size() ? values[f] : QVariant()));
        else
            s->setParam(i, m_params.value(p->parsed.positions[i]));
    }
    return true;
}

// Reports the statement's error together with its SQL and parameters. It returns false in every
// case so that callers can end with its result.
bool FbDataSet::fail(Prepared *p, Kind kind)
{
    FbErrorEvent ev = FbErrorEvent::forObject(this, p->statement->lastError());
    ev.senderIsQuery = true;
    ev.sql = m_sql[kind];
    ev.params = p->statement->namedParams();
    // When the statement has no parameter values to show, the names are still listed, with null
    // values.
    if (ev.params.isEmpty()) {
        for (const QString &n : p->parsed.names)
            ev.params << qMakePair(n, QVariant());
    }
    m_database->reportError(ev);
    return false;
}

bool FbDataSet::open()
{
    if (isActive())
        return true;
    if (!m_database)
        return false;
    // The dataset's own transaction comes before the database's default one.
    FbTransaction *tr = m_transaction ? m_transaction : m_database->defaultTransaction();
    if (!tr || !tr->ensureStarted())
        return false;
    Prepared *p = prepared(Select, tr);
    if (!p)
        return false;
    FbStatement *s = p->statement.get();
    for (int i = 0; i < s->paramCount() && i < p->parsed.positions.size(); ++i) {
        const QString &name = p->parsed.positions[i];
        QVariant v = m_params.value(name);
        if (m_master) {
            // A field of the master overrides a parameter set by hand under the same name. With a
            // closed or empty master the value is NULL, so a condition such as "PARENT = :ID"
            // matches no row.
            const int mf = m_master->fieldIndex(name);
            if (mf >= 0)
                v = m_master->isActive() && !m_master->isEmpty() ? m_master->value(mf) : QVariant();
        }
        s->setParam(i, v);
    }
    if (!s->execute(tr))
        return fail(p, Select);

    m_rows.clear();
    rowsMoved();
    // The columns stay those of the statement as it was prepared: a reopen keeps them.
    if (m_fieldsOfPrepare != m_selectPrepares) {
        m_fields.clear();
        m_fieldIndex.clear();
        for (int i = 0; i < s->columnCount(); ++i) {
            m_fields.push_back(s->columnInfo(i));
            const QString n = m_fields.back().name.toUpper();
            // When two columns share a name, the name leads to the first; the second can be
            // reached by number only.
            if (!m_fieldIndex.contains(n))
                m_fieldIndex.insert(n, i);
        }
        m_store.setFields(m_fields);
        m_fieldsOfPrepare = m_selectPrepares;
    } else {
        m_store.clear();
    }
    m_fetchPending = true;
    // Only the first batch is read here; the cursor stays open for fetchMore() if there is more.
    // An error during this reading leaves the dataset closed, with no rows.
    if (!readRows(m_fetchRows)) {
        m_rows.clear();
        rowsMoved();
        m_store.clear();
        return false;
    }
    m_state = dsBrowse;
    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    emit stateChanged(m_state);
    // Details follow an opening at once, also where a handler of it moves to another row.
    const bool wasOpening = m_opening;
    // While this is set, details skip their wait in masterScrolled(). The former value is put back
    // afterwards, because a handler may open this dataset again within its own opening.
    m_opening = true;
    emit opened();
    if (!m_disabled) {
        emit rowsReset();
        emit currentChanged(m_current);
    }
    emit afterScroll();
    m_opening = wasOpening;
    return true;
}

// Reads up to limit rows from the open cursor, or all of them when limit is 0 or less. Once the
// end or an error is reached the cursor is closed and m_fetchPending cleared, so later calls
// return at once.
bool FbDataSet::readRows(int limit)
{
    Prepared &p = m_prepared[Select];
    FbStatement *s = p.statement.get();
    if (!m_fetchPending || !s)
        return true;
    int read = 0;
    // The limit is tested before fetch(): the other way round, one row would be taken from the
    // cursor and lost at the end of each batch.
    while ((limit <= 0 || read < limit) && s->fetch()) {
        m_rows.push_back(Row{m_store.appendFetched(*s), m_nextId++});
        ++read;
    }
    if (read > 0)
        rowsMoved();
    if (s->lastError().isError()) {
        m_fetchPending = false;
        s->closeCursor();
        return fail(&p, Select);
    }
    // Fewer rows than asked for means the cursor is used up. With a limit of 100, reading 40 ends
    // it; reading exactly 100 leaves it open unless the statement already knows it is at the end.
    if (limit <= 0 || read < limit || s->atEnd()) {
        m_fetchPending = false;
        s->closeCursor();
    }
    return true;
}

// A negative count reads all remaining rows, 0 one batch of the usual size, and a positive count
// that many. Rows that arrived before an error are kept and announced, although the result is
// false.
bool FbDataSet::fetchMore(int rows)
{
    if (!isActive() || !m_fetchPending)
        return true;
    const int first = int(m_rows.size());
    const bool ok = readRows(rows < 0 ? 0 : (rows == 0 ? m_fetchRows : rows));
    const int added = int(m_rows.size()) - first;
    if (added > 0) {
        // The current row was the last one held and is no longer, so the end has not been reached
        // after all.
        if (m_eof && m_current == first - 1)
            m_eof = false;
        if (!m_disabled)
            emit rowsAppended(first, added);
    }
    return ok;
}

// Opens the dataset on rows handed in, without SQL. Afterwards the refreshing methods succeed
// without doing anything, since there is no query to repeat.
bool FbDataSet::openRows(const std::vector<FbFieldInfo> &fields, const std::vector<QVector<QVariant>> &rows)
{
    if (isActive() && !close())
        return false;
    m_fields = fields;
    // No prepare has the number 0, so the next open() with a select is sure to replace these
    // columns by those of its statement.
    m_fieldsOfPrepare = 0;
    m_fieldIndex.clear();
    for (int i = 0; i < int(m_fields.size()); ++i) {
        const QString n = m_fields[size_t(i)].name.toUpper();
        if (!m_fieldIndex.contains(n))
            m_fieldIndex.insert(n, i);
    }
    m_store.setFields(m_fields);
    m_rows.clear();
    m_rows.reserve(rows.size());
    for (const QVector<QVariant> &values : rows)
        m_rows.push_back(Row{m_store.append(values), m_nextId++});
    rowsMoved();
    m_givenRows = true;
    m_fetchPending = false;
    m_state = dsBrowse;
    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    emit stateChanged(m_state);
    emit opened();
    if (!m_disabled) {
        emit rowsReset();
        emit currentChanged(m_current);
    }
    emit afterScroll();
    return true;
}

// Closes the dataset, after posting the pending edits if asked to; if they cannot be posted it
// stays open and returns false.
bool FbDataSet::close(PendingEdits pending)
{
    // This comes even before the check for a closed dataset: an explicit close cancels a promised
    // reopening with the master.
    m_reopenWithMaster = false;
    if (!isActive())
        return true;
    if (pending == PostPending && !postPending())
        return false;
    // Still in an editing state here means the edits are to be dropped; cancel() also takes an
    // unposted inserted row out.
    if (m_state == dsEdit || m_state == dsInsert)
        cancel();
    m_rows.clear();
    rowsMoved();
    m_store.clear();
    m_edit.clear();
    m_current = -1;
    m_eof = m_bof = true;
    m_state = dsInactive;
    m_givenRows = false;
    m_fetchPending = false;
    for (Prepared &p : m_prepared) {
        if (p.statement)
            p.statement->closeCursor();
    }
    emit stateChanged(m_state);
    if (!m_disabled && !m_reopening)
        emit rowsReset();
    // Sent last, when the dataset is already inactive, since details close themselves in answer to
    // it.
    emit closed();
    return true;
}

// Runs the query again and returns to the row with the same ID. Failing that it takes the same row
// number, limited to the rows held: from row 7, with 5 rows left, it goes to row 4.
bool FbDataSet::fullRefresh()
{
    if (m_givenRows)
        return true;
    const int idField = fieldIndex(QStringLiteral("ID"));
    // The ID must be read before closing, which discards the rows.
    const QVariant id = idField >= 0 && m_current >= 0 ? cell(m_current, idField) : QVariant();
    const int row = m_current;
    if (!close())
        return false;
    if (!open())
        return false;
    if (id.isValid() && !id.isNull() && locate(QStringLiteral("ID"), {id}))
        return true;
    if (row >= 0 && !m_rows.empty())
        moveTo(qMin(row, int(m_rows.size()) - 1));
    return true;
}

// Chooses the cheapest way: with refresh SQL just the current row is read again, without it the
// whole query runs again.
bool FbDataSet::refresh()
{
    if (!isActive() || !postPending())
        return false;
    if (m_givenRows)
        return true;
    if (m_sql[Refresh].isEmpty())
        return fullRefresh();
    return m_current < 0 || refreshRow(m_current);
}

// Brings chosen rows up to date with a separate query and merges them into those held. With keys
// 1, 2, 3 held, 2 and 3 touched, and the query bringing 2 and 4: row 1 stays, 2 takes its new
// values, 3 goes and 4 is added. Rows that stay keep their ids, so bookmarks on them hold.
bool FbDataSet::reloadRows(const QString &sql, const QVariantMap &params, const QString &keyField,
                           const QSet<qint64> &touched, const QString &orderField)
{
    // All remaining rows are read first: otherwise later batches would be appended behind the
    // merged rows, possibly repeating keys just brought.
    if (!isActive() || !postPending() || !fetchMore(-1))
        return false;
    if (m_givenRows)
        return true;
    const int key = fieldIndex(keyField);
    if (key < 0 || key >= fieldCount())
        return false;
    FbTransaction *tr = m_transaction ? m_transaction : m_database->defaultTransaction();
    if (!tr || !tr->ensureStarted())
        return false;
    m_sql[Reread] = sql;
    Prepared *p = prepared(Reread, tr);
    if (!p)
        return false;
    FbStatement *s = p->statement.get();
    // The values are stored by column position, so a query with another number of columns cannot
    // be taken in.
    if (s->columnCount() != fieldCount()) {
        s->closeCursor();
        return false;
    }
    for (int i = 0; i < s->paramCount() && i < p->parsed.positions.size(); ++i) {
        const QString &name = p->parsed.positions[i];
        QVariant v = m_params.value(name);
        // A parameter given in the call goes before a field of the master, and that before the
        // dataset's own parameters.
        if (params.contains(name))
            v = params.value(name);
        else if (m_master && m_master->fieldIndex(name) >= 0)
            v = m_master->isActive() && !m_master->isEmpty() ? m_master->value(name) : QVariant();
        s->setParam(i, v);
    }
    if (!s->execute(tr))
        return fail(p, Reread);
    // The rows brought, by key; then each held row takes its new values, or goes when it was touched.
    std::vector<Row> brought;
    QHash<qint64, size_t> broughtAt;
    while (s->fetch()) {
        const FbRowStore::Row data = m_store.appendFetched(*s);
        broughtAt.insert(m_store.value(data, key).toLongLong(), brought.size());
        // The id 0 marks a row not yet matched with a held one; those still at 0 after the
        // matching are new rows.
        brought.push_back(Row{data, 0});
    }
    const bool failed = s->lastError().isError();
    s->closeCursor();
    if (failed)
        return fail(p, Reread);
    const Bookmark keep = bookmark();
    // Each row with its value of the order field (NULL first), when there is one.
    const int order = orderField.isEmpty() ? -1 : fieldIndex(orderField);
    const bool ordered = order >= 0 && order < fieldCount();
    const auto orderOf = [this, order, ordered](const Row &row) {
        const QVariant v = ordered ? m_store.value(row.data, order) : QVariant();
        return v.isNull() ? -std::numeric_limits<double>::infinity() : v.toDouble();
    };
    using Placed = std::pair<double, Row>;
    std::vector<Placed> others;
    others.reserve(m_rows.size());
    for (const Row &row : m_rows) {
        const QVariant k = m_store.value(row.data, key);
        // Keys are compared as 64-bit integers. A held row with a NULL key is never matched, nor
        // removed.
        const auto it = k.isNull() ? broughtAt.cend() : broughtAt.constFind(k.toLongLong());
        if (it != broughtAt.cend()) {
            // Without an order field a row read again keeps its place.
            brought[*it].id = row.id;
            if (!ordered)
                others.emplace_back(0, brought[*it]);
        } else if (k.isNull() || !touched.contains(k.toLongLong())) {
            others.emplace_back(orderOf(row), row);
        }
    }
    std::vector<Placed> back;
    back.reserve(brought.size());
    for (Row &row : brought) {
        if (row.id == 0)
            row.id = m_nextId++;
        else if (!ordered)
            continue;
        back.emplace_back(orderOf(row), row);
    }
    // By the order field the rows brought go among the others (merged when those are in its order already);
    // without one they follow them.
    const auto before = [](const Placed &x, const Placed &y) { return x.first < y.first; };
    std::vector<Placed> all;
    // Merging works only when the held rows are already in this order; after another sorting
    // everything is sorted anew. Either way held rows come before brought ones of equal value: 10,
    // 20, 30 with 20 and 25 brought gives 10, 20 held, 20 brought, 25, 30.
    if (ordered && std::is_sorted(others.begin(), others.end(), before)) {
        std::stable_sort(back.begin(), back.end(), before);
        all.reserve(others.size() + back.size());
        std::merge(others.begin(), others.end(), back.begin(), back.end(), std::back_inserter(all), before);
    } else {
        all = std::move(others);
        all.insert(all.end(), back.begin(), back.end());
        if (ordered)
            std::stable_sort(all.begin(), all.end(), before);
    }
    m_rows.clear();
    m_rows.reserve(all.size());
    for (const Placed &p : all)
        m_rows.push_back(p.second);
    rowsMoved();
    // The current row is found again by its id. If it was removed, the same row number is taken,
    // limited to the last row, or -1 when none is left.
    const int at = rowOfBookmark(keep);
    m_current = at >= 0 ? at : qMin(m_current, int(m_rows.size()) - 1);
    if (m_rows.empty())
        m_eof = m_bof = true;
    if (!m_disabled) {
        emit rowsReset();
        emit currentChanged(m_current);
    }
    emit afterScroll();
    return true;
}

bool FbDataSet::refreshRows(const QList<int> &rows)
{
    if (!isActive() || !postPending())
        return false;
    if (m_givenRows)
        return true;
    for (int r : rows) {
        if (r >= 0 && r < int(m_rows.size()) && !refreshRow(r))
            return false;
    }
    return true;
}

// Reads one row again and replaces its stored values. If the query returns no row the values stay
// as they were, and the result is still true.
bool FbDataSet::refreshRow(int row)
{
    if (!m_database)
        return false;
    FbTransaction *up = m_updateTransaction ? m_updateTransaction : m_database->defaultUpdateTransaction();
    // A running update transaction is preferred because it sees its own changes before they are
    // committed, which another transaction would not.
    FbTransaction *tr = up && up->isActive() ? up : (m_transaction ? m_transaction : m_database->defaultTransaction());
    if (!tr || !tr->ensureStarted())
        return false;
    Prepared *p = prepared(Refresh, tr);
    if (!p)
        return false;
    // Starting from the values held lets the refresh SQL return only some columns; the result is
    // matched by name, and the rest keep their values.
    QVector<QVariant> values = m_store.values(m_rows[size_t(row)].data);
    bindRow(p, values, values);
    FbStatement *s = p->statement.get();
    if (!s->execute(tr))
        return fail(p, Refresh);
    if (s->fetch()) {
        for (int i = 0; i < s->columnCount(); ++i) {
            const int f = fieldIndex(s->columnInfo(i).name);
            if (f >= 0)
                values[f] = s->columnValue(i);
        }
    }
    const bool failed = s->lastError().isError();
    s->closeCursor();
    if (failed)
        return fail(p, Refresh);
    m_rows[size_t(row)].data = m_store.append(values);
    if (!m_disabled)
        emit rowChanged(row);
    return true;
}

void FbDataSet::setState(State s)
{
    if (m_state != s) {
        m_state = s;
        emit stateChanged(s);
    }
}

// Sets the current row without checking the number or posting edits, which is the caller's part.
// Without notify neither views nor details hear of it.
void FbDataSet::moveTo(int row, bool notify)
{
    m_current = row;
    if (notify && !m_disabled)
        emit currentChanged(row);
    if (notify)
        emit afterScroll();
}

// Moves the cursor only when pending edits can be posted; otherwise it stays where it is. Asking
// for the row already current succeeds without posting, so an edit in progress goes on.
bool FbDataSet::setCurrentRow(int row)
{
    if (!isActive() || row < 0 || row >= int(m_rows.size()))
        return false;
    if (row == m_current)
        return true;
    if (!postPending())
        return false;
    m_eof = m_bof = false;
    moveTo(row);
    return true;
}

void FbDataSet::first()
{
    if (!isActive())
        return;
    if (!m_rows.empty())
        setCurrentRow(0);
    // The flags are set after the move because setCurrentRow() clears both.
    m_bof = true;
    m_eof = m_rows.empty();
}

void FbDataSet::last()
{
    if (!isActive())
        return;
    // The last row is known only once the cursor is read to its end.
    fetchMore(-1);
    if (!m_rows.empty())
        setCurrentRow(int(m_rows.size()) - 1);
    m_eof = true;
    m_bof = m_rows.empty();
}

// Steps only over rows already fetched. With 3 rows, two calls reach the last and a third leaves
// the cursor there and sets m_eof, which is how a loop over the rows ends.
void FbDataSet::next()
{
    if (!isActive())
        return;
    if (m_current + 1 < int(m_rows.size()) && setCurrentRow(m_current + 1)) {
        m_bof = false;
        return;
    }
    m_eof = true;
}

void FbDataSet::prior()
{
    if (!isActive())
        return;
    if (m_current > 0 && setCurrentRow(m_current - 1)) {
        m_eof = false;
        return;
    }
    m_bof = true;
}

QVariant FbDataSet::value(const QString &name) const
{
    return value(fieldIndex(name));
}

QVariant FbDataSet::value(int field) const
{
    return valueAt(m_current, field);
}

// Any row or field out of range gives a null value, so the -1 of fieldIndex() or of an empty
// dataset can be passed on without a check.
QVariant FbDataSet::valueAt(int row, int field) const
{
    if (row < 0 || row >= int(m_rows.size()) || field < 0 || field >= fieldCount() + int(m_lookups.size()))
        return QVariant();
    return rowValue(row, field);
}

// During an edit the stored row still holds the values from before it, since changes go to m_edit.
// In other states, an insert included, this is the same as value().
QVariant FbDataSet::oldValue(const QString &name) const
{
    const int f = fieldIndex(name);
    if (m_state == dsEdit && f >= 0 && f < fieldCount())
        return m_store.value(m_rows[size_t(m_current)].data, f);
    return value(f);
}

bool FbDataSet::setValue(const QString &name, const QVariant &v)
{
    const int f = fieldIndex(name);
    if (f < 0) {
        qWarning("FbDataSet %s: no field %s", qPrintable(objectName()), qPrintable(name));
        return false;
    }
    return setValue(f, v);
}

// Changes a field of the current row in m_edit only; nothing reaches the store or the database
// before post(). In the browsing state it starts the edit itself, and fails where edit() does.
bool FbDataSet::setValue(int field, const QVariant &v)
{
    if (const LookupField *l = lookupField(field)) {
        // The text chosen names a row of the lookup dataset; its key goes into the key field.
        if (v.isNull() || v.toString().isEmpty())
            return setValue(l->keyField, QVariant());
        const FbDataSet *d = l->lookupDataSet;
        if (!d || !d->isActive())
            return false;
        const int lk = d->fieldIndex(l->lookupKeyField);
        const int lr = d->fieldIndex(l->lookupResultField);
        for (int r = 0; r < d->recordCount(); ++r) {
            // If several lookup rows show the same text, the first one gives the key. A text found
            // in none is refused and the key stays unchanged.
            if (sameValue(d->valueAt(r, lr), v, NoLocateOptions))
                return setValue(l->keyField, d->valueAt(r, lk));
        }
        return false;
    }
    if (field < 0 || field >= int(m_fields.size()) || m_current < 0)
        return false;
    if (m_state == dsBrowse && !edit())
        return false;
    if (m_state != dsEdit && m_state != dsInsert)
        return false;
    QVariant value = v;
    const QMetaType::Type want = m_fields[size_t(field)].metaType;
    if (value.isValid() && !value.isNull() && want != QMetaType::UnknownType && value.typeId() != int(want)) {
        // Cleared input for a field that is not text means NULL, not a failed conversion.
        if (value.typeId() == QMetaType::QString && want != QMetaType::QString && value.toString().isEmpty()) {
            value = QVariant();
        } else {
            // The conversion works on a copy because a failed one spoils its variant. "12" for an
            // integer field becomes 12, while "abc" stays the text it was.
            QVariant converted = value;
            if (converted.convert(QMetaType(want)))
                value = converted;
        }
    }
    m_edit[field] = value;
    if (!m_disabled)
        emit fieldChanged(m_current, field);
    return true;
}

bool FbDataSet::edit()
{
    if (m_state == dsEdit || m_state == dsInsert)
        return true;
    if (m_state != dsBrowse || m_current < 0 || isReadOnly())
        return false;
    m_edit = m_store.values(m_rows[size_t(m_current)].data);
    setState(dsEdit);
    return true;
}

// The new row takes the current row's place: with row 3 current it becomes row 3 and the old one
// moves to 4.
bool FbDataSet::insert()
{
    return insertRowAt(m_current < 0 ? 0 : m_current);
}

bool FbDataSet::append()
{
    return insertRowAt(-1);
}

// Puts in an empty row and makes it current in the inserting state. Any number out of range, such
// as the -1 of append(), means behind the last row held.
bool FbDataSet::insertRowAt(int at)
{
    if (!isActive() || isReadOnly() || !postPending())
        return false;
    if (at < 0 || at > int(m_rows.size()))
        at = int(m_rows.size());
    // The row has no stored data yet but already its own id, so it can be bookmarked before it is
    // posted.
    m_rows.insert(m_rows.begin() + at, Row{nullptr, m_nextId++});
    rowsMoved();
    m_edit = QVector<QVariant>(fieldCount());
    m_eof = m_bof = false;
    if (!m_disabled)
        emit rowInserted(at);
    setState(dsInsert);
    moveTo(at);
    // Called last, when the new row is current and in the inserting state, so that setValue() in
    // the handler fills in defaults for it.
    if (onNewRecord)
        onNewRecord(this);
    return true;
}

// Runs the SQL of one kind for a row, in the update transaction if there is one, else in the
// reading one. Callers change their rows in memory only after it has succeeded.
bool FbDataSet::runModify(Kind kind, const QVector<QVariant> &values, const QVector<QVariant> &old)
{
    if (m_sql[kind].isEmpty())
        return true; // a dataset without that SQL keeps the change in memory only
    if (!m_database)
        return false;
    FbTransaction *tr = m_updateTransaction ? m_updateTransaction : m_database->defaultUpdateTransaction();
    if (!tr)
        tr = m_transaction ? m_transaction : m_database->defaultTransaction();
    if (!tr || !tr->ensureStarted())
        return false;
    Prepared *p = prepared(kind, tr);
    if (!p)
        return false;
    bindRow(p, values, old);
    if (!p->statement->execute(tr))
        return fail(p, kind);
    if (m_autoCommit)
        tr->commit();
    return true;
}

bool FbDataSet::post()
{
    if (m_state != dsEdit && m_state != dsInsert)
        return true;
    // A refusal leaves the dataset in its editing state with m_edit intact, as does a failing
    // statement below.
    if (beforePost && !beforePost(this))
        return false;
    const Kind kind = m_state == dsInsert ? Insert : Update;
    Row &r = m_rows[size_t(m_current)];
    // An update passes the stored values as the old ones, so that a changed key can still be found
    // by its former value; an insert has only nulls there.
    if (!runModify(kind, m_edit, kind == Update ? m_store.values(r.data) : QVector<QVariant>(fieldCount())))
        return false;
    r.data = m_store.append(m_edit);
    m_edit.clear();
    setState(dsBrowse);
    // Reading the row again brings in what the database itself set, for example in a trigger. A
    // failure here does not undo the post.
    if (!m_sql[Refresh].isEmpty())
        refreshRow(m_current);
    else if (!m_disabled)
        emit rowChanged(m_current);
    emit afterPost();
    return true;
}

// Dropping an edit only discards m_edit, as the stored row was never changed. Dropping an insert
// removes the row itself.
void FbDataSet::cancel()
{
    if (m_state == dsEdit) {
        m_edit.clear();
        setState(dsBrowse);
        if (!m_disabled)
            emit rowChanged(m_current);
    } else if (m_state == dsInsert) {
        const int at = m_current;
        m_rows.erase(m_rows.begin() + at);
        rowsMoved();
        // The state changes before views are told, because in an editing state cell() would answer
        // for the current row from m_edit.
        setState(dsBrowse);
        if (!m_disabled)
            emit rowRemoved(at);
        m_eof = m_rows.empty();
        // The row that followed takes the place; after the last one the new last row is taken. An
        // insert at row 3 behind rows 0 to 2 leaves row 2 current.
        moveTo(m_rows.empty() ? -1 : qMin(at, int(m_rows.size()) - 1));
    }
    m_edit.clear();
}

bool FbDataSet::deleteRow()
{
    if (!isActive() || m_current < 0 || isReadOnly() || !postDetails())
        return false;
    // An inserted row never reached the table, so no SQL is needed to delete it.
    if (m_state == dsInsert) {
        cancel();
        return true;
    }
    // Once the edit is dropped, the delete statement is bound to the stored values, for its old
    // parameters as well as the new.
    if (m_state == dsEdit)
        cancel();
    const int at = m_current;
    const QVector<QVariant> values = m_store.values(m_rows[size_t(at)].data);
    if (!runModify(Delete, values, values))
        return false;
    m_rows.erase(m_rows.begin() + at);
    rowsMoved();
    if (!m_disabled)
        emit rowRemoved(at);
    m_eof = m_rows.empty();
    moveTo(m_rows.empty() ? -1 : qMin(at, int(m_rows.size()) - 1));
    return true;
}

// NULL equals only NULL, and numbers are compared by value whatever the options. With PartialKey
// the first value must begin with the second, so the row's value goes first and the one sought
// second.
bool FbDataSet::sameValue(const QVariant &a, const QVariant &b, int options) const
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (fbIsNumberType(a.typeId()) && fbIsNumberType(b.typeId()))
        return a.toDouble() == b.toDouble();
    const QString x = a.toString(), y = b.toString();
    const Qt::CaseSensitivity cs = (options & CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (options & PartialKey)
        return x.startsWith(y, cs);
    return x.compare(y, cs) == 0;
}

// Goes to the first row where all fields match, names being separated by semicolons: "ID;LANG"
// with 5 and "en". An unknown name or a differing number of values gives false, and so does a
// matching row that cannot be entered because posting is refused.
bool FbDataSet::locate(const QString &fields, const QVariantList &values, int options)
{
    if (!isActive())
        return false;
    // A row not fetched yet could otherwise be missed.
    fetchMore(-1);
    const QStringList names = fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QList<int> idx;
    for (const QString &n : names) {
        const int f = fieldIndex(n.trimmed());
        if (f < 0)
            return false;
        idx << f;
    }
    if (idx.size() != values.size())
        return false;
    for (int r = 0; r < int(m_rows.size()); ++r) {
        bool match = true;
        for (int k = 0; k < idx.size() && match; ++k)
            match = sameValue(rowValue(r, idx[k]), values[k], options);
        if (match)
            return setCurrentRow(r) || r == m_current;
    }
    return false;
}

// The id stays with the row when rows are sorted, moved or refreshed, whereas its number changes.
// 0 stands for no row.
FbDataSet::Bookmark FbDataSet::bookmark() const
{
    return m_current >= 0 ? m_rows[size_t(m_current)].id : 0;
}

FbDataSet::Bookmark FbDataSet::bookmarkAt(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].id : 0;
}

int FbDataSet::rowOfBookmark(Bookmark b) const
{
    if (m_rows.empty())
        return -1;
    if (!m_rowOfValid) {
        // The bookmarks of the rows held lie between the first handed out since the opening and the last.
        Bookmark low = m_rows.front().id, high = low;
        for (const Row &row : m_rows) {
            low = qMin(low, row.id);
            high = qMax(high, row.id);
        }
        m_rowOfBase = low;
        // The table is indexed by id less the lowest id. Rows with ids 12, 10 and 15 give base 10
        // and the entries 1, -1, 0, -1, -1, 2; the gaps are ids no longer held.
        m_rowOf.assign(size_t(high - low + 1), -1);
        for (size_t r = 0; r < m_rows.size(); ++r)
            m_rowOf[size_t(m_rows[r].id - low)] = int(r);
        m_rowOfValid = true;
    }
    if (b < m_rowOfBase || b - m_rowOfBase >= m_rowOf.size())
        return -1;
    return m_rowOf[size_t(b - m_rowOfBase)];
}

bool FbDataSet::gotoBookmark(Bookmark b)
{
    const int r = rowOfBookmark(b);
    return r >= 0 && setCurrentRow(r);
}

// Calls are counted, so only the last one of nested pairs has an effect. Views then get one full
// reset in place of the signals held back meanwhile.
void FbDataSet::enableControls()
{
    if (m_disabled > 0 && --m_disabled == 0) {
        emit rowsReset();
        emit currentChanged(m_current);
    }
}

// Sorts the rows in memory by several fields, each paired with true for ascending. All rows are
// fetched first, since later batches would be appended unsorted.
bool FbDataSet::sortBy(const QList<QPair<int, bool>> &fieldsAscending)
{
    if (!isActive() || !postPending() || !fetchMore(-1))
        return false;
    const Bookmark keep = bookmark();
    // The keys are read once per row, texts as the collator's sort keys: a lookup field would otherwise be
    // looked up, and a text decoded and collated, at every comparison.
    struct Column
    {
        std::vector<QVariant> values;
        std::vector<std::optional<QCollatorSortKey>> texts;
        // A column of numbers (and NULLs) alone is compared as numbers, NULLs first.
        std::vector<double> numbers;
        bool numeric = true;
        bool ascending = true;
    };
    const size_t n = m_rows.size();
    const QCollator collator;
    std::vector<Column> columns(size_t(fieldsAscending.size()));
    for (size_t k = 0; k < columns.size(); ++k) {
        Column &c = columns[k];
        c.ascending = fieldsAscending[int(k)].second;
        c.values.reserve(n);
        c.texts.resize(n);
        for (size_t r = 0; r < n; ++r) {
            c.values.push_back(rowValue(int(r), fieldsAscending[int(k)].first));
            const QVariant &v = c.values.back();
            if (v.typeId() == QMetaType::QString)
                c.texts[r] = collator.sortKey(v.toString());
            // One value that is neither a number nor NULL takes the number comparison away from
            // the whole column.
            if (!v.isNull() && !fbIsNumberType(v.typeId()))
                c.numeric = false;
        }
        if (c.numeric) {
            c.numbers.reserve(n);
            // The 0 for a NULL merely fills the place; the comparison tests for NULL before it
            // looks at these numbers.
            for (const QVariant &v : c.values)
                c.numbers.push_back(v.isNull() ? 0 : v.toDouble());
        }
    }
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    // Row numbers are sorted in place of rows. As the sort is stable, rows equal in all fields
    // keep their former order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (const Column &c : columns) {
            const QVariant &x = c.values[a], &y = c.values[b];
            int cmp;
            if (c.numeric) {
                const bool xn = x.isNull(), yn = y.isNull();
                if (xn || yn)
                    cmp = xn == yn ? 0 : (xn ? -1 : 1);
                else
                    cmp = c.numbers[a] < c.numbers[b] ? -1 : (c.numbers[a] > c.numbers[b] ? 1 : 0);
            } else if (c.texts[a] && c.texts[b] && !x.isNull() && !y.isNull()) {
                cmp = c.texts[a]->compare(*c.texts[b]);
            } else {
                cmp = compareValues(x, y);
            }
            // The first differing field decides. Descending turns the whole order round, so NULLs,
            // first when ascending, come last.
            if (cmp != 0)
                return c.ascending ? cmp < 0 : cmp > 0;
        }
        return false;
    });
    std::vector<Row> sorted;
    sorted.reserve(n);
    for (size_t r : order)
        sorted.push_back(m_rows[r]);
    m_rows = std::move(sorted);
    rowsMoved();
    // The same record stays current under its new number, which is why no afterScroll is sent and
    // details are not reopened.
    m_current = rowOfBookmark(keep);
    if (!m_disabled) {
        emit rowsReset();
        emit currentChanged(m_current);
    }
    return true;
}

// The target is the row's number after the move: in A, B, C, D, moving 1 to 3 gives A, C, D, B.
// Only the order in memory changes, and the current record stays current.
bool FbDataSet::moveRow(int from, int to)
{
    const int n = int(m_rows.size());
    if (!isActive() || from < 0 || from >= n || to < 0 || to >= n)
        return false;
    if (from == to)
        return true;
    const Bookmark keep = bookmark();
    Row r = std::move(m_rows[size_t(from)]);
    m_rows.erase(m_rows.begin() + from);
    m_rows.insert(m_rows.begin() + to, std::move(r));
    // Only the rows between the two places moved: the index follows them.
    if (m_rowOfValid) {
        for (int k = qMin(from, to); k <= qMax(from, to); ++k)
            m_rowOf[size_t(m_rows[size_t(k)].id - m_rowOfBase)] = k;
    }
    m_current = rowOfBookmark(keep);
    if (!m_disabled) {
        emit rowsReset();
        emit currentChanged(m_current);
    }
    return true;
}
