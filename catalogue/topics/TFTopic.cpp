#include "catalogue/topics/TFTopic.h"

#include "catalogue/CatalogueCopies.h"
#include "catalogue/topics/TopicRights.h"
#include "content/editor/HtmlEditButtons.h"
#include "content/files/TFFilesControl.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/ModalLayer.h"
#include "shell/ActionBar.h"
#include "shell/FormDataSets.h"
#include "shell/GridRoutines.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/ModalToolWindow.h"
#include "shell/SharedCursors.h"
#include "shell/TDMMain.h"
#include "shell/TopicImages.h"
#include "shell/TreeDragFilter.h"
#include "shell/TreeModel.h"
#include "shell/TreeRoutines.h"
#include "shell/WindowRegistry.h"
#include "ui_TFTopic.h"

#include <QMenu>
#include <QShowEvent>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

TFTopic *FTopic = nullptr;

namespace {

[[maybe_unused]] const bool registered = WindowRegistry::addToolWindow(QStringLiteral("ATopic"), FTopic);

const char *const kTopicColumns = "ID, NAME, TINDEX, TLEVEL, ABSINDEX, NO_VISIBLE, KIND_KEY, INTRO, DESCR, LINK, "
                                  "SEO_PSU, SEO_TITLE, SEO_DESCR, SEO_KEYWORDS, SEO_LINK, IN_XML, TEMPL_KEY, "
                                  "ORDER_KEY, ORDER_ASC, OPTION_CODE";

constexpr qint64 kRootTopic = 1;

// What a topic added beside another one starts with, and a subtopic of the root.
QVariantMap plainDefaults()
{
    return {{QStringLiteral("KIND_KEY"), QStringLiteral("kGoods")},
            {QStringLiteral("TEMPL_KEY"), QStringLiteral("kDefault")},
            {QStringLiteral("ORDER_KEY"), QStringLiteral("kDefault")},
            {QStringLiteral("ORDER_ASC"), 0},
            {QStringLiteral("NO_VISIBLE"), 0},
            {QStringLiteral("IN_XML"), 1}};
}

} // namespace

TFTopic::TFTopic(QWidget *parent)
    : CheckedOutWindow(QStringLiteral("GET_TOPIC"), QStringLiteral("PUT_TOPIC"), parent),
      ui(std::make_unique<Ui::TFTopic>())
{
    ui->setupUi(this);
    setIconName(QStringLiteral("ATopic"));

    FDSTopic = NewDataSet(this, "FDSTopic",
                          TableSql(QStringLiteral("TOPIC"), QLatin1String(kTopicColumns), QStringLiteral("ABSINDEX")));
    FDSAltTopic = NewDataSet(
        this, "FDSAltTopic",
        {.select = "SELECT A.ID, A.KIND_KEY, A.TOPIC_ID, A.NAME, T.NAME AS ORG_NAME, A.TLEVEL, A.TINDEX, A.ABSINDEX "
                   "FROM ALT_TOPIC A LEFT JOIN TOPIC T ON T.ID = A.TOPIC_ID WHERE A.KIND_KEY = :KIND_VALUE "
                   "ORDER BY A.ABSINDEX, A.ID",
         .insert = "INSERT INTO ALT_TOPIC (ID, KIND_KEY, TOPIC_ID, NAME, TINDEX, TLEVEL, ABSINDEX) "
                   "VALUES (:ID, :KIND_KEY, :TOPIC_ID, :NAME, :TINDEX, :TLEVEL, :ABSINDEX)",
         .update = "UPDATE ALT_TOPIC SET KIND_KEY = :KIND_KEY, TOPIC_ID = :TOPIC_ID, NAME = :NAME, TINDEX = :TINDEX, "
                   "TLEVEL = :TLEVEL, ABSINDEX = :ABSINDEX WHERE ID = :OLD_ID",
         .remove = "DELETE FROM ALT_TOPIC WHERE ID = :OLD_ID",
         .refresh = "SELECT A.ID, A.KIND_KEY, A.TOPIC_ID, A.NAME, T.NAME AS ORG_NAME, A.TLEVEL, A.TINDEX, A.ABSINDEX "
                    "FROM ALT_TOPIC A LEFT JOIN TOPIC T ON T.ID = A.TOPIC_ID WHERE A.ID = :ID",
         .autoCommit = true});
    FDSTopicGroup = NewDataSet(this, "FDSTopicGroup", {.select = TopicRights::groupSql(), .master = FDSTopic});
    FDSTopicUser = NewDataSet(this, "FDSTopicUser", {.select = TopicRights::userSql(), .master = FDSTopic});
    DSTopic = NewDataSource(this, "DSTopic", FDSTopic);
    DSAltTopic = NewDataSource(this, "DSAltTopic", FDSAltTopic);
    DSTopicGroup = NewDataSource(this, "DSTopicGroup", FDSTopicGroup);
    DSTopicUser = NewDataSource(this, "DSTopicUser", FDSTopicUser);

    FbDatabase *db = DMMain->FIBDatabase;
    FDSTopic->onNewRecord = [this, db](FbDataSet *d) {
        d->setValue(QStringLiteral("ID"), db->genId(QStringLiteral("GEN_TOPIC_ID")));
        for (auto it = m_newDefaults.cbegin(); it != m_newDefaults.cend(); ++it)
            d->setValue(it.key(), it.value());
    };
    FDSAltTopic->onNewRecord = [this, db](FbDataSet *d) {
        d->setValue(QStringLiteral("ID"), db->genId(QStringLiteral("GEN_ALT_TOPIC_ID")));
        d->setValue(QStringLiteral("KIND_KEY"), kindValue());
        for (const char *column : {"TINDEX", "TLEVEL", "ABSINDEX"})
            d->setValue(QLatin1String(column), 0);
    };

    setUpTree();
    setUpOptions();
    setUpAlt();
    setUpRights();
    ui->SPTopic->setSizes({360, 680});
    connect(ui->PCTopic, &QTabWidget::currentChanged, this, &TFTopic::PCTopicChange);

    LoadLanguageSet(this, LangMessages, MainServices::language());
    fitRightColumns();
    setUpCheckOut();
}

