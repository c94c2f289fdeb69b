// What the scripts window's two SQL consoles share: their query tabs and the texts of the twenty tabs, the
// variables' lists, the keys, drags and drops of their editors and trees, "Scripts.xml", and the pages'
// first showing.
#include "scripts/TFScripts.h"

#include "platform/db/FbTransaction.h"
#include "platform/editor/SyntaxEditor.h"
#include "platform/editor/SyntaxLexers.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/ValueListEditor.h"
#include "scripts/sql/ConsoleProfile.h"
#include "scripts/sql/QueryRows.h"
#include "scripts/sql/TableImages.h"
#include "shell/FormDataSets.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"
#include "ui_TFScripts.h"

#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QTreeWidgetItemIterator>

namespace {

// What a console's tree or result grid hands its editor: the console, the node's image (-1 for a cell) and
// the text to insert.
const QString kConsoleDrop = QStringLiteral("application/x-kshop-console-drop");
// The number of tabs of one console. QuerySlots keeps both consoles in one list: the server
// console's tab i at i, the local console's at kTabs + i.
constexpr int kTabs = ConsoleProfile::Tabs;
// The local console reads this many rows at first and again whenever the grid nears its end.
constexpr int kLocalFetchRows = 500;

// readDrop reads the same three values back in the same order and types, so the two must change
// together. The image goes out as qint32 to give it a fixed width in the stream.
QByteArray dropData(bool local, int image, const QString &text)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << local << qint32(image) << text;
    return data;
}

// False for a drag without the console's own format and for data that breaks off. In the second
// case the outputs may already have been written, so a caller must look at the result before using
// them.
bool readDrop(const QMimeData *mime, bool *local, int *image, QString *text)
{
    if (!mime || !mime->hasFormat(kConsoleDrop))
        return false;
    QDataStream in(mime->data(kConsoleDrop));
    qint32 i = 0;
    in >> *local >> i >> *text;
    *image = i;
    return in.status() == QDataStream::Ok;
}

// Counts nodes of all levels but stops at atMost, so asking whether a tree holds at least five
// nodes does not walk a large one.
int countNodes(QTreeWidget *tree, int atMost)
{
    int n = 0;
    for (QTreeWidgetItemIterator it(tree); *it && n < atMost; ++it)
        ++n;
    return n;
}

// The margin is made as wide as four digits. Drops are switched on at the viewport, because in a
// scroll area the drag events arrive there and not at the editor itself.
void setUpEditor(SyntaxEditor *editor, const QString &lexer)
{
    SyntaxLexers::apply(editor, lexer);
    editor->setWrapMode(QsciScintilla::WrapNone);
    editor->setMarginLineNumbers(0, true);
    editor->setMarginWidth(0, QStringLiteral("0000"));
    editor->viewport()->setAcceptDrops(true);
}

// A console's variables: typed into the values, removed by a double click.
void setUpVariables(ValueListEditor *list)
{
    // DoubleClicked is left out of the triggers: a double click removes the row below, and must
    // not open a cell editor on it first.
    list->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    QObject::connect(list, &QTableWidget::cellDoubleClicked, list, [list](int row, int) {
        if (row >= 0 && row < list->rows()) {
            list->removeRow(row);
            emit list->edited();
        }
    });
}

void setUpResultGrid(DBGrid *grid, DataSource *source)
{
    grid->setDataSource(source);
    grid->setReadOnly(true);
    grid->setSortLocal(true);
    // Its columns are the last query's: no layout of its own to keep.
    grid->setStoreLayout(false);
}

} // namespace

