/*
 * Lets the user pick a topic from a tree filled out of CUT_TOPIC. A show clears the last choice
 * and starts a short timer, whose handler fills the tree and, the first time, also fetches the
 * topics from the server. The add, rename and delete actions pass the current node to QuickTopics
 * and refresh the tree once the command went out. BOkClick stores the chosen id, its name and the
 * ids below it before it accepts, so callers read them after the dialog has closed.
 */
#include "catalogue/TFTopicSelect.h"

#include "catalogue/QuickTopics.h"
#include "catalogue/topics/TFTopic.h"
#include "platform/ui/ModalLayer.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/TDMMain.h"
#include "shell/TopicImages.h"
#include "shell/TreeRoutines.h"
#include "ui_TFTopicSelect.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>

TFTopicSelect *FTopicSelect = nullptr;

TFTopicSelect *TFTopicSelect::instance()
{
    // The destructor resets the pointer, so a picker deleted together with its parent is built
    // anew by the next call.
    if (!FTopicSelect) {
        MainServices *main = MainServices::instance();
        FTopicSelect = new TFTopicSelect(main ? main->mainWidget() : nullptr);
    }
    return FTopicSelect;
}

TFTopicSelect::TFTopicSelect(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFTopicSelect>())
{
    ui->setupUi(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("TBTopic"));
    const QList<QPair<QAction *, QStyle::StandardPixmap>> actions = {
        {ui->ATopicRefresh, QStyle::SP_BrowserReload},
        {ui->ATopicManager, QStyle::SP_FileDialogDetailedView},
        {ui->ATopicAddSub, QStyle::SP_FileDialogNewFolder},
        {ui->ATopicEdit, QStyle::SP_FileDialogContentsView},
        {ui->ATopicDel, QStyle::SP_TrashIcon},
    };
    for (const auto &[action, icon] : actions) {
        action->setIcon(style()->standardIcon(icon));
        bar->addAction(action);
    }
    ui->VLMain->insertWidget(0, bar);
    SetTreeImages(ui->TVTopic, TopicImages());

    // Single shot and started by showEvent: the tree is filled about 100 ms after a show, once the
    // event handler has returned.
    TGetData.setSingleShot(true);
    TGetData.setInterval(100);
    connect(&TGetData, &QTimer::timeout, this, &TFTopicSelect::TGetDataTimer);
    connect(ui->ATopicRefresh, &QAction::triggered, this, &TFTopicSelect::ATopicRefreshExecute);
    connect(ui->ATopicAddSub, &QAction::triggered, this, &TFTopicSelect::ATopicAddSubExecute);
    connect(ui->ATopicEdit, &QAction::triggered, this, &TFTopicSelect::ATopicEditExecute);
    connect(ui->ATopicDel, &QAction::triggered, this, &TFTopicSelect::ATopicDelExecute);
    connect(ui->ATopicManager, &QAction::triggered, this, &TFTopicSelect::ATopicManagerExecute);
    connect(ui->BOk, &QPushButton::clicked, this, &TFTopicSelect::BOkClick);
    connect(ui->BCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->TVTopic, &QTreeWidget::itemDoubleClicked, this, &TFTopicSelect::BOkClick);

    LoadLanguageSet(this, LangMessages, MainServices::language());
}

TFTopicSelect::~TFTopicSelect()
{
    if (FTopicSelect == this)
        FTopicSelect = nullptr;
}

void TFTopicSelect::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window is restored;
    // they must not wipe the choice or fill the tree again.
    if (event->spontaneous())
        return;
    // Over the window that asked for a topic, not over the strip that owns the picker.
    const QWidget *caller = QApplication::activeWindow();
    if (caller && caller != this && caller != parentWidget())
        move(caller->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    // Cleared here and set in BOkClick, so after a cancel the caller finds id 0 and an empty list.
    SelectedId = 0;
    SelectedName.clear();
    SelectedIds.clear();
    TGetData.start();
}

void TFTopicSelect::keyPressEvent(QKeyEvent *event)
{
    // Going through click() means that a disabled button ignores its key too.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        ui->BOk->click();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        ui->BCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFTopicSelect::fillTree()
{
    if (DMMain)
        FillTreeFromTable(*DMMain->QSelect, QStringLiteral("CUT_TOPIC"), ui->TVTopic, TopicTree, m_filling);
}

void TFTopicSelect::expandFirst()
{
    if (QTreeWidgetItem *first = ui->TVTopic->topLevelItem(0))
        first->setExpanded(true);
}

void TFTopicSelect::TGetDataTimer()
{
    fillTree();
    // The local copy is on screen before the download starts. The flag belongs to the object, so a
    // newly built picker fetches again.
    if (m_firstShow) {
        m_firstShow = false;
        ATopicRefreshExecute();
    }
    expandFirst();
}

void TFTopicSelect::ATopicRefreshExecute()
{
    // A failed download has left CUT_TOPIC as it was: the tree shows that.
    QuickTopics::refreshCopy(this);
    fillTree();
    expandFirst();
}

QTreeWidgetItem *TFTopicSelect::selectedNode() const
{
    return ui->TVTopic->currentItem();
}

// Also runs on a double click in the tree. Without a current node the dialog stays open.
void TFTopicSelect::BOkClick()
{
    QTreeWidgetItem *node = selectedNode();
    if (!node)
        return;
    SelectedId = TreeNodeId(node);
    SelectedName = node->text(0);
    SelectedIds = {SelectedId};
    // Walks the subtree level by level, the chosen topic first. If topic 5 has the children 6 and
    // 7, and 6 has the child 8, SelectedIds becomes 5, 6, 7, 8.
    QList<QTreeWidgetItem *> open{node};
    while (!open.isEmpty()) {
        QTreeWidgetItem *n = open.takeFirst();
        for (int i = 0; i < n->childCount(); ++i) {
            SelectedIds << TreeNodeId(n->child(i));
            open << n->child(i);
        }
    }
    accept();
}

void TFTopicSelect::ATopicAddSubExecute()
{
    QTreeWidgetItem *node = selectedNode();
    if (!node || !QuickTopics::addSubtopic(this, LangMessages, TreeNodeId(node)))
        return;
    // The id is taken before the refresh, because refilling replaces the tree's nodes and node
    // must not be used afterwards.
    const qint64 parent = TreeNodeId(node);
    ATopicRefreshExecute();
    QuickTopics::selectFirstChild(ui->TVTopic, parent);
}

void TFTopicSelect::ATopicEditExecute()
{
    QTreeWidgetItem *node = selectedNode();
    if (!node || !QuickTopics::rename(this, LangMessages, TreeNodeId(node), node->text(0)))
        return;
    ATopicRefreshExecute();
}

void TFTopicSelect::ATopicDelExecute()
{
    QTreeWidgetItem *node = selectedNode();
    if (!node || !QuickTopics::remove(this, LangMessages, TreeNodeId(node), node->text(0)))
        return;
    // This has to come before the refresh, while node still belongs to the tree.
    QuickTopics::selectParent(ui->TVTopic, node);
    ATopicRefreshExecute();
}

void TFTopicSelect::ATopicManagerExecute()
{
    // The manager's set, once the server took it, is the tree the picker shows; otherwise CUT_TOPIC stayed.
    ShowTopicManager();
    fillTree();
    expandFirst();
}
