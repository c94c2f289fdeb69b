#pragma once

#include "scripts/ScriptsTreeFill.h"
#include "shell/TFToolWindow.h"

#include <QStringList>
#include <QTimer>

#include <memory>

class CompletionPopup;
class DataSource;
class EmbeddedBrowser;
class FbDataSet;
class FbTransaction;
class QDropEvent;
class QSplitter;
struct QueryPacket;
class NameDialog;
class QMenu;
class QListWidget;
class QListWidgetItem;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;
class SyntaxEditor;
struct ScriptNodePlace;

namespace Ui {
class TFScripts;
}

// The site's scripts: the tree of templates, PHP pages and modules, HTML pages, style sheets, scripts and
// pictures the server lists, each file's text edited in the local table SCRIPTS and sent back one file a
// request. Changed rows are marked and shown bold; the marks and texts survive a reload of the tree and a
// restart. The window's work is split by family: the tree (TFScriptsTree.cpp), texts and saving
// (TFScriptsContent.cpp), the file tabs (TFScriptsTabs.cpp), the preview and help pages (TFScriptsPreview.cpp),
// the items on the server (TFScriptsItems.cpp, with the name dialogs in items/), and the editor's services:
// completion and code templates (TFScriptsCompletion.cpp), find and replace (TFScriptsSearch.cpp), the
// includes and tables of a PHP file (TFScriptsIncludes.cpp), the page in the HTML editor and the help window
// (TFScriptsPage.cpp), with their logic in editor/ and the help window in doc/.
class TFScripts : public TFToolWindow
{
    Q_OBJECT
public:
    explicit TFScripts(QWidget *parent = nullptr);
    ~TFScripts() override;

    // The server console (scripts/sql/TFScriptsSQL.cpp): the rows of its last query in memory.
    FbDataSet *FCDSQuery;
    DataSource *DSQuery;
    // The local console (scripts/sql/TFScriptsLocalSQL.cpp): a select of the local database, read as the grid
    // needs its rows, in a read-only transaction of its own.
    FbDataSet *FDSLocalTable;
    DataSource *DSLocalTable;
    // The texts of the consoles' query tabs: 0 to 9 the server console's, 10 to 19 the local console's.
    QStringList QuerySlots;
    EmbeddedBrowser *tableHelpBrowser() const { return EWBTable; }
    void ATablesRefreshExecute();
    void ATableTreeExecute();
    void TVTablesChange();
    void BSQLRunClick();
    void BVarAddClick();
    void BVarClearClick();
    void BLocalSQLRunClick();
    void ALocalTableTreeExecute();
    void BLocalVarClearClick();
    // "Scripts.xml" of the shop folder (scripts/sql/TFScriptsConsoles.cpp).
    void AProfileSaveExecute();
    void AProfileLoadExecute();

    // The search through the site's files (TFScriptsServerSearch.cpp).
    FbDataSet *FDSScriptsSearch;
    DataSource *DSScriptsSearch;
    // The row of SCRIPTS with the current hit's path.
    FbDataSet *FDSScriptsSearchGo;
    void BScriptsSearchClick();

    // The table statistics (TFScriptsStatistic.cpp).
    FbDataSet *FDSTableStat;
    DataSource *DSTableStat;
    void BStatRefreshClick();

    // The row of the selected node (SCRIPTS by ID): the data-aware fields of the module panel show it.
    FbDataSet *FDSScripts;
    DataSource *DSScripts;
    QTimer TGetData;
    // The site database's table prefix of the last tree load.
    QString DBNick;
    // One path per file tab; entry 0 belongs to the browse tab.
    QStringList OpenTabPaths;
    // "template/sheet.css" of every style sheet of the tree, for the page editor.
    QStringList StyleList;

    SyntaxEditor *memo() const;
    QTreeWidget *tree() const;
    QTabBar *fileTabs() const;
    // Made when the preview page first shows.
    EmbeddedBrowser *previewBrowser() const { return EWBPreview; }
    EmbeddedBrowser *helpBrowser() const { return EWBHelp; }

    void TGetDataTimer();
    // The tree from the server ("LOAD_SCRIPTS_TREE"), merged with the local texts and marks.
    void AScriptsRefreshExecute();
    void AScriptsTreeExecute();
    // The rebuild from rows at hand (those a tree load has just stored).
    void rebuildTree(const std::vector<ScriptsTreeFill::Row> &rows);
    void TVScriptsChange();
    void TVScriptsChanging();
    void ACtrlRExecute();

    void AContentRefreshExecute();
    void ASaveCurrentFileExecute();
    void ASaveAllFilesExecute();
    // The save of the current file or of every changed one, as the last save action chose; true when every
    // file went to the server.
    bool AContentSaveExecute();
    void ASaveAndPreviewExecute();
    void ASetAsNoChangeExecute();
    void AContentLoadFileExecute();
    void AContentUndoExecute();
    void AContentRedoExecute();
    void ANotPrintedExecute();
    // Writes the editor's text and top line into the current row.
    void SyntaxMemoExit();
    // Before the server changes: saves every changed file (all) or the current one; false when the user
    // cancelled or a save failed.
    bool ConfirmSaveBeforeRename(bool all);

