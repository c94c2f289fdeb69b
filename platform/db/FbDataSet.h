#pragma once

#include "platform/db/FbRowStore.h"
#include "platform/db/FbStatement.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class FbDatabase;
class FbTransaction;

// Rows of a select held in memory, with the SQL that writes edits back: insert, update and delete take the
// row's fields as ":FIELD" (new value) and ":OLD_FIELD" (value before the edit); refresh re-reads one row.
// A detail dataset reopens whenever its master moves, taking its parameters from the master's fields of
// the same names. Views (grid models, data-aware widgets) follow the signals.
// An edit is never dropped on the way: before the rows move, close or are read again, the views write what
// their open editors hold (commitEditors), the details post their edits and then the dataset its own. When
// a post fails (the error is reported) the move or close is refused and everything stays where it was.
class FbDataSet : public QObject
{
    Q_OBJECT
public:
    enum State { dsInactive, dsBrowse, dsEdit, dsInsert };
    enum LocateOption { NoLocateOptions = 0, CaseInsensitive = 1, PartialKey = 2 };
    enum PendingEdits { PostPending, DiscardPending };
    using Bookmark = quint64;

    explicit FbDataSet(FbDatabase *database, QObject *parent = nullptr);
    ~FbDataSet() override;

    FbDatabase *database() const { return m_database; }
    void detach();
    void setTransaction(FbTransaction *t) { m_transaction = t; }
    FbTransaction *transaction() const { return m_transaction; }
    void setUpdateTransaction(FbTransaction *t) { m_updateTransaction = t; }
    FbTransaction *updateTransaction() const { return m_updateTransaction; }
    // Commit the update transaction after each post and delete.
    void setAutoCommit(bool on) { m_autoCommit = on; }
    bool autoCommit() const { return m_autoCommit; }

    void setSelectSql(const QString &sql) { m_sql[Select] = sql; }
    void setInsertSql(const QString &sql) { m_sql[Insert] = sql; }
    void setUpdateSql(const QString &sql) { m_sql[Update] = sql; }
    void setDeleteSql(const QString &sql) { m_sql[Delete] = sql; }
    void setRefreshSql(const QString &sql) { m_sql[Refresh] = sql; }
    QString selectSql() const { return m_sql[Select]; }
    QString insertSql() const { return m_sql[Insert]; }
    QString updateSql() const { return m_sql[Update]; }
    QString deleteSql() const { return m_sql[Delete]; }
    QString refreshSql() const { return m_sql[Refresh]; }

    // Parameters of the select that no master field supplies.
    void setParam(const QString &name, const QVariant &value) { m_params.insert(name.toUpper(), value); }
    QVariant param(const QString &name) const { return m_params.value(name.toUpper()); }

    void setMaster(FbDataSet *master);
    FbDataSet *master() const { return m_master; }
    // A detail that waits for its master's scroll to end: it reopens once the master has stayed on a row for
    // the time given (0, the default: at every move). The master's open and post reopen it at once.
    void setMasterScrollWait(int ms) { m_masterWaitMs = ms; }
    int masterScrollWait() const { return m_masterWaitMs; }
    // Reopens now when a reopen is waiting for the master's scroll to end.
    void followMaster();