TFTopic::~TFTopic()
{
    if (FTopic == this)
        FTopic = nullptr;
}

QAction *TFTopic::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

QTreeWidgetItem *TFTopic::topicNode(qint64 id) const
{
    for (QTreeWidgetItemIterator it(ui->TVTopic); *it; ++it) {
        if (TreeNodeId(*it) == id)
            return *it;
    }
    return nullptr;
}

void TFTopic::setUpTree()
{
    QTreeWidget *tree = ui->TVTopic;
    SetTreeImages(tree, TopicImages());
    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) { TVTopicChange(node); });
    connect(tree, &QTreeWidget::itemChanged, this, &TFTopic::TVTopicEdited);
    // Topic 1 stays the one topic at the top: it is not dragged, and nothing goes beside it.
    TreeDragFilter::install(tree, true);
    tree->viewport()->setCursor(Qt::ArrowCursor);

    const auto on = [this](QAction *a, auto handler) { connect(a, &QAction::triggered, this, handler); };
    on(ui->ATopicAdd, &TFTopic::ATopicAddExecute);
    on(ui->ATopicAddSub, &TFTopic::ATopicAddSubExecute);
    on(ui->ATopicEdit, &TFTopic::ATopicEditExecute);
    on(ui->ATopicDel, &TFTopic::ATopicDelExecute);
    on(ui->ATopicUp, [this] { TreeMoveUp(ui->TVTopic); });
    on(ui->ATopicDown, [this] { TreeMoveDown(ui->TVTopic); });
    on(ui->ATopicIconRefresh, &TFTopic::ATopicIconRefreshExecute);
    ui->ATopicEdit->setShortcut(QKeySequence(Qt::Key_F2));
    ui->ATopicEdit->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    tree->addAction(ui->ATopicEdit);
    SetUpActionBar(ui->TBTopic, tree->viewport(),
                   {ui->ATopicAdd, ui->ATopicAddSub, ui->ATopicEdit, ui->ATopicDel, ui->ATopicUp, ui->ATopicDown})
        ->setObjectName(QStringLiteral("PMTopic"));
    updateTopicActions();
}