    void AFileTabAddExecute();
    void AFileTabCloseExecute();
    void TCFilesChange(int index);

    void PCMainChange(int index);
    void BBHomeClick();

    void AItemTemplAddExecute();
    void AItemTemplRenameExecute();
    void AItemTemplRemoveExecute();
    void AItemFileAddExecute();
    void AItemFileRenameExecute();
    void AItemFileRemoveExecute();
    void AItemPHPAddExecute();
    void AItemPHPRenameExecute();
    void AItemPHPRemoveExecute();
    void AItemHTMLAddExecute();
    void AItemHTMLRenameExecute();
    void AItemHTMLRemoveExecute();
    void AItemImageAddExecute();
    void AItemImageRenameExecute();
    void AItemImageRemoveExecute();
    void AItemImageDirAddExecute();
    void AItemImageDirRenameExecute();
    void AItemImageDirRemoveExecute();
    void ACacheClearExecute();
    void ACacheClearModuleExecute();

    // Completion (TFScriptsCompletion.cpp). The pop-ups, each named after its component.
    CompletionPopup *ACPKorvanTag;
    CompletionPopup *ACPKorvanUnit;
    CompletionPopup *ACPKorvanParser;
    CompletionPopup *ACPKorvanSession;
    CompletionPopup *ACPPhpVars;
    CompletionPopup *ACPScriptDoc;
    CompletionPopup *TemplatePopup;
    // The parameter hint of a module (PCKorvanUnit) is offered with the module list.
    bool paramHintEnabled() const { return m_paramHint; }
    // Ctrl+Space: the list the text before the caret asks for; the list opened, or none.
    CompletionPopup *CompletionRequest();
    void AScriptTemplExecute();

    // Find and replace (TFScriptsSearch.cpp).
    void AContentSearchExecute();
    void BContentSearchClick();

    // Includes and tables of the module panel (TFScriptsIncludes.cpp).
    void LoadIncludes();
    void SaveIncludes();
    void LoadTables();
    void SaveTables();
    QListWidget *includesList() const;
    QListWidget *tablesList() const;
    QListWidget *includedTablesList() const;

    // The page in the HTML editor and the help window (TFScriptsPage.cpp).
    void AContentHTMLEditExecute();
    void ADocViewerExecute();
    // F1: the selected word (or the word at the caret) searched in the help window.
    void ShowHelpForSelection();
    // The help window's kind for the selected node: 9 counts as 2.
    int helpKind() const;

    // PHP encoding and the archived sources (TFScriptsEncode.cpp).
    void AContentEncoderExecute();
    void AContentFromOriginalExecute();
    // The editor and encoder options; the editors take them (and the lexers and keys) again afterwards.
    void AScriptsOptionsExecute();
    // The encoder of the last run stops at its next poll.
    void stopEncoder() { m_encoderStop = true; }

signals:
    // A tree load has ended: the tree is rebuilt (ok) or stays as it was.
    void treeLoaded(bool ok);
    // A text load has ended.
    void contentLoaded(bool ok);

protected:
    void showEvent(QShowEvent *event) override;
    void FormClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The consoles, the search and the statistics: their widgets, and what the window's show, close, page
    // change and events hand them.
    void setUpConsoles();
    // The query tabs' captions, once the language set is loaded.
    void nameQueryTabs();
    void setUpServerSearch();
    void setUpStatistic();
    void consolePageShown(QWidget *page);
    bool consoleEventFilter(QObject *watched, QEvent *event);
    SyntaxEditor *consoleEditor(bool local) const;
    QTabBar *consoleTabs(bool local) const;
    void queryTabChanged(bool local, int index);
    void consoleDoubleClick(bool local, int position);
    bool consoleDrop(bool local, QDropEvent *event);
    void startConsoleDrag(bool fromTree, bool local);
    void showQueryPacket(const QueryPacket &packet);
    void ensureTableHelp();
    void hitChanged();
    void markHitText();
    void showSearchHits(bool on);
    void fillStatSummary();

    QAction *action(const char *name) const;
    void buildEditorServices();
    void buildToolBar();
    void buildMenus();
    void connectActions();

    // The tree answer (TFScriptsTree.cpp): warns of changed files it drops, stores it, reopens the row and
    // rebuilds the tree; false (nothing changed) on a broken answer or a failed store.
    bool ApplyTreeAnswer(const QString &answer);
    QString groupCaption(const QString &name) const;
    // Puts FDSScripts on the row; false when there is none.
    bool locateRow(qint64 id);
    qint64 currentId() const;
    int currentKind() const;
    QTreeWidgetItem *selectedNode() const;
    ScriptNodePlace placeOf(const QTreeWidgetItem *node) const;
    void enableItemActions(const QTreeWidgetItem *node);
    void showModulePanel(int kind, int level);
    void setNodeBold(QTreeWidgetItem *node, bool bold);