    bool open();
    // Opens on rows the caller gives instead of rows read: the fields and their values (converted to the
    // fields' types). Such a dataset is read-only; it holds the rows until it closes, and reading it again
    // (fullRefresh, refresh) keeps them.
    bool openRows(const std::vector<FbFieldInfo> &fields, const std::vector<QVector<QVariant>> &rows);
    // A read-only dataset refuses every edit, insert and delete.
    void setReadOnly(bool on) { m_readOnly = on; }
    bool isReadOnly() const { return m_readOnly || m_givenRows; }
    // Rows read as they are needed: an opening reads this many (0, the default: all), the rest when
    // fetchMore() asks for them (a grid scrolled towards the end); the select's cursor stays open meanwhile,
    // in the dataset's transaction. What needs every row (last(), sortBy(), locate()) reads the rest first.
    // recordCount() counts the rows read so far.
    void setFetchRows(int rows) { m_fetchRows = rows; }
    int fetchRows() const { return m_fetchRows; }
    bool canFetchMore() const { return m_fetchPending; }
    // Reads up to that many more rows (0: the opening's number, -1: all the rest); false when reading failed
    // (reported; the rows read stay).
    bool fetchMore(int rows = 0);
    // Posts what is pending first (see above) and refuses to close when that fails; DiscardPending drops it.
    bool close(PendingEdits pending = PostPending);
    bool isActive() const { return m_state != dsInactive; }
    State state() const { return m_state; }
    // Reopens and goes back to the row with the same ID (or the same position).
    bool fullRefresh();
    // Re-reads the current row with the refresh SQL (or reopens without one).
    bool refresh();
    // Reads again only the rows a change touched, in place of a reopen: `sql` selects the dataset's columns
    // (its parameters filled as the select's, `params` first). A row it brings replaces the held row with the
    // same integer key field, or is new; a held row whose key is in `touched` and that it did not bring is
    // taken out; the rest keep their values and order. With an order field every row is then in its order
    // (the rows brought placed among the rest); without one the new rows follow. Posts what is pending first.
    bool reloadRows(const QString &sql, const QVariantMap &params, const QString &keyField,
                    const QSet<qint64> &touched, const QString &orderField = QString());
    // Re-reads the rows given (indexes) with the refresh SQL.
    bool refreshRows(const QList<int> &rows);
    // The views' open editors, the details' edits, then this dataset's edit; false when a post failed.
    bool postPending();

    // The columns of the select; lookup fields follow them, at indexes from fieldCount() on.
    int fieldCount() const { return int(m_fields.size()); }
    const FbFieldInfo &field(int i) const;
    int fieldIndex(const QString &name) const;
    QStringList fieldNames() const;

    // A lookup field shows a field of another dataset's row: the row whose key field equals this row's key
    // field. Setting it writes the key of the lookup row with that text; the key field changes, nothing else.
    struct LookupField
    {
        FbFieldInfo info; // name (upper case) and the type of the result field
        QString keyField; // of this dataset
        QPointer<FbDataSet> lookupDataSet;
        QString lookupKeyField;
        QString lookupResultField;
    };
    void addLookupField(const QString &name, const QString &keyField, FbDataSet *lookupDataSet,
                        const QString &lookupKeyField, const QString &lookupResultField);
    const QList<LookupField> &lookupFields() const { return m_lookups; }
    bool isLookupField(int field) const { return field >= fieldCount() && field < fieldCount() + m_lookups.size(); }
    const LookupField *lookupField(int field) const;
    // The row of the lookup dataset that a row's key points at; -1 when none (or the lookup is closed).
    int lookupRow(int row, int field) const;

    int recordCount() const { return int(m_rows.size()); }
    int currentRow() const { return m_current; }
    bool isEmpty() const { return m_rows.empty(); }
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    void first();
    void last();
    void next();
    void prior();
    // Moves to a row by its index (0-based); posts what is pending first.
    bool setCurrentRow(int row);

    QVariant value(const QString &name) const;
    QVariant value(int field) const;
    QVariant valueAt(int row, int field) const;
    QVariant oldValue(const QString &name) const;
    bool isNull(const QString &name) const { return value(name).isNull(); }
    QString asString(const QString &name) const { return value(name).toString(); }
    int asInt(const QString &name) const { return value(name).toInt(); }
    double asDouble(const QString &name) const { return value(name).toDouble(); }
    // Sets a field of the row being edited or inserted; starts editing when browsing.
    bool setValue(const QString &name, const QVariant &value);
    bool setValue(int field, const QVariant &value);

    bool edit();
    bool insert(); // before the current row
    bool append();
    // Writes the edited or new row with the update or insert SQL; stays in its state after a failure.
    bool post();
    void cancel();
    bool deleteRow();

    bool locate(const QString &fields, const QVariantList &values, int options = NoLocateOptions);
    Bookmark bookmark() const;
    Bookmark bookmarkAt(int row) const;
    bool gotoBookmark(Bookmark b);
    // The row index of a bookmark, -1 when no row has it; looked up in an index kept with the rows.
    int rowOfBookmark(Bookmark b) const;

    // Stops the per-row signals while many rows change; enableControls() sends one reset.
    void disableControls() { ++m_disabled; }
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }

    // Sorts the rows in memory by the fields given (ascending unless the flag says otherwise), after posting
    // what is pending.
    bool sortBy(const QList<QPair<int, bool>> &fieldsAscending);
    // Moves a row to another place among the rows held (a hand-made order); the database is not touched
    // and the same row stays current.
    bool moveRow(int from, int to);

    // Called with the dataset before a post; false stops the post.
    std::function<bool(FbDataSet *)> beforePost;
    // Called for a new row before the user fills it.
    std::function<void(FbDataSet *)> onNewRecord;