void TFTopic::setUpOptions()
{
    const auto field = [this](auto *widget, const char *name) {
        widget->setDataSource(DSTopic);
        widget->setDataField(QLatin1String(name));
    };
    field(ui->DBEID, "ID");
    field(ui->DBCBKindKey, "KIND_KEY");
    field(ui->DBCBNoVisible, "NO_VISIBLE");
    field(ui->DBCBInXML, "IN_XML");
    field(ui->DBCBTemplKey, "TEMPL_KEY");
    field(ui->DBCBOrderKey, "ORDER_KEY");
    field(ui->DBCBOrderAsc, "ORDER_ASC");
    field(ui->DBEOptionCode, "OPTION_CODE");
    field(ui->DBELink, "LINK");
    field(ui->DBEIntro, "INTRO");
    field(ui->DBEDescr, "DESCR");
    field(ui->DBESeoPsu, "SEO_PSU");
    field(ui->DBESeoTitle, "SEO_TITLE");
    field(ui->DBESeoDescr, "SEO_DESCR");
    field(ui->DBESeoKeywords, "SEO_KEYWORDS");
    field(ui->DBESeoLink, "SEO_LINK");
    // The texts go to the HTML editor under their edits, with the topic's files.
    const HtmlFieldRow row{QStringLiteral("files_topic"),
                           [this] { return FDSTopic->isActive() && !FDSTopic->isEmpty() ? FDSTopic->asInt(QStringLiteral("ID")) : 0; },
                           [this] { return userId(); }};
    AddHtmlEditButtons(ui->DBEIntro, ui->DBEIntro, row);
    AddHtmlEditButtons(ui->DBEDescr, ui->DBEDescr, row);
    // Leaving a field writes the row; a kind or a visibility chosen gives the node its icon.
    for (DBEdit *edit : {ui->DBEOptionCode, ui->DBELink, ui->DBEIntro, ui->DBEDescr, ui->DBESeoPsu, ui->DBESeoTitle,
                         ui->DBESeoDescr, ui->DBESeoKeywords, ui->DBESeoLink})
        connect(edit, &QLineEdit::editingFinished, FDSTopic, &FbDataSet::postPending);
    for (DBComboBox *combo : {ui->DBCBTemplKey, ui->DBCBOrderKey, ui->DBCBOrderAsc})
        connect(combo, &DBComboBox::valueChosen, FDSTopic, &FbDataSet::postPending);
    connect(ui->DBCBInXML, &QCheckBox::clicked, FDSTopic, &FbDataSet::postPending);
    connect(ui->DBCBKindKey, &DBComboBox::valueChosen, this, [this] {
        FDSTopic->postPending();
        ATopicIconRefreshExecute();
    });
    connect(ui->DBCBNoVisible, &QCheckBox::clicked, this, [this] {
        FDSTopic->postPending();
        ATopicIconRefreshExecute();
    });
    ui->DBCBOrderAsc->setItems({QStringLiteral("Ascending"), QStringLiteral("Descending")});
    ui->DBCBOrderAsc->setKeyItems({QStringLiteral("0"), QStringLiteral("1")});

    const std::pair<QAction *, QToolButton *> pluses[] = {
        {ui->ASubTopicKindKey, ui->BSubTopicKindKey},   {ui->ASubTopicNoVisible, ui->BSubTopicNoVisible},
        {ui->ASubTopicInXML, ui->BSubTopicInXML},       {ui->ASubTopicTemplKey, ui->BSubTopicTemplKey},
        {ui->ASubTopicOrderKey, ui->BSubTopicOrderKey}, {ui->ASubTopicOrderAsc, ui->BSubTopicOrderAsc},
        {ui->ASubTopicOptionCode, ui->BSubTopicOptionCode}};
    const QStringList columns{QStringLiteral("KIND_KEY"),  QStringLiteral("NO_VISIBLE"), QStringLiteral("IN_XML"),
                              QStringLiteral("TEMPL_KEY"), QStringLiteral("ORDER_KEY"),  QStringLiteral("ORDER_ASC"),
                              QStringLiteral("OPTION_CODE")};
    for (int i = 0; i < columns.size(); ++i) {
        QAction *a = pluses[i].first;
        pluses[i].second->setDefaultAction(a);
        pluses[i].second->setToolButtonStyle(Qt::ToolButtonTextOnly);
        const QString column = columns.at(i);
        connect(a, &QAction::triggered, this, [this, column] { copyToSubtree(column); });
    }
    // The "+" shows as such; its text is the tool tip.
    for (const auto &[a, button] : pluses) {
        a->setIconText(QStringLiteral("+"));
    }
    ui->BOptionReset->setDefaultAction(ui->AOptionReset);
    connect(ui->AOptionReset, &QAction::triggered, this, &TFTopic::AOptionResetExecute);
    connect(ui->BBFilesControl, &QPushButton::clicked, this, &TFTopic::BBFilesControlClick);
}

void TFTopic::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        ui->PCTopic->setCurrentWidget(ui->TSOption);
        m_busy = false;
        m_altBusy = false;
    }
    CheckedOutWindow::showEvent(event);
}

