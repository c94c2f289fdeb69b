#include "prices/manager/TopicPlacement.h"

#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "shell/BusyFlag.h"
#include "shell/GridRoutines.h"
#include "shell/RowLoop.h"
#include "shell/UpdateWork.h"

TopicPlacement::TopicPlacement(TDMMain *dataModule, FbDataSet *dataSet, DBGrid *grid, Links links)
    : m_dm(dataModule), m_dataSet(dataSet), m_grid(grid), m_links(std::move(links))
{
}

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

QList<qint64> TopicPlacement::selectedLinks() const
{
    QList<qint64> links;
    const int field = m_dataSet->fieldIndex(m_links.linkField);
    for (FbDataSet::Bookmark b : m_grid->selectedRows())
        links << m_dataSet->valueAt(m_dataSet->rowOfBookmark(b), field).toLongLong();
    return links;
}

void TopicPlacement::selectLinks(const QList<qint64> &links)
{
    m_grid->clearSelectedRows();
    const int field = m_dataSet->fieldIndex(m_links.linkField);
    for (int r = 0; r < m_dataSet->recordCount(); ++r) {
        if (links.contains(m_dataSet->valueAt(r, field).toLongLong()))
            m_grid->setSelected(m_dataSet->bookmarkAt(r), true);
    }
}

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
    m_dataSet->enableControls();
}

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
    m_changed = false;
    if (offer && ask && ask())
        savePositions();
}

bool TopicPlacement::drop(qint64 topicId, bool copy, QProgressBar *progress, BusyFlag *busy)
{
    if (!m_dataSet->isActive() || !m_dataSet->postPending())
        return false;
    const QList<FbDataSet::Bookmark> rows = m_grid->selectedRows();
    bool dropped = false;
    {
        FrozenRows frozen(m_dataSet);
        RowProgress shown(progress, int(rows.size()), busy);
        UpdateWork work(m_dm, QStringLiteral("TOPIC_DROP"));
        const QString &t = m_links.table;
        FbQuery *find = work.prepare(
            QStringLiteral("SELECT ID FROM %1 WHERE TOPIC_ID = :TOPIC_ID AND STORE_ID = :STORE_ID").arg(t));
        FbQuery *place = work.prepare(
            copy ? QStringLiteral("INSERT INTO %1 (TOPIC_ID, STORE_ID, POS) VALUES (:TOPIC_ID, :STORE_ID, :POS)").arg(t)
                 : QStringLiteral("UPDATE %1 SET WAS_UPDATE = 1, TOPIC_ID = :TOPIC_ID, POS = :POS WHERE ID = :ID")
                       .arg(t));
        FbQuery *mark = work.prepare(QStringLiteral("UPDATE %1 SET WILL_DELETE = 1 WHERE ID = :ID").arg(t));
        FbQuery *remove = work.prepare(QStringLiteral("DELETE FROM %1 WHERE ID = :ID").arg(t));
        const int linkField = m_dataSet->fieldIndex(m_links.linkField);
        const int baseField = m_dataSet->fieldIndex(m_links.baseField);
        const int goodsField = m_dataSet->fieldIndex(m_links.goodsField);
        const int n = int(rows.size());
        for (int i = 0; i < n && work.ok(); ++i) {
            shown.step(i);
            const int r = m_dataSet->rowOfBookmark(rows[i]);
            const QVariant link = m_dataSet->valueAt(r, linkField);
            const QVariant goods = m_dataSet->valueAt(r, goodsField);
            const qint64 there =
                work.number(find, {{QStringLiteral("TOPIC_ID"), topicId}, {QStringLiteral("STORE_ID"), goods}});
            if (there <= 0) {
                // The dropped goods come first: their positions are below every position there.
                QVariantMap values{{QStringLiteral("TOPIC_ID"), topicId}, {QStringLiteral("POS"), i - n}};
                values.insert(copy ? QStringLiteral("STORE_ID") : QStringLiteral("ID"), copy ? goods : link);
                work.run(place, values);
            } else if (!copy && there != link.toLongLong()) {
                work.run(m_dataSet->valueAt(r, baseField).isNull() ? remove : mark, {{QStringLiteral("ID"), link}});
            }
        }
        const QString generator = m_links.positionGenerator;
        work.exec(QStringLiteral("SET GENERATOR %1 TO 0").arg(generator));
        const qint64 base = work.number(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(generator));
        work.exec(QStringLiteral("UPDATE %1 SET WAS_UPDATE = 1, POS = GEN_ID(%2, 1) - :BASE WHERE TOPIC_ID = :TOPIC_ID "
                                 "ORDER BY POS, ID")
                      .arg(t, generator),
                  {{QStringLiteral("BASE"), base}, {QStringLiteral("TOPIC_ID"), topicId}});
        dropped = work.commit();
        reload();
    }
    m_grid->clearSelectedRows();
    return dropped;
}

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
            if (r < 0)
                continue;
            // A place the server has goes at the next save; a new one goes at once.
            work.run(m_dataSet->valueAt(r, baseField).isNull() ? drop : mark,
                     {{QStringLiteral("ID"), m_dataSet->valueAt(r, linkField)}});
        }
        removed = work.commit();
        reload();
    }
    m_grid->clearSelectedRows();
    return removed;
}
