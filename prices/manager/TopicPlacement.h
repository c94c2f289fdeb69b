#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <functional>

class BusyFlag;
class DBGrid;
class FbDataSet;
class QProgressBar;
class TDMMain;

// The places of goods in topics, as a working copy's goods grid shows them: one grid row per place (a row
// of the link table, with its local id, its server id or NULL while it is new, its topic and goods and its
// POS). It moves the selected rows up and down in the grid's order, writes that order as the places'
// positions, and moves or copies the selected rows to another topic. Each write is one transaction that
// leaves the table as it was when it fails; every place it writes is marked changed.
//
// The link table has ID (given by its insert trigger when left out), BASE_ID, TOPIC_ID, STORE_ID, POS,
// WAS_UPDATE and WILL_DELETE; the price manager's is PRICE_TOPIC_STORE.
class TopicPlacement
{
public:
    struct Links
    {
        QString table;
        // Hands out the positions of a renumbered topic.
        QString positionGenerator = QStringLiteral("GEN_POS");
        // The grid dataset's fields of the place's local id, its server id and the goods id.
        QString linkField = QStringLiteral("TS_ID");
        QString baseField = QStringLiteral("TS_BASE_ID");
        QString goodsField = QStringLiteral("ID");
        QString positionField = QStringLiteral("POS");
        // The grid's select narrowed to the places of one topic (:DROP_TOPIC_ID), as the grid shows them
        // now. With it a drop reads again only the rows it changed; without it the grid is reopened.
        std::function<QString()> topicRows;
    };

    TopicPlacement(TDMMain *dataModule, FbDataSet *dataSet, DBGrid *grid, Links links);

    // Set by the moves, cleared when the positions are written or the offer to write them was made.
    bool positionsChanged() const { return m_changed; }
    void forgetPositions() { m_changed = false; }

    // Moves the selected rows (the current one when none is) one place in the grid's order; nothing is
    // written yet.
    void moveUp();
    void moveDown();
    // Writes positions 1, 2, 3 ... in the grid's order, then shows the rows again with the same ones
    // selected.
    bool savePositions();
    // Offers to write the moved positions when there are any and the grid has rows: ask() true writes
    // them. The moves are forgotten either way.
    void askSavePositions(const std::function<bool()> &ask);

    // The grid's selected rows onto a topic: a copy adds a place there for every goods item that has none
    // (a place it has stays); a move takes each row's own place there, and a goods item already placed
    // there gives up the dragged place instead (deleted while new, else marked for deletion). The topic's
    // places are then numbered afresh, the dropped goods first in the grid's order. The progress bar and
    // the busy flag may be null.
    bool drop(qint64 topicId, bool copy, QProgressBar *progress, BusyFlag *busy);

    // Takes the selected rows (the current one when none is) out of their topics: a place the server has is
    // marked for deletion, a new one is deleted at once. The goods rows stay.
    bool remove(QProgressBar *progress, BusyFlag *busy);

    // Reopens the grid's rows and goes back to the row of the same place.
    void reload();

private:
    QList<qint64> selectedLinks() const;
    bool showDropped(qint64 topicId, const QSet<qint64> &moved, const QList<int> &marked);
    void selectLinks(const QList<qint64> &links);

    TDMMain *m_dm;
    FbDataSet *m_dataSet;
    DBGrid *m_grid;
    Links m_links;
    bool m_changed = false;
};