// Builds what the other console methods rely on, so it must run before any of them: the two result
// data sets, the tab bars, the slots for the query texts and the event filters behind keys and
// drags.
void TFScripts::setUpConsoles()
{
    // One empty text per slot. The list has its full size before the tabs exist, because
    // queryTabChanged indexes it without a check of its own.
    QuerySlots = QStringList(ConsoleProfile::Slots);

    FCDSQuery = new QueryRows(DMMain->FIBDatabase, this);
    FCDSQuery->setObjectName(QStringLiteral("FCDSQuery"));
    DSQuery = NewDataSource(this, "DSQuery", FCDSQuery);
    DSQuery->setAutoEdit(false);
    setUpResultGrid(ui->DBQuery, DSQuery);
    ui->DBQuery->setMultiSelect(true);
    ui->DBQuery->setCellColor(palette().color(QPalette::Button));

    // This select only stands in until the first run; BLocalSQLRunClick then puts the user's text
    // in its place.
    FDSLocalTable = NewDataSet(this, "FDSLocalTable", {.select = "SELECT * FROM ADVERT WHERE ID < 0"});
    // The local console has a transaction of its own, in which BLocalSQLRunClick first prepares
    // the text as a probe and the data set then reads the rows.
    m_localRead = new FbTransaction(DMMain->FIBDatabase, FbTransaction::ReadCommitted, this);
    m_localRead->setObjectName(QStringLiteral("TRLocalSQL"));
    FDSLocalTable->setTransaction(m_localRead);
    FDSLocalTable->setReadOnly(true);
    FDSLocalTable->setFetchRows(kLocalFetchRows);
    DSLocalTable = NewDataSource(this, "DSLocalTable", FDSLocalTable);
    DSLocalTable->setAutoEdit(false);
    setUpResultGrid(ui->DBLocalQuery, DSLocalTable);
    // Each opening may bring other fields. The columns are rebuilt only when their number, names
    // or order differ: after ID, NAME another ID, NAME keeps the columns as the user left them,
    // while NAME, ID makes them anew.
    connect(FDSLocalTable, &FbDataSet::opened, this, [this] {
        DBGrid *grid = ui->DBLocalQuery;
        if (grid->columnCount() == FDSLocalTable->fieldCount()) {
            bool same = true;
            for (int i = 0; same && i < grid->columnCount(); ++i)
                same = grid->column(i)->fieldName() == FDSLocalTable->field(i).name;
            if (same)
                return;
        }
        grid->clearColumns();
        for (int i = 0; i < FDSLocalTable->fieldCount(); ++i)
            grid->addColumn(FDSLocalTable->field(i).name, FDSLocalTable->field(i).name);
    });

    // The window is the parent of each action and so owns it, whether or not the caller puts it on
    // a toolbar.
    const auto makeAction = [this](const char *name, QStyle::StandardPixmap icon, void (TFScripts::*handler)()) {
        auto *a = new QAction(style()->standardIcon(icon), QLatin1String(name), this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    ui->TBTables->addAction(makeAction("ATablesRefresh", QStyle::SP_BrowserReload, &TFScripts::ATablesRefreshExecute));
    ui->TBTables->addAction(makeAction("ATableTree", QStyle::SP_FileDialogListView, &TFScripts::ATableTreeExecute));
    ui->TBLocalTables->addAction(
        makeAction("ALocalTableTree", QStyle::SP_BrowserReload, &TFScripts::ALocalTableTreeExecute));
    makeAction("AProfileSave", QStyle::SP_DialogSaveButton, &TFScripts::AProfileSaveExecute);
    makeAction("AProfileLoad", QStyle::SP_DialogOpenButton, &TFScripts::AProfileLoadExecute);

    SetTreeImages(ui->TVTables, TableImages());
    SetTreeImages(ui->TVLocalTable, TableImages());
    // This fires also while the tree is being refilled; TVTablesChange itself turns those calls
    // away.
    connect(ui->TVTables, &QTreeWidget::currentItemChanged, this, [this] { TVTablesChange(); });

    // Both consoles get the same parts in one pass each: false stands for the server console, true
    // for the local one, here and in all methods with a "local" parameter.
    for (bool local : {false, true}) {
        auto *tabs = new QTabBar(local ? ui->PLocalQueryTabs : ui->PQueryTabs);
        tabs->setObjectName(local ? QStringLiteral("TCLocalQuery") : QStringLiteral("TCQuery"));
        tabs->setDocumentMode(true);
        tabs->setExpanding(false);
        tabs->setUsesScrollButtons(true);
        for (int i = 0; i < kTabs; ++i)
            tabs->addTab(QString::number(i + 1));
        (local ? ui->HLLocalQueryTabs : ui->HLQueryTabs)->addWidget(tabs, 1);
        (local ? TCLocalQuery : TCQuery) = tabs;
        // Connected only after the tabs are added: the first addTab makes tab 0 current and emits
        // currentChanged, which would otherwise run queryTabChanged in the middle of the set-up.
        connect(tabs, &QTabBar::currentChanged, this, [this, local](int index) { queryTabChanged(local, index); });

        SyntaxEditor *editor = consoleEditor(local);
        setUpEditor(editor, local ? QStringLiteral("SQL") : QStringLiteral("MySQL SQL"));
        // Two filters are needed: key presses come to the editor, drags and drops to its viewport.
        editor->installEventFilter(this);
        editor->viewport()->installEventFilter(this);
        connect(editor, &QsciScintillaBase::SCN_DOUBLECLICK, this, [this, local](int position, int, int) {
            // After the memo's own word selection, which the click makes.
            QTimer::singleShot(0, this, [this, local, position] { consoleDoubleClick(local, position); });
        });
        (local ? ui->TVLocalTable : ui->TVTables)->viewport()->installEventFilter(this);
        (local ? ui->DBLocalQuery : ui->DBQuery)->view()->viewport()->installEventFilter(this);
        setUpVariables(local ? ui->VLELocalVars : ui->VLEVars);
    }
    // Only the server console's variables take a drop; the local ones are added by a double click
    // in the editor.
    ui->VLEVars->viewport()->setAcceptDrops(true);
    ui->VLEVars->viewport()->installEventFilter(this);

    connect(ui->BSQLRun, &QPushButton::clicked, this, &TFScripts::BSQLRunClick);
    connect(ui->BVarAdd, &QPushButton::clicked, this, &TFScripts::BVarAddClick);
    connect(ui->BVarClear, &QPushButton::clicked, this, &TFScripts::BVarClearClick);
    connect(ui->BLocalSQLRun, &QPushButton::clicked, this, &TFScripts::BLocalSQLRunClick);
    connect(ui->BLocalVarClear, &QPushButton::clicked, this, &TFScripts::BLocalVarClearClick);

    ui->SPSQL->setStretchFactor(1, 3);
    ui->SPSQL->setSizes({260, 780});
    ui->SPTables->setSizes({400, 200});
    ui->SPQuery->setSizes({220, 380});
    ui->SPQueryText->setStretchFactor(0, 3);
    ui->SPQueryText->setSizes({560, 220});
    ui->SPLocalSQL->setStretchFactor(1, 3);
    ui->SPLocalSQL->setSizes({260, 780});
    ui->SPLocalQuery->setSizes({220, 380});
    ui->SPLocalQueryText->setStretchFactor(0, 3);
    ui->SPLocalQueryText->setSizes({560, 220});
}

// Needs the tab bars of setUpConsoles, which carry bare numbers until this puts the caption in the
// window's language before them. Index 0 is shown as 1.
void TFScripts::nameQueryTabs()
{
    const QString caption = LangText(LangMessages, QStringLiteral("QueryNum"));
    for (QTabBar *tabs : {TCQuery, TCLocalQuery}) {
        for (int i = 0; i < tabs->count(); ++i)
            tabs->setTabText(i, caption + QString::number(i + 1));
    }
}

SyntaxEditor *TFScripts::consoleEditor(bool local) const
{
    return local ? ui->SMLocalSQL : ui->SMSQLQuery;
}

QTabBar *TFScripts::consoleTabs(bool local) const
{
    return local ? TCLocalQuery : TCQuery;
}

// Keeps the text of the tab that is left and shows the text of the new one. Going from local tab 0
// to tab 2 stores the editor in slot kTabs + 0 and loads slot kTabs + 2.
void TFScripts::queryTabChanged(bool local, int index)
{
    // QTabBar reports -1 when no tab is current; there is no slot for that.
    if (index < 0)
        return;
    // A reference, so that the assignment below changes the member itself. It must still hold the
    // old tab when the editor's text is stored, or that text would land in the new tab's slot.
    int &shown = local ? m_localQueryTab : m_queryTab;
    const int base = local ? kTabs : 0;
    SyntaxEditor *editor = consoleEditor(local);
    QuerySlots[base + shown] = editor->text();
    shown = index;
    editor->setText(QuerySlots[base + index]);
}

// Widens the selected word by the marks of a variable, so that the whole name is selected. In the
// local text "ID = :id" the word is 6 to 8 and the selection becomes 5 to 8, ":id"; in the server
// text "{name}" 1 to 5 becomes 0 to 6.
void TFScripts::consoleDoubleClick(bool local, int position)
{
    SyntaxEditor *editor = consoleEditor(local);
    // The word under the click in bytes of the memo's text; the marks around it are one byte each.
    long start = editor->SendScintilla(QsciScintillaBase::SCI_WORDSTARTPOSITION, position, true);
    long end = editor->SendScintilla(QsciScintillaBase::SCI_WORDENDPOSITION, position, true);
    // Start and end are equal when the click hit no word, for example a blank.
    if (start >= end)
        return;
    const long length = editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const auto at = [editor](long p) { return char(editor->SendScintilla(QsciScintillaBase::SCI_GETCHARAT, p)); };
    if (local) {
        if (start > 0 && at(start - 1) == ':')
            --start;
    } else {
        if (start > 0 && (at(start - 1) == '$' || at(start - 1) == '{'))
            --start;
        // The test against the length comes first, so nothing is read behind the last character.
        if (end < length && at(end) == '}')
            ++end;
    }
    editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, start, end);
    // The local console lists the name at once, with its colon, because substitute replaces names
    // exactly as they are listed. In the server console the selection only gets ready for
    // BVarAddClick or for a drag onto the list.
    if (local) {
        const QString name = editor->selectedText();
        if (!name.isEmpty() && !ui->VLELocalVars->hasName(name))
            ui->VLELocalVars->appendRow(name, QString());
    }
}

// Works from m_dragStart, where consoleEventFilter saw the button go down, and not from the
// mouse's present place, which may already be over another node or cell.
void TFScripts::startConsoleDrag(bool fromTree, bool local)
{
    QWidget *source = nullptr;
    QByteArray data;
    if (fromTree) {
        QTreeWidget *tree = local ? ui->TVLocalTable : ui->TVTables;
        QTreeWidgetItem *node = tree->itemAt(m_dragStart);
        if (!node)
            return;
        // The node's image number travels along, so that consoleDrop can tell a table (0) from its
        // columns and other nodes.
        data = dropData(local, TreeNodeImage(node), node->text(0));
        source = tree;
    } else {
        DBGrid *grid = local ? ui->DBLocalQuery : ui->DBQuery;
        const QModelIndex cell = grid->view()->indexAt(m_dragStart);
        DBGridColumn *column = cell.isValid() ? grid->column(cell.column()) : nullptr;
        if (!column)
            return;
        // A column without a title is named by its field. The cell "Tea" under NAME is dropped as
        // NAME='Tea', with -1 as image so that it is never taken for a table.
        const QString field = column->title().isEmpty() ? column->fieldName() : column->title();
        data = dropData(local, -1, field + QStringLiteral("='") + cell.data(Qt::EditRole).toString() +
                                       QLatin1Char('\''));
        source = grid;
    }
    // The drag takes over the mime data, and Qt deletes the drag object after use, so neither is
    // freed here. exec returns only when the drag has ended.
    auto *mime = new QMimeData;
    mime->setData(kConsoleDrop, data);
    auto *drag = new QDrag(source);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction);
}