void TFTopic::fillKeyCombos()
{
    FillKeyValueCombo(0, ui->DBCBKindKey, QStringLiteral("TOPIC_KIND_KEY"));
    FillKeyValueCombo(0, ui->DBCBTemplKey, QStringLiteral("TOPIC_TEMPL_KEY"));
    FillKeyValueCombo(0, ui->DBCBOrderKey, QStringLiteral("TOPIC_ORDER_KEY"));
    const QSignalBlocker block(ui->DBCBAltTopicKindKey);
    FillKeyValueCombo(0, ui->DBCBAltTopicKindKey, QStringLiteral("ALT_TOPIC_KIND_KEY"));
    ui->DBCBAltTopicKindKey->setCurrentIndex(-1);
}

void TFTopic::CheckedOut()
{
    m_altMoved = false;
    fillKeyCombos();
    FillTreeFromTable(*DMMain->QSelect, QStringLiteral("TOPIC"), ui->TVTopic, TopicTree, m_busy);
    if (QTreeWidgetItem *first = ui->TVTopic->topLevelItem(0))
        first->setExpanded(true);
    TVTopicChange(ui->TVTopic->currentItem());
    {
        const QSignalBlocker block(ui->TVAltTopic);
        ui->TVAltTopic->clear();
    }
    updateAltActions();
    ui->TVTopic->setFocus();
}

bool TFTopic::SaveLocally()
{
    if (!SaveTreeOrder(*FDSTopic, ui->TVTopic) || !saveAltOrder())
        return false;
    // Rights that grant nothing are not sent.
    if (!TopicRights::dropEmptyRights(DMMain))
        return false;
    FDSTopicGroup->fullRefresh();
    FDSTopicUser->fullRefresh();
    return CheckedOutWindow::SaveLocally();
}

void TFTopic::CheckedIn()
{
    // What the goods windows' topic trees read is what the server has just taken.
    if (m_copyOnSend && RebuildTopicCopy(DMMain))
        m_sentInShow = true;
}

void TFTopic::updateTopicActions()
{
    QTreeWidgetItem *node = ui->TVTopic->currentItem();
    const bool open = FDSTopic->isActive();
    ui->ATopicAdd->setEnabled(open && node && node->parent());
    ui->ATopicAddSub->setEnabled(open && node);
    for (QAction *a : {ui->ATopicDel, ui->ATopicEdit, ui->ATopicUp, ui->ATopicDown})
        a->setEnabled(open && node);
    const bool root = !node || TreeNodeId(node) == kRootTopic;
    for (QWidget *w : std::initializer_list<QWidget *>{ui->DBCBKindKey, ui->DBCBNoVisible, ui->DBCBInXML,
                                                        ui->DBCBOrderKey, ui->DBCBOrderAsc, ui->DBCBTemplKey})
        w->setEnabled(!root);
}

void TFTopic::TVTopicChange(QTreeWidgetItem *node)
{
    if (m_busy)
        return;
    // The grids follow the topic once, when it is in place.
    ui->DBTopicGroup->setUpdatesEnabled(false);
    ui->DBTopicUser->setUpdatesEnabled(false);
    DSTopic->setAutoEdit(node && LocateTreeNode(*FDSTopic, node));
    ui->DBTopicGroup->setUpdatesEnabled(true);
    ui->DBTopicUser->setUpdatesEnabled(true);
    updateTopicActions();
}

void TFTopic::ATopicIconRefreshExecute()
{
    QTreeWidgetItem *node = ui->TVTopic->currentItem();
    if (!node || !LocateTreeNode(*FDSTopic, node))
        return;
    SetTreeNodeImage(node, TreeModel::TopicImage(TreeNodeId(node), FDSTopic->asString(QStringLiteral("KIND_KEY")),
                                                 FDSTopic->value(QStringLiteral("NO_VISIBLE"))));
}

QTreeWidgetItem *TFTopic::addTopic(bool asChild, const QVariantMap &defaults)
{
    QTreeWidget *tree = ui->TVTopic;
    if (!FDSTopic->isActive() || !tree->currentItem())
        return nullptr;
    m_busy = true;
    m_newDefaults = defaults;
    const bool added = TreeAddNode(*FDSTopic, tree, LangText(LangMessages, QStringLiteral("NewTopic")), asChild);
    m_newDefaults.clear();
    m_busy = false;
    if (!added)
        return nullptr;
    QTreeWidgetItem *node = tree->currentItem();
    tree->scrollToItem(node);
    ATopicIconRefreshExecute();
    return node;
}

