#pragma once

#include <QtGlobal>

class DBComboBox;
class QAction;
class QTimer;
class QTreeWidget;
class QWidget;

// What the goods windows over a topic tree with a topic mode share (the price manager, the control store).
namespace TopicGoodsWindow {

// The topic mode: 0 the selected topic, 1 with its subtopics, 2 every goods item of the working copy.
int mode(const DBComboBox *topicType);
// The id of the selected topic node; 0 without one.
qint64 currentTopic(const QTreeWidget *tree);

struct ShowParts
{
    QWidget *progress;
    QWidget *filterBox;
    QAction *localFilter;
    QTimer *firstLoad;
};
// A show of the window (not the system's): its datasets opened, the progress panel and the filter box
// hidden with the filter's button released, and the first load's timer started.
void startShow(QWidget *window, const ShowParts &parts);

} // namespace TopicGoodsWindow