// Inserts the dragged text at the caret, which the drag moves in consoleEventFilter have already
// put under the mouse. False, with the editor untouched, when the data is not the console's own or
// comes from the other console.
bool TFScripts::consoleDrop(bool local, QDropEvent *event)
{
    bool fromLocal = false;
    int image = -1;
    QString text;
    if (!readDrop(event->mimeData(), &fromLocal, &image, &text) || fromLocal != local)
        return false;
    SyntaxEditor *editor = consoleEditor(local);
    // A table dropped into an empty editor makes a select of it.
    if (image == 0 && editor->text().isEmpty()) {
        // The caret is sent behind the new text, so that the table's name follows it: dropping
        // "goods" gives "SELECT * FROM goods".
        editor->setText(QStringLiteral("SELECT * FROM "));
        editor->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    }
    // The selection is reduced to the caret first; otherwise replaceSelectedText would overwrite
    // what the user had selected instead of inserting.
    const long caret = editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    editor->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, caret);
    editor->replaceSelectedText(text);
    editor->setFocus();
    return true;
}

// True means the event ends here, false that the widget goes on with it as usual. Each watched
// widget is compared in turn, first those of the server console, then those of the local one, and
// last the server variables' list.
bool TFScripts::consoleEventFilter(QObject *watched, QEvent *event)
{
    for (bool local : {false, true}) {
        SyntaxEditor *editor = consoleEditor(local);
        if (watched == editor && event->type() == QEvent::KeyPress) {
            // Ctrl with Return or with the keypad's Enter presses the run button. Returning true
            // keeps the key from also reaching the text; all other keys go on to the editor.
            auto *key = static_cast<QKeyEvent *>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                (key->modifiers() & Qt::ControlModifier)) {
                (local ? ui->BLocalSQLRun : ui->BSQLRun)->click();
                return true;
            }
            return false;
        }
        if (watched == editor->viewport()) {
            bool fromLocal = false;
            int image = 0;
            QString text;
            switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto *drag = static_cast<QDragMoveEvent *>(event);
                // Drags of other kinds, such as plain text, are left to the editor's own handling.
                if (!readDrop(drag->mimeData(), &fromLocal, &image, &text))
                    return false;
                // A drag from the other console is refused and also kept from the editor, which
                // would otherwise decide on it itself.
                if (fromLocal != local) {
                    drag->ignore();
                    return true;
                }
                // The caret follows the mouse: the drop goes in there.
                const QPoint at = drag->position().toPoint();
                const long pos = editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINT, at.x(), at.y());
                editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, pos);
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
                return true;
            }
            case QEvent::Drop: {
                auto *drop = static_cast<QDropEvent *>(event);
                if (!readDrop(drop->mimeData(), &fromLocal, &image, &text))
                    return false;
                // consoleDrop repeats the check of the console, so a drop from the other one ends
                // in ignore and changes nothing.
                if (consoleDrop(local, drop)) {
                    drop->setDropAction(Qt::CopyAction);
                    drop->accept();
                } else {
                    drop->ignore();
                }
                return true;
            }
            default:
                return false;
            }
        }
        QWidget *tree = (local ? ui->TVLocalTable : ui->TVTables)->viewport();
        QWidget *grid = (local ? ui->DBLocalQuery : ui->DBQuery)->view()->viewport();
        if (watched == tree || watched == grid) {
            // The cast is made for every event, but the mouse fields are read only after the type
            // has been tested; keep the type test first in both conditions.
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
                // The place is only remembered. The press still goes on to the tree or grid, so
                // selecting works as usual.
                m_dragStart = mouse->position().toPoint();
            } else if (event->type() == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton) &&
                       (mouse->position().toPoint() - m_dragStart).manhattanLength() >=
                           QApplication::startDragDistance()) {
                // Reached only when the button is held and the mouse has gone far enough: at a
                // start distance of 10, a move of 4 across and 6 down starts the drag, one of 4
                // and 5 does not.
                startConsoleDrag(watched == tree, local);
                return true;
            }
            return false;
        }
    }
    // Text selected in the server console's editor dragged onto its variables becomes one.
    if (watched == ui->VLEVars->viewport()) {
        // BVarAddClick takes the name from the editor's selection and not from the dragged data,
        // so the drag is accepted only when both are the same text.
        const auto carriesSelection = [this](const QMimeData *mime) {
            return mime && mime->hasText() && ui->SMSQLQuery->hasSelectedText() &&
                   mime->text() == ui->SMSQLQuery->selectedText();
        };
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (carriesSelection(drag->mimeData())) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            // Handled in either case, so the table widget's own drop handling never sees these
            // drags.
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (carriesSelection(drop->mimeData())) {
                BVarAddClick();
                // A copy: the editor keeps its text.
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
            } else {
                drop->ignore();
            }
            return true;
        }
        default:
            return false;
        }
    }
    return false;
}