void TFTopic::ATopicAddExecute()
{
    // Beside a topic of the first level or deeper: nothing goes beside the root.
    QTreeWidgetItem *node = ui->TVTopic->currentItem();
    if (!node || !node->parent())
        return;
    if (QTreeWidgetItem *added = addTopic(false, plainDefaults()))
        TVTopicChange(added);
}

void TFTopic::ATopicAddSubExecute()
{
    QTreeWidgetItem *parent = ui->TVTopic->currentItem();
    if (!parent || !LocateTreeNode(*FDSTopic, parent))
        return;
    const qint64 parentId = TreeNodeId(parent);
    QVariantMap defaults = plainDefaults();
    // A subtopic takes its parent's options; under the home page it starts plain.
    if (parentId != kRootTopic) {
        for (const char *column : {"KIND_KEY", "TEMPL_KEY", "ORDER_KEY", "ORDER_ASC", "NO_VISIBLE", "IN_XML"})
            defaults.insert(QLatin1String(column), FDSTopic->value(QLatin1String(column)));
    }
    QTreeWidgetItem *added = addTopic(true, defaults);
    if (!added)
        return;
    // And its parent's rights.
    TopicRights::copyRights(DMMain, parentId, TreeNodeId(added));
    TVTopicChange(added);
    FDSTopicGroup->fullRefresh();
    FDSTopicUser->fullRefresh();
}

void TFTopic::ATopicEditExecute()
{
    QTreeWidgetItem *node = ui->TVTopic->currentItem();
    if (!node)
        return;
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    ui->TVTopic->editItem(node);
}

void TFTopic::TVTopicEdited(QTreeWidgetItem *node)
{
    // A label edited names its topic; the icons and the fills change nothing.
    if (m_busy || node != ui->TVTopic->currentItem() || !LocateTreeNode(*FDSTopic, node) ||
        FDSTopic->asString(QStringLiteral("NAME")) == node->text(0))
        return;
    if (!FDSTopic->setValue(QStringLiteral("NAME"), node->text(0)) || !FDSTopic->post()) {
        FDSTopic->cancel();
        const QSignalBlocker block(ui->TVTopic);
        node->setText(0, FDSTopic->asString(QStringLiteral("NAME")));
    }
}

void TFTopic::ATopicDelExecute()
{
    QTreeWidgetItem *node = ui->TVTopic->currentItem();
    if (!node)
        return;
    if (TreeNodeId(node) == kRootTopic) {
        LangMessage(LangMessages, QStringLiteral("DelHomePage"), {}, windowTitle(),
                    ModalLayer::MbOk | ModalLayer::MbIconWarning, this);
        return;
    }
    if (LangMessage(LangMessages, QStringLiteral("SureDelTopic"), {node->text(0)}, windowTitle(),
                    ModalLayer::MbDestructiveQuestion, this) != ModalLayer::IdYes)
        return;
    // The rights, alternative entries, files and goods places of the topics removed go with them on the
    // server (its ClearDependent).
    TreeDeleteNode(*FDSTopic, ui->TVTopic);
    updateTopicActions();
}

void TFTopic::copyToSubtree(const QString &column)
{
    QTreeWidgetItem *node = ui->TVTopic->currentItem();
    if (!node || !node->parent())
        return;
    const bool icons = column == QLatin1String("KIND_KEY") || column == QLatin1String("NO_VISIBLE");
    CopyFieldToSubtree(*FDSTopic, ui->TVTopic, column, icons);
}

void TFTopic::AOptionResetExecute()
{
    FDSTopic->cancel();
    ATopicIconRefreshExecute();
}

void TFTopic::BBFilesControlClick()
{
    if (!FDSTopic->isActive() || FDSTopic->isEmpty() || !FDSTopic->postPending())
        return;
    ShowFilesControl(QStringLiteral("files_topic"), FDSTopic->asInt(QStringLiteral("ID")), userId());
}

bool ShowTopicManager()
{
    if (!FTopic)
        FTopic = new TFTopic;
    // Open on its own, it closes as Timeout does: the check-out and what was moved stay for the modal show.
    if (FTopic->isVisible())
        FTopic->BTimeOutClick();
    FTopic->m_sentInShow = false;
    FTopic->m_copyOnSend = true;
    ShowToolWindowModal(FTopic);
    if (!FTopic)
        return false;
    FTopic->m_copyOnSend = false;
    return FTopic->m_sentInShow;
}
