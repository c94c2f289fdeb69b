/*
 * Changes the places goods have in topics, in the table named by m_links, working from the rows of
 * a grid. Moving rows only sets m_changed, and savePositions later turns the row order into POS.
 * Dropping and removing each use one UpdateWork: a place whose base field is null is deleted at
 * once, another is only marked. Afterwards the dataset is read again, in full or in part, while
 * its rows are frozen.
 */
#include "prices/manager/TopicPlacement.h"

#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBGrid.h"
#include "shell/BusyFlag.h"
#include "shell/GridRoutines.h"
#include "shell/RowLoop.h"
#include "shell/UpdateWork.h"

TopicPlacement::TopicPlacement(TDMMain *dataModule, FbDataSet *dataSet, DBGrid *grid, Links links)
    : m_dm(dataModule), m_dataSet(dataSet), m_grid(grid), m_links(std::move(links))
{
}

// Writes no POS; the flag lets askSavePositions offer the save later. It is set without checking
// whether a row really moved.
void TopicPlacement::moveUp()
{
    MoveRowsUp(m_dataSet, m_grid);
    m_changed = true;
}

void TopicPlacement::moveDown()
{
    MoveRowsDown(m_dataSet, m_grid);
    m_changed = true;
}

// Link ids in place of bookmarks, so that selectLinks can find the same places after the rows were
// read again.
QList<qint64> TopicPlacement::selectedLinks() const
{
    QList<qint64> links;
    const int field = m_dataSet->fieldIndex(m_links.linkField);
    for (FbDataSet::Bookmark b : m_grid->selectedRows())
        links << m_dataSet->valueAt(m_dataSet->rowOfBookmark(b), field).toLongLong();
    return links;
}

// Replaces the selection. Ids no longer in the dataset are passed over, so fewer rows may end up
// selected than were asked for.
void TopicPlacement::selectLinks(const QList<qint64> &links)
{
    m_grid->clearSelectedRows();
    const QSet<qint64> wanted(links.cbegin(), links.cend());
    const int field = m_dataSet->fieldIndex(m_links.linkField);
    for (int r = 0; r < m_dataSet->recordCount(); ++r) {
        if (wanted.contains(m_dataSet->valueAt(r, field).toLongLong()))
            m_grid->setSelected(m_dataSet->bookmarkAt(r), true);
    }
}

// Closes and reopens the dataset, then returns to the same link. If that is gone, the old row
// number is used, cut to the last row: row 7 with 5 records left becomes row 4.
void TopicPlacement::reload()
{
    if (!m_dataSet->isActive())
        return;
    const QVariant link = m_dataSet->value(m_links.linkField);
    const int row = m_dataSet->currentRow();
    m_dataSet->disableControls();
    if (m_dataSet->close()) {
        m_dataSet->open();
        if (link.isNull() || !m_dataSet->locate(m_links.linkField, {link}))
            m_dataSet->setCurrentRow(qMin(row, m_dataSet->recordCount() - 1));
    }
    // Reached also when the close fails, so the controls do not stay disabled.
    m_dataSet->enableControls();
}

// Numbers the rows by their present order in the dataset, from 1 for the first row. The selection
// is read before the reload and put back after it.
bool TopicPlacement::savePositions()
{
    if (!m_dataSet->isActive() || !m_dataSet->postPending())
        return false;
    const QList<qint64> selected = selectedLinks();
    bool saved = false;
    {
        FrozenRows frozen(m_dataSet);
        UpdateWork work(m_dm, QStringLiteral("TOPIC_POSITIONS"));
        FbQuery *write =
            work.prepare(QStringLiteral("UPDATE %1 SET WAS_UPDATE = 1, POS = :POS WHERE ID = :ID").arg(m_links.table));
        const int field = m_dataSet->fieldIndex(m_links.linkField);
        // The loop stops at the first failed statement, and commit then gives the result.
        for (int r = 0; r < m_dataSet->recordCount() && work.ok(); ++r)
            work.run(write, {{QStringLiteral("POS"), r + 1}, {QStringLiteral("ID"), m_dataSet->valueAt(r, field)}});
        saved = work.commit();
        reload();
        selectLinks(selected);
    }
    m_changed = false;
    return saved;
}

void TopicPlacement::askSavePositions(const std::function<bool()> &ask)
{
    const bool offer = m_changed && m_dataSet->isActive() && !m_dataSet->isEmpty();
    // Cleared before the question, so a "no" is final for these moves and the user is not asked
    // again until the next one.
    m_changed = false;
    if (offer && ask && ask())
        savePositions();
}

