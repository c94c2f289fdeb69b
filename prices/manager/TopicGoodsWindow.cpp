/*
 * Stateless helpers that read the topic choice from the widgets passed in and bring a window to
 * its starting state.
 */
#include "prices/manager/TopicGoodsWindow.h"

#include "platform/ui/DBComboBox.h"
#include "shell/MainServices.h"
#include "shell/TreeRoutines.h"

#include <QAction>
#include <QTimer>
#include <QTreeWidget>

namespace TopicGoodsWindow {

int mode(const DBComboBox *topicType)
{
    // No chosen entry (-1) counts as mode 0.
    return qBound(0, topicType->currentIndex(), 2);
}

qint64 currentTopic(const QTreeWidget *tree)
{
    return TreeNodeId(tree->currentItem());
}

void startShow(QWidget *window, const ShowParts &parts)
{
    // Datasets are opened before the first load's timer starts.
    if (MainServices *main = MainServices::instance())
        main->OpenFormDataSets(window);
    parts.progress->hide();
    parts.filterBox->hide();
    parts.localFilter->setChecked(false);
    parts.firstLoad->start();
}

} // namespace TopicGoodsWindow
