// The scripts window's server console: the site database's table tree from the server (TABLE_LIST) with
// each table's help page, and a query on the site database whose rows the server sends.
#include "scripts/TFScripts.h"

#include "exchange/TFServerGo.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbQuery.h"
#include "platform/editor/SyntaxEditor.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ValueListEditor.h"
#include "scripts/ScriptsTreeFill.h"
#include "scripts/sql/QueryPacket.h"
#include "scripts/sql/QueryRows.h"
#include "scripts/sql/ServerLookups.h"
#include "scripts/sql/SqlConsoleText.h"
#include "scripts/sql/TableImages.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/ProgramPaths.h"
#include "shell/TDMMain.h"
#include "shell/TextRoutines.h"
#include "shell/TreeRoutines.h"
#include "ui_TFScripts.h"

#include <QFileInfo>

namespace {

// Thirty seconds, in the milliseconds that WaitBrowserReady is given for a help page.
constexpr int kPageWaitMs = 30000;

// The pairs keep the order of the rows, which matters: substitute works through them in turn, and
// a later variable also replaces its name inside an earlier one's value.
QList<QPair<QString, QString>> variablesOf(const ValueListEditor *list)
{
    QList<QPair<QString, QString>> variables;
    for (int r = 0; r < list->rows(); ++r)
        variables.append({list->name(r), list->value(r)});
    return variables;
}

} // namespace

// Fetches the tree from the server, stores it in TABLE_LIST and has ATableTreeExecute build the
// widget from there. A failed command or a broken answer leaves the nick, the table and the widget
// as they were.
void TFScripts::ATablesRefreshExecute()
{
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return;
    FServerGo->SelectScript(QStringLiteral("sc_scripts.php"));
    const bool ok = FServerGo->RunCommand(QStringLiteral("LOAD_TABLE_TREE"), TFServerGo::RepeatOnNoAnswer);
    // The answer is copied while the transfer still belongs to this window; every way out after
    // BeginTransfer has succeeded passes EndTransfer.
    const QString answer = FServerGo->AnswerText;
    FServerGo->EndTransfer(this);
    if (!ok)
        return;
    // Parsed into locals first, so a broken answer cannot leave a half-changed DBNick behind.
    QString dbNick;
    std::vector<ServerLookups::TableNode> nodes;
    if (!ServerLookups::parseTableTree(answer, &dbNick, &nodes)) {
        LangMessage(LangMessages, QStringLiteral("WrongAnswer"), {CutWithEllipsis(answer, 200)}, windowTitle(), 16,
                    this);
        return;
    }
    // Set before the help is looked up, because TVTablesChange cuts this prefix off the table's
    // caption.
    DBNick = dbNick;
    // A failed store has been reported: the tree stays as TABLE_LIST still is.
    if (ServerLookups::storeTableTree(DMMain, nodes))
        ATableTreeExecute();
    // Called by hand, since the changes of the current node during the rebuild were ignored.
    TVTablesChange();
}

// Builds the tree from TABLE_LIST alone, without the server. A failed select returns before
// anything is touched, so the old nodes stay and the rebuilding flag is not left set.
void TFScripts::ATableTreeExecute()
{
    FbQuery *q = DMMain->QSelect;
    q->setSql(QStringLiteral("SELECT ID, NAME, TLEVEL, KIND, IS_KEY, ATTRIB FROM TABLE_LIST ORDER BY ABSINDEX"));
    if (!q->exec())
        return;
    QTreeWidget *tree = ui->TVTables;
    // Clearing and restoring move the current node, and TVTablesChange would load a help page each
    // time; the flag holds it back until the tree is complete.
    m_tablesRebuilding = true;
    // Must be taken before clear, while the old nodes are still there to be remembered.
    const ScriptsTreeFill::State state = ScriptsTreeFill::remember(tree);
    tree->setUpdatesEnabled(false);
    tree->clear();
    const QList<QIcon> &images = TableImages();
    QFont bold = tree->font();
    bold.setBold(true);
    QList<QTreeWidgetItem *> top;
    QTreeWidgetItem *previous = nullptr;
    int previousLevel = 0;
    for (; !q->eof(); q->next()) {
        const QString name = q->value(1).toString();
        const int level = q->value(2).toInt();
        const int kind = q->value(3).toInt();
        // Folders and keys are named by the window's texts; a key shows what it holds after its name.
        QString caption = name;
        // With kind 2, the name "PRIMARY", the attribute "id" and no text for "SQLPRIMARY", the
        // caption becomes "PRIMARY: id". Names of other kinds are shown as they are stored.
        if (kind == 1 || kind == 2) {
            const QString text = LangText(LangMessages, QStringLiteral("SQL") + name);
            caption = text.isEmpty() ? name : text;
            if (kind == 2)
                caption += QStringLiteral(": ") + q->value(5).toString();
        }
        auto *node = new QTreeWidgetItem(QStringList{caption});
        node->setData(0, TreeIdRole, q->value(0).toLongLong());
        node->setData(0, TreeImageRole, kind);
        node->setData(0, ScriptsTreeFill::LevelRole, level);
        // A kind outside the image list gets no icon, but its number is still kept in the node's
        // role.
        if (kind >= 0 && kind < images.size())
            node->setIcon(0, images[kind]);
        if (!q->value(4).toString().isEmpty())
            node->setFont(0, bold);
        // The parent is worked out from the row before and the two levels, so the rows have to
        // come in ABSINDEX order. Without a parent the node belongs to the top level.
        if (QTreeWidgetItem *parent = ScriptsTreeFill::parentFor(previous, previousLevel, level))
            parent->addChild(node);
        else
            top << node;
        previous = node;
        previousLevel = level;
    }
    q->close();
    // The top nodes go in together with their finished branches; restore needs them in the tree,
    // so it comes after.
    tree->addTopLevelItems(top);
    tree->setUpdatesEnabled(true);
    ScriptsTreeFill::restore(tree, state);
    m_tablesRebuilding = false;
}