signals:
    // Views write what their open editors hold into the dataset now.
    void commitEditors();
    void opened();
    void closed();
    void rowsReset();
    void rowInserted(int row);
    // Rows read later (fetchMore) were added at the end.
    void rowsAppended(int first, int count);
    void rowRemoved(int row);
    void rowChanged(int row);
    void currentChanged(int row);
    void stateChanged(int state);
    void fieldChanged(int row, int field);
    void afterPost();
    void afterScroll();
    // A detail is about to read its rows again for its master's current row (the master moved or posted):
    // what the detail holds only in memory (a hand-made order) is still its old rows'.
    void masterMoving();

private:
    enum Kind { Select, Insert, Update, Delete, Refresh, Reread, KindCount };
    struct Row
    {
        FbRowStore::Row data = nullptr; // null: a new row not yet posted
        Bookmark id = 0;
    };
    struct Prepared
    {
        std::unique_ptr<FbStatement> statement;
        FbParsedSql parsed;
        QString text;
        // For each marker: the field it reads and whether it reads the old value; -1 for other parameters.
        std::vector<std::pair<int, bool>> binding;
    };

    Prepared *prepared(Kind kind, FbTransaction *transaction);
    bool bindRow(Prepared *p, const QVector<QVariant> &values, const QVector<QVariant> &old);
    bool fail(Prepared *p, Kind kind);
    bool runModify(Kind kind, const QVector<QVariant> &values, const QVector<QVariant> &old);
    bool refreshRow(int row);
    // Reads rows of the open select's cursor (limit 0: all); the cursor is closed at its end.
    bool readRows(int limit);
    // A new row at the index given (-1: after the last), in the insert state.
    bool insertRowAt(int at);
    void setState(State s);
    void moveTo(int row, bool notify = true);
    void masterMoved();
    // Closes and opens again for the master's current row; the views get one reset.
    bool reopen();
    void masterScrolled();
    bool postDetails();
    bool sameValue(const QVariant &a, const QVariant &b, int options) const;
    // A field of a row: the edit buffer's for the row being edited or inserted.
    QVariant cell(int row, int field) const;
    QVariant rowValue(int row, int field) const;
    // The rows changed places (or came or went): the bookmark index is built again when next asked.
    void rowsMoved() { m_rowOfValid = false; }

    FbDatabase *m_database;
    FbTransaction *m_transaction = nullptr;
    FbTransaction *m_updateTransaction = nullptr;
    bool m_autoCommit = false;
    QString m_sql[KindCount];
    Prepared m_prepared[KindCount];
    QHash<QString, QVariant> m_params;
    QPointer<FbDataSet> m_master;
    QList<QPointer<FbDataSet>> m_details;
    QMetaObject::Connection m_masterConnections[3];
    bool m_reopenWithMaster = false;
    int m_masterWaitMs = 0;
    QTimer *m_masterWait = nullptr;
    // While set, the moves this dataset reports belong to its opening.
    bool m_opening = false;
    // While set, a closing is the first half of a reopen: its views wait for the opening's reset.
    bool m_reopening = false;

    std::vector<FbFieldInfo> m_fields;
    // Preparations of the select, and the one m_fields were taken from (0: given rows or none).
    quint64 m_selectPrepares = 0;
    quint64 m_fieldsOfPrepare = 0;
    QHash<QString, int> m_fieldIndex;
    QList<LookupField> m_lookups;
    std::vector<Row> m_rows;
    // Row index of each bookmark from m_rowOfBase on (-1: none held), valid while m_rowOfValid.
    mutable std::vector<int> m_rowOf;
    mutable Bookmark m_rowOfBase = 0;
    mutable bool m_rowOfValid = false;
    FbRowStore m_store;
    QVector<QVariant> m_edit; // the values of the row being edited or inserted
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
    State m_state = dsInactive;
    Bookmark m_nextId = 1;
    int m_disabled = 0;
    bool m_readOnly = false;
    bool m_givenRows = false; // opened by openRows
    int m_fetchRows = 0;
    bool m_fetchPending = false;
};