void TFScripts::AProfileSaveExecute()
{
    MainServices *main = MainServices::instance();
    if (!main)
        return;
    // The text of a shown tab is in its editor and reaches its slot only on a change of tab, so
    // both editors are stored first; without this the latest typing would be missing from the
    // file.
    QuerySlots[m_queryTab] = ui->SMSQLQuery->text();
    QuerySlots[kTabs + m_localQueryTab] = ui->SMLocalSQL->text();
    ConsoleProfile profile;
    profile.serverVars = ui->VLEVars->strings();
    profile.localVars = ui->VLELocalVars->strings();
    profile.queries = QuerySlots;
    profile.save(main->shopFolder() + QStringLiteral("Scripts.xml"));
}

// Without main services or without the file nothing changes.
void TFScripts::AProfileLoadExecute()
{
    MainServices *main = MainServices::instance();
    const QString file = main ? main->shopFolder() + QStringLiteral("Scripts.xml") : QString();
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    ConsoleProfile profile;
    // The profile starts out with the present values, so whatever load does not set goes back into
    // the lists and slots unchanged.
    profile.serverVars = ui->VLEVars->strings();
    profile.localVars = ui->VLELocalVars->strings();
    profile.queries = QuerySlots;
    // A fault in the file leaves what was read before it.
    profile.load(file);
    ui->VLEVars->setStrings(profile.serverVars);
    ui->VLELocalVars->setStrings(profile.localVars);
    QuerySlots = profile.queries;
    // The current tabs stay the same, so queryTabChanged does not run and the two shown texts are
    // put into the editors here.
    ui->SMSQLQuery->setText(QuerySlots[m_queryTab]);
    ui->SMLocalSQL->setText(QuerySlots[kTabs + m_localQueryTab]);
}

// Fills a page when it is shown with too little in it. Because the content itself is tested and no
// flag is kept, a load that failed is tried again at the next showing.
void TFScripts::consolePageShown(QWidget *page)
{
    if (page == ui->TSStatistic) {
        if (ui->VLEStat->rows() < 3)
            BStatRefreshClick();
    } else if (page == ui->TSSQL) {
        // Nodes of all levels count: one table with four columns is already five and is not loaded
        // again. The tree is then left alone and only the help page is brought up, since
        // TVTablesChange does nothing while another page is in front.
        if (countNodes(ui->TVTables, 5) < 5)
            ATablesRefreshExecute();
        else
            TVTablesChange();
    } else if (page == ui->TSLocalSQL) {
        if (countNodes(ui->TVLocalTable, 5) < 5)
            ALocalTableTreeExecute();
    }
}