// The browser is made when a help page is first needed; later calls return at once and keep the
// same one.
void TFScripts::ensureTableHelp()
{
    if (EWBTable)
        return;
    EWBTable = new EmbeddedBrowser(ui->PTableHelp);
    EWBTable->setObjectName(QStringLiteral("EWBTable"));
    // Help pages are shown, never run: no page scripts, and only the program's own loads.
    EWBTable->setPageScripts(false);
    EWBTable->setNavigationLocked(true);
    EWBTable->setBrowserMenu(nullptr);
    ui->VLTableHelp->addWidget(EWBTable);
}

// Shows the help of the table that the current node belongs to. It does nothing during a rebuild
// or while another page is in front, which is why consolePageShown calls it again.
void TFScripts::TVTablesChange()
{
    if (m_tablesRebuilding || ui->PCMain->currentWidget() != ui->TSSQL)
        return;
    QTreeWidgetItem *node = ui->TVTables->currentItem();
    if (!node)
        return;
    // A column or key shows the help of its table.
    while (node->parent())
        node = node->parent();
    const QString folder = ProgramPaths::programFolder() + QStringLiteral("Language/") +
                           MainServices::language().languageName + QStringLiteral("/DB/");
    // With the nick "shop", the caption "shop_goods" leads to goods.htm. An empty name means that
    // the caption gave no plain file name, and blank.htm is used, as it is when the table has no
    // page.
    const QString name = SqlConsoleText::helpTableName(node->text(0), DBNick);
    QString file = folder + name + QStringLiteral(".htm");
    if (name.isEmpty() || !QFileInfo(file).isFile())
        file = folder + QStringLiteral("blank.htm");
    ensureTableHelp();
    // Even blank.htm may be absent in a language's folder; the browser is then emptied, so the
    // page of the table before does not stay on show.
    if (QFileInfo(file).isFile())
        EWBTable->navigateToFile(file);
    else
        EWBTable->navigate(QUrl(QStringLiteral("about:blank")));
    WaitBrowserReady(EWBTable, kPageWaitMs);
}

// Sends the query with its variables filled in, together with the two numbers of the form, and
// shows the rows that come back. The editor's text itself is not changed by the substitution.
void TFScripts::BSQLRunClick()
{
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return;
    FServerGo->SelectScript(QStringLiteral("sc_scripts.php"));
    FServerGo->ClearParams();
    FServerGo->AddParam(QStringLiteral("SQL"),
                        SqlConsoleText::substitute(ui->SMSQLQuery->text(), variablesOf(ui->VLEVars)));
    FServerGo->AddParam(QStringLiteral("from"), QString::number(ui->DBNESQLFrom->value()));
    FServerGo->AddParam(QStringLiteral("how"), QString::number(ui->DBNESQLHow->value()));
    const bool ok = FServerGo->RunCommand(QStringLiteral("TEST_QUERY_EXECUTE"), TFServerGo::RepeatOnNoAnswer);
    const QString answer = FServerGo->AnswerText;
    FServerGo->EndTransfer(this);
    // A refusal (the server's SQL error among them) has been shown by the gateway: the last rows stay.
    if (!ok)
        return;
    // This answer is a plain word and no packet, so it has to be caught before read. The grid
    // keeps its last rows.
    if (answer == QLatin1String("EMPTY")) {
        LangMessage(LangMessages, QStringLiteral("QueryEmpty"), {}, windowTitle(), 64, this);
        return;
    }
    QueryPacket packet;
    QString error;
    if (!QueryPacket::read(answer, &packet, &error)) {
        LangMessage(LangMessages, QStringLiteral("WrongAnswer"), {error}, windowTitle(), 16, this);
        return;
    }
    showQueryPacket(packet);
}

// The grid is taken off its source while fields and columns change, so it never meets new rows
// with the old columns; it is attached again once both agree.
void TFScripts::showQueryPacket(const QueryPacket &packet)
{
    DBGrid *grid = ui->DBQuery;
    grid->setDataSource(nullptr);
    grid->clearColumns();
    FCDSQuery->openRows(packet.fields, packet.rows);
    // A title missing from the packet comes out empty, and startConsoleDrag then falls back on the
    // field's name.
    for (size_t i = 0; i < packet.fields.size(); ++i)
        grid->addColumn(packet.fields[i].name, packet.titles.value(int(i)));
    grid->setDataSource(DSQuery);
}

// Serves both the button and a drop onto the list. The new variable has an empty value, so until
// one is typed in, substitute simply removes the name from the query that is sent.
void TFScripts::BVarAddClick()
{
    const QString name = ui->SMSQLQuery->selectedText();
    // A name the list has already (or none) is not added.
    if (!name.isEmpty() && !ui->VLEVars->hasName(name))
        ui->VLEVars->appendRow(name, QString());
}

// Only the variables go. The query texts keep their names, which are then sent to the server
// unreplaced.
void TFScripts::BVarClearClick()
{
    ui->VLEVars->clearRows();
}