// Puts the selected goods into a topic, as copies or by moving their links. It first decides on an
// action for each row, then renumbers the topic, then writes the rows; the renumbering has to know
// how many places will arrive.
bool TopicPlacement::drop(qint64 topicId, bool copy, QProgressBar *progress, BusyFlag *busy)
{
    if (!m_dataSet->isActive() || !m_dataSet->postPending())
        return false;
    const QList<FbDataSet::Bookmark> rows = m_grid->selectedRows();
    // What the drop changed besides the topic's own places: the links moved or deleted, the rows marked.
    QSet<qint64> moved;
    QList<int> marked;
    bool dropped = false;
    {
        FrozenRows frozen(m_dataSet);
        RowProgress shown(progress, int(rows.size()), busy);
        UpdateWork work(m_dm, QStringLiteral("TOPIC_DROP"));
        const QString &t = m_links.table;
        // The goods the topic holds already, with their places there, read once; a place marked for deletion
        // is gone already, so a goods dropped there gets a place of its own again.
        QHash<qint64, qint64> placed;
        work.rows(QStringLiteral("SELECT STORE_ID, ID FROM %1 WHERE TOPIC_ID = :TOPIC_ID AND WILL_DELETE = 0").arg(t),
                  {{QStringLiteral("TOPIC_ID"), topicId}}, [&placed](const FbQuery &q) {
                      if (!placed.contains(q.value(0).toLongLong()))
                          placed.insert(q.value(0).toLongLong(), q.value(1).toLongLong());
                  });
        // What each dropped row does: a place there, a place given up, or nothing.
        enum Action { Keep, Place, GiveUp };
        const int linkField = m_dataSet->fieldIndex(m_links.linkField);
        const int baseField = m_dataSet->fieldIndex(m_links.baseField);
        const int goodsField = m_dataSet->fieldIndex(m_links.goodsField);
        const int n = int(rows.size());
        std::vector<Action> actions(size_t(n), Keep);
        std::vector<int> at(size_t(n), -1);
        int placing = 0;
        for (int i = 0; i < n; ++i) {
            const int r = at[size_t(i)] = m_dataSet->rowOfBookmark(rows[i]);
            const qint64 link = m_dataSet->valueAt(r, linkField).toLongLong();
            const qint64 goods = m_dataSet->valueAt(r, goodsField).toLongLong();
            // 0 means the topic does not hold the goods yet. Say it holds goods 5 by link 50:
            // moving link 50 keeps it, moving link 70 of goods 5 gives link 70 up, and copying
            // either does nothing.
            const qint64 there = placed.value(goods, 0);
            if (there <= 0) {
                actions[size_t(i)] = Place;
                // Entered at once so that a second selected row of the same goods finds it: a move
                // gives the second link up, and a copy adds the goods only once.
                placed.insert(goods, link);
                ++placing;
            } else if (!copy && there != link) {
                actions[size_t(i)] = GiveUp;
            }
        }
        // The topic's places are numbered afresh after the dropped goods, which come first in the grid's
        // order; done before they arrive, so each dropped row is written once.
        const QString generator = m_links.positionGenerator;
        work.exec(QStringLiteral("SET GENERATOR %1 TO 0").arg(generator));
        // Reads the generator without advancing it, so the numbering comes out right from whatever
        // value it has.
        const qint64 base = work.number(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(generator));
        // With a base of 0 and 3 goods arriving, BASE is -3 and the first old place gets 1 + 3 =
        // 4, leaving 1 to 3 free. With a base of 10, BASE is 7 and the result is again 4.
        work.exec(QStringLiteral("UPDATE %1 SET WAS_UPDATE = 1, POS = GEN_ID(%2, 1) - :BASE WHERE TOPIC_ID = :TOPIC_ID "
                                 "ORDER BY POS, ID")
                      .arg(t, generator),
                  {{QStringLiteral("BASE"), base - placing}, {QStringLiteral("TOPIC_ID"), topicId}});
        FbQuery *place = work.prepare(
            copy ? QStringLiteral("INSERT INTO %1 (TOPIC_ID, STORE_ID, POS, WAS_UPDATE) "
                                  "VALUES (:TOPIC_ID, :STORE_ID, :POS, 1)")
                       .arg(t)
                 : QStringLiteral("UPDATE %1 SET WAS_UPDATE = 1, TOPIC_ID = :TOPIC_ID, POS = :POS WHERE ID = :ID")
                       .arg(t));
        FbQuery *mark = work.prepare(QStringLiteral("UPDATE %1 SET WILL_DELETE = 1 WHERE ID = :ID").arg(t));
        FbQuery *remove = work.prepare(QStringLiteral("DELETE FROM %1 WHERE ID = :ID").arg(t));
        int position = 0;
        for (int i = 0; i < n && work.ok(); ++i) {
            shown.step(i);
            if (actions[size_t(i)] == Keep)
                continue;
            const int r = at[size_t(i)];
            const QVariant link = m_dataSet->valueAt(r, linkField);
            if (actions[size_t(i)] == Place) {
                // Only placed rows advance the position, so the new places fill 1 up to placing
                // without gaps.
                QVariantMap values{{QStringLiteral("TOPIC_ID"), topicId}, {QStringLiteral("POS"), ++position}};
                values.insert(copy ? QStringLiteral("STORE_ID") : QStringLiteral("ID"),
                              copy ? m_dataSet->valueAt(r, goodsField) : link);
                work.run(place, values);
                if (!copy)
                    moved.insert(link.toLongLong());
            } else {
                // A null base field means a new place, deleted now; its id joins moved so that the
                // row leaves the list. A marked place stays in the list and is only refreshed.
                const bool isNew = m_dataSet->valueAt(r, baseField).isNull();
                work.run(isNew ? remove : mark, {{QStringLiteral("ID"), link}});
                if (isNew)
                    moved.insert(link.toLongLong());
                else
                    marked << r;
            }
        }
        dropped = work.commit();
        // The full reload is the fallback: after a failed commit, without a topicRows query, or
        // when showDropped cannot update the list.
        if (!dropped || !m_links.topicRows || !showDropped(topicId, moved, marked))
            reload();
    }
    m_grid->clearSelectedRows();
    return dropped;
}

