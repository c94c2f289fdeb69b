#pragma once

#include "shell/CheckedOutWindow.h"

#include <QVariantMap>

#include <memory>

class DataSource;
class DBGrid;
class FbDataSet;
class QTreeWidgetItem;

namespace Ui {
class TFTopic;
}

// The topic manager: the shop's catalogue tree with each topic's options, texts, search-engine fields and
// pictures (TOPIC, FILES_TOPIC), the alternative trees that regroup topics under other kinds (ALT_TOPIC), and
// who may handle each topic's goods in the goods windows (TOPIC_RIGHT, with the full access of V_TOPIC_ACCESS):
// the checked-out set GET_TOPIC / PUT_TOPIC. Topic 1, the shop's home page, is the tree's one top-level node;
// it is never deleted or moved, and its kind and visibility are not edited here. The window's files by
// family: TFTopic.cpp (the tree and options), TFTopicAlt.cpp (the alternative trees), TFTopicRights.cpp.
class TFTopic : public CheckedOutWindow
{
    Q_OBJECT
public:
    explicit TFTopic(QWidget *parent = nullptr);
    ~TFTopic() override;

    FbDataSet *FDSTopic;
    FbDataSet *FDSAltTopic;
    FbDataSet *FDSTopicGroup;
    FbDataSet *FDSTopicUser;
    DataSource *DSTopic;
    DataSource *DSAltTopic;
    DataSource *DSTopicGroup;
    DataSource *DSTopicUser;

    QAction *action(const QString &name) const;
    QTreeWidgetItem *topicNode(qint64 id) const;
    // The alternative tree's positions changed since they were last written.
    bool altMoved() const { return m_altMoved; }

    void TVTopicChange(QTreeWidgetItem *node);
    void ATopicAddExecute();
    void ATopicAddSubExecute();
    void ATopicEditExecute();
    void TVTopicEdited(QTreeWidgetItem *node);
    void ATopicDelExecute();
    void ATopicIconRefreshExecute();
    void AOptionResetExecute();
    // A "+" button: the current topic's value of the column goes to all its subtopics.
    void copyToSubtree(const QString &column);
    void BBFilesControlClick();

    // The alternative trees.
    void PCTopicChange();
    void DBCBAltTopicKindKeyChange();
    void AAltTopicInitExecute();
    void TVAltTopicChange(QTreeWidgetItem *node);
    void AAltTopicDelExecute();
    void AAltTopicUpExecute();
    void AAltTopicDownExecute();
    void DBEAltTopicNameExit();
    // A topic dragged from the topic tree onto the alternative tree at a point of its viewport: a new entry
    // for it (with its subtopics when the user wants them) under the node there. False when nothing came.
    bool copyTopicToAlt(qint64 topicId, const QPoint &point);
    // Drops of the alternative tree's own nodes, which set its positions-changed flag.
    bool altTreeDrop(const QPoint &point);

    // The rights grids: a click on a right of a line, and a line's rights to the whole subtree.
    void DBTopicGroupCellClick(int row, const QString &column);
    void DBTopicUserCellClick(int row, const QString &column);
    void BAutoTopicGroupClick();
    void BAutoTopicUserClick();

protected:
    void showEvent(QShowEvent *event) override;
    void CheckedOut() override;
    bool SaveLocally() override;
    void CheckedIn() override;

private:
    void setUpTree();
    void setUpOptions();
    void setUpAlt();
    void setUpRights();
    // The right columns as wide as their titles in the language loaded.
    void fitRightColumns();
    void updateTopicActions();
    void updateAltActions();
    // Adds a topic beside (asChild false) or under the selected one with the defaults given.
    QTreeWidgetItem *addTopic(bool asChild, const QVariantMap &defaults);
    void fillKeyCombos();
    bool saveAltOrder();
    void clickRight(DBGrid *grid, FbDataSet *rights, int row, const QString &column);
    void applyRights(FbDataSet *rights);
    QString kindValue() const;

    std::unique_ptr<Ui::TFTopic> ui;
    // Set while the trees are filled or topics are added: the change handlers wait.
    bool m_busy = false;
    bool m_altBusy = false;
    bool m_altMoved = false;
    // What a new topic row gets besides its ID and name.
    QVariantMap m_newDefaults;
    bool m_sentInShow = false;
    bool m_copyOnSend = false;

    friend bool ShowTopicManager();
};

extern TFTopic *FTopic;

// Shows the topic manager modally (the topic picker, the user frame, the price manager and the control store
// call it); when the server took the manager's set during that show, CUT_TOPIC was rebuilt from it as it was
// sent, and the answer is true: the caller fills its topic tree from CUT_TOPIC again. A show whose set never
// reached the server (Cancel, Timeout, a refused send) leaves CUT_TOPIC as the server last gave it.
bool ShowTopicManager();