    // Texts (TFScriptsContent.cpp).
    void showText(const QString &text, int topLine);
    void clearEditor();
    void updateUndoActions();
    // Bold node and WAS_CHANGE 1; post: write the row at once (not while a field of it is being typed into).
    void markChanged(bool post);
    void SyntaxMemoChange();
    bool saveFiles(bool all, bool encode);
    // Inside the save with the encode flag: the source archived into ORIGINAL, the text encoded into CONTENT
    // and the editor; false (after "EncodeError") when the encoder failed.
    bool archiveAndEncode();
    // The settings, the lexers' looks and the key map given to the three editors.
    void applyEditorSettings();
    QByteArray contentCodePage(int unicodeOn) const;
    QString shopSetting(const QString &key, const QString &defaultValue) const;

    // Tabs (TFScriptsTabs.cpp).
    void resetTabs();
    void showInTabs(const QString &path, const QString &caption, int kind);
    void loadTabs();
    void saveTabs();
    void setTabImage(int index, int kind);

    // Preview and help (TFScriptsPreview.cpp).
    EmbeddedBrowser *ensurePreview();
    // The address edit after a navigation (the browser's address, shaded) or once the user took it.
    static void setAddressLook(class QLineEdit *edit, bool navigated);
    void previewNavigate(const QUrl &url);
    void showImage(QTreeWidgetItem *node);
    QString shopAddress() const;

    // Items (TFScriptsItems.cpp): one command, then the tree in the same transfer, then the tree applied.
    // selectFirst: the node the rebuild starts from as the selected one (the parent of a removed node).
    bool runItemCommand(const QString &command, const QList<QPair<QString, QString>> &params,
                        const QString &dataFile = QString(), QTreeWidgetItem *selectFirst = nullptr);
    bool askName(NameDialog *dialog, QString *name);
    bool askRemove(const QString &key, const QString &name);
    void selectAfterCommand(const QString &caption, QTreeWidgetItem *below = nullptr);

    // Completion (TFScriptsCompletion.cpp).
    void FillCompletionLists();
    void enableCompletion(int kind);
    void completionChosen(CompletionPopup *popup, const QString &item);
    void rebuildStructure();
    QString dropText(QObject *source) const;

    // Find and replace (TFScriptsSearch.cpp).
    void resetSearchPanel();
    void searchTextChanged();
    bool findNext();
    void showReplaceDialog();

    // Includes and tables (TFScriptsIncludes.cpp): the lists recomputed and written into the row when the
    // module panel shows.
    void storeIncludesAndTables();
    bool modulePanelShown() const;
    void applyModuleLooks();
    void fillStyleList();
    // The style sheets of an HTML page deeper than level 3 (GBAutoStyle); until the user picks, those of the
    // page's template are ticked.
    void showPagePanel(QTreeWidgetItem *node, int kind, int level);

    std::unique_ptr<Ui::TFScripts> ui;
    QTabBar *TCFiles;
    EmbeddedBrowser *EWBPreview = nullptr;
    EmbeddedBrowser *EWBHelp = nullptr;
    QTabBar *TCQuery = nullptr;
    QTabBar *TCLocalQuery = nullptr;
    // The tab whose text each console's editor holds.
    int m_queryTab = 0;
    int m_localQueryTab = 0;
    EmbeddedBrowser *EWBTable = nullptr;
    FbTransaction *m_localRead = nullptr;
    // Holds the editor over the search's hits.
    QSplitter *SPScriptSearch = nullptr;
    bool m_tablesRebuilding = false;
    // The text of the last search, set bold in the hit's passages.
    QString m_searchedText;
    // Where a drag out of a console's tree or result grid began.
    QPoint m_dragStart;
    QMenu *PMScripts;
    QMenu *PMTemplates;
    QMenu *PMSpecFile;
    QMenu *PMPHPFiles;
    QMenu *PMHTMLFiles;
    QMenu *PMImageFiles;
    QMenu *PMFiles;
    // Set while the tree is rebuilt: node changes meanwhile are ignored.
    bool m_rebuilding = false;
    // Set while the program puts a text into the editor: no change mark for that.
    bool m_loadingText = false;
    bool m_tabsChanging = false;
    bool m_saveAll = false;
    bool m_encode = false;
    bool m_encoderStop = false;
    bool m_helpShown = false;
    // The row whose text the editor holds (0: none).
    qint64 m_editorId = 0;
    // The node the editor's row belongs to (for its bold mark).
    QTreeWidgetItem *m_editorNode = nullptr;
    QTreeWidgetItem *m_selectBeforeRebuild = nullptr;
    bool m_paramHint = false;
    // The search: primed with its text and case on the first press after the text changed.
    bool m_searchPrimed = false;
    QString m_findText;
    bool m_findCase = false;
    bool m_fillingLists = false;
    QTimer m_structureTimer;
};

extern TFScripts *FScripts;
