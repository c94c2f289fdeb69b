#pragma once

#include "shell/CheckedOutWindow.h"

#include <memory>

class DataSource;
class FbDataSet;
class OrderedList;
class QTreeWidgetItem;

namespace Ui {
class TFFilterTopic;
}

// The filters the site offers in each topic: the checked-out set GET_FILTER_TOPIC / PUT_FILTER_TOPIC. The
// topics come from the local topic copy (CUT_TOPIC, as another window fetched it) and the info fields the
// filters name from CUT_INFO; neither is fetched here. Filters dragged onto a topic are copied there.
class TFFilterTopic : public CheckedOutWindow
{
    Q_OBJECT
public:
    explicit TFFilterTopic(QWidget *parent = nullptr);
    ~TFFilterTopic() override;

    FbDataSet *FDSTopic;
    FbDataSet *FDSFilter;
    FbDataSet *FDSInfo;
    FbDataSet *FDSKindKey;
    DataSource *DSTopic;
    DataSource *DSFilter;

    QAction *action(const QString &name) const;
    OrderedList *filters() const { return m_filters; }

    void TVTopicChange(QTreeWidgetItem *node);
    // Copies the selected filters (the current one when none is selected) to the topic, keeping their
    // positions, in one transaction; the topic is selected afterwards. False when nothing was copied.
    bool TVTopicDropFilters(qint64 topicId);

protected:
    void showEvent(QShowEvent *event) override;
    void CheckedOut() override;
    bool SaveLocally() override;

private:
    void setUpGrid();

    std::unique_ptr<Ui::TFFilterTopic> ui;
    OrderedList *m_filters = nullptr;
    bool m_filling = false;
};

extern TFFilterTopic *FFilterTopic;