// Updates the list without reopening the dataset; false tells drop to reload instead. The marked
// rows are refreshed first, because they are given by row number and reloadRows can shift the
// rows.
bool TopicPlacement::showDropped(qint64 topicId, const QSet<qint64> &moved, const QList<int> &marked)
{
    // The marked rows keep their places; the topic's rows (renumbered, and the moved and copied ones) are
    // read again, and the moved or deleted rows it does not bring leave the list.
    if (!m_dataSet->refreshRows(marked))
        return false;
    // In the order a reopen gives: the user's sort, else the places' positions.
    const bool userSort = m_grid->sortLocal() && !m_grid->sortFields().isEmpty();
    // With a user sort no position field is passed, and setting the same sort fields again below
    // puts the new rows in order.
    if (!m_dataSet->reloadRows(m_links.topicRows(), {{QStringLiteral("DROP_TOPIC_ID"), topicId}}, m_links.linkField,
                               moved, userSort ? QString() : m_links.positionField))
        return false;
    if (userSort)
        m_grid->setSortFields(m_grid->sortFields());
    return true;
}

// Takes the selected places out of their topics, or the current one if none is selected. Other
// places keep their POS.
bool TopicPlacement::remove(QProgressBar *progress, BusyFlag *busy)
{
    if (!m_dataSet->isActive() || !m_dataSet->postPending() || m_dataSet->isEmpty())
        return false;
    if (m_grid->selectedCount() == 0)
        m_grid->setSelected(m_dataSet->bookmark(), true);
    const QList<FbDataSet::Bookmark> rows = m_grid->selectedRows();
    bool removed = false;
    {
        RowProgress shown(progress, int(rows.size()), busy);
        FrozenRows frozen(m_dataSet);
        UpdateWork work(m_dm, QStringLiteral("TOPIC_REMOVE"));
        FbQuery *mark = work.prepare(QStringLiteral("UPDATE %1 SET WILL_DELETE = 1 WHERE ID = :ID").arg(m_links.table));
        FbQuery *drop = work.prepare(QStringLiteral("DELETE FROM %1 WHERE ID = :ID").arg(m_links.table));
        const int linkField = m_dataSet->fieldIndex(m_links.linkField);
        const int baseField = m_dataSet->fieldIndex(m_links.baseField);
        for (int i = 0; i < rows.size() && work.ok(); ++i) {
            shown.step(i);
            const int r = m_dataSet->rowOfBookmark(rows[i]);
            // A bookmark that no longer leads to a row is passed over and the rest still go.
            if (r < 0)
                continue;
            // A place the server has goes at the next save; a new one goes at once.
            work.run(m_dataSet->valueAt(r, baseField).isNull() ? drop : mark,
                     {{QStringLiteral("ID"), m_dataSet->valueAt(r, linkField)}});
        }
        removed = work.commit();
        // Done even if the commit failed, so the grid shows what the table really holds.
        reload();
    }
    m_grid->clearSelectedRows();
    return removed;
}
