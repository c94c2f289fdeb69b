// The scripts window's search through the site's files on the server: the hits in SCRIPTS_SEARCH, listed
// under the editor; the current hit's passages with the text found in bold, and its file in the tree.
#include "scripts/TFScripts.h"

#include "exchange/TFServerGo.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DataSource.h"
#include "scripts/ScriptImages.h"
#include "scripts/ScriptKinds.h"
#include "scripts/ScriptsTreeFill.h"
#include "scripts/sql/ServerLookups.h"
#include "shell/FormDataSets.h"
#include "shell/GridStyles.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/TDMMain.h"
#include "shell/TextRoutines.h"
#include "ui_TFScripts.h"

#include <QFontDatabase>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// A search text shorter than this is refused (the server refuses it too).
constexpr int kMinSearch = 3;
// A line of CONTENT equal to this, forty hyphens and nothing else, is coloured red by markHitText.
const QString kPassageLine = QString(40, QLatin1Char('-'));

QString styleOfKind(int kind)
{
    switch (kind) {
    case ScriptKinds::Module:
    case ScriptKinds::PhpScript:
        return QStringLiteral("isPHP");
    case ScriptKinds::HtmlPage:
        return QStringLiteral("isHTML");
    case ScriptKinds::StyleSheet:
        return QStringLiteral("isCSS");
    case ScriptKinds::JavaScript:
        return QStringLiteral("isJS");
    default:
        return QString();
    }
}

} // namespace

void TFScripts::setUpServerSearch()
{
    FDSScriptsSearch = NewDataSet(this, "FDSScriptsSearch",
                                  {.select = "SELECT ID, NAME, KIND, PATH, CONTENT FROM SCRIPTS_SEARCH ORDER BY ID"});
    FDSScriptsSearch->setReadOnly(true);
    DSScriptsSearch = NewDataSource(this, "DSScriptsSearch", FDSScriptsSearch);
    DSScriptsSearch->setAutoEdit(false);
    // Its :PATH is filled from the current row of the master, so it looks up the SCRIPTS row of
    // the current hit.
    FDSScriptsSearchGo = NewDataSet(this, "FDSScriptsSearchGo",
                                    {.select = "SELECT ID FROM SCRIPTS WHERE PATH = :PATH", .master = FDSScriptsSearch});

    DBGrid *grid = ui->DBScriptsSearch;
    grid->setDataSource(DSScriptsSearch);
    grid->setReadOnly(true);
    DBGridColumn *kind = grid->addColumn(QStringLiteral("KIND"), QStringLiteral(" "));
    kind->setImages(ScriptImages());
    kind->setWidth(26);
    grid->addColumn(QStringLiteral("NAME"), QStringLiteral("Name"))->setWidth(180);
    grid->onGetCellParams = [](DBGridCellParams &p) {
        const QString style = styleOfKind(p.value(QStringLiteral("KIND")).toInt());
        if (MainServices *main = MainServices::instance(); main && !style.isEmpty())
            ApplySpecialRow(p.font, p.fontColor, p.background, style, main->gridOptions());
    };
    // A move to another hit goes through hitChanged, which shows the passages and selects the file
    // in the tree.
    connect(FDSScriptsSearch, &FbDataSet::afterScroll, this, &TFScripts::hitChanged);
    ui->DBREFile->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    // The hits stand under the editor, the two sharing its height.
    SPScriptSearch = new QSplitter(Qt::Vertical, ui->PEditor);
    SPScriptSearch->setObjectName(QStringLiteral("SPScriptSearch"));
    SPScriptSearch->setChildrenCollapsible(false);
    // The place is taken before the splitter adopts SPEditor, because that takes the editor out of
    // the layout and indexOf would then give -1.
    const int at = ui->VLEditor->indexOf(ui->SPEditor);
    SPScriptSearch->addWidget(ui->SPEditor);
    SPScriptSearch->addWidget(ui->PScriptSearch);
    SPScriptSearch->setStretchFactor(0, 3);
    SPScriptSearch->setStretchFactor(1, 2);
    ui->VLEditor->insertWidget(at, SPScriptSearch, 1);
    ui->SPScriptSearchHits->setStretchFactor(1, 3);
    ui->SPScriptSearchHits->setSizes({240, 560});

    connect(ui->BScriptsSearch, &QPushButton::clicked, this, &TFScripts::BScriptsSearchClick);
    connect(ui->EScriptsSearch, &QLineEdit::returnPressed, this, &TFScripts::BScriptsSearchClick);
    // The panel stays hidden until a search has been answered and its hits stored.
    showSearchHits(false);
}

void TFScripts::showSearchHits(bool on)
{
    ui->PScriptSearch->setVisible(on);
}

void TFScripts::BScriptsSearchClick()
{
    const QString text = ui->EScriptsSearch->text();
    // The text is not trimmed, so spaces count: "a b" has three characters and passes.
    if (text.size() < kMinSearch) {
        LangMessage(LangMessages, QStringLiteral("MinSearch"), {kMinSearch}, windowTitle(), 48, this);
        return;
    }
    // Once BeginTransfer has returned true, EndTransfer must follow; no return stands between the
    // two.
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return;
    FServerGo->SelectScript(QStringLiteral("sc_scripts.php"));
    FServerGo->AddParam(QStringLiteral("keyword"), text);
    FServerGo->AddParam(QStringLiteral("sansitive"),
                        ui->CBScriptsSearchCase->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
    const bool ok = FServerGo->RunCommand(QStringLiteral("SCRIPTS_SEARCH"), TFServerGo::RepeatOnNoAnswer);
    // Copied before EndTransfer gives the gateway back, since the answer is parsed after that.
    const QString answer = FServerGo->AnswerText;
    FServerGo->EndTransfer(this);
    // A refusal has been shown by the gateway: the last hits stay.
    if (!ok)
        return;
    std::vector<ServerLookups::Hit> hits;
    // An answer that cannot be parsed is quoted in the message, cut by CutWithEllipsis, and the
    // last hits stay.
    if (!ServerLookups::parseHits(answer, &hits)) {
        LangMessage(LangMessages, QStringLiteral("WrongAnswer"), {CutWithEllipsis(answer, 200)}, windowTitle(), 16,
                    this);
        return;
    }
    // The data set is closed while storeHits works on the hits; if the close fails, nothing is
    // stored. After a failure it is opened again, so the grid is not left without data.
    if (!FDSScriptsSearch->close() || !ServerLookups::storeHits(DMMain, hits)) {
        FDSScriptsSearch->open();
        return;
    }
    // The text and the panel come before the open, because hitChanged marks passages with
    // m_searchedText and leaves the tree alone while the panel is hidden. Later edits in the
    // search field do not touch the marks of these hits.
    m_searchedText = text;
    showSearchHits(true);
    FDSScriptsSearch->open();
}

void TFScripts::hitChanged()
{
    // Done ahead of the checks, so that an empty or closed data set also clears the passages.
    markHitText();
    // Only hits on view lead to their files.
    if (ui->PScriptSearch->isHidden() || !FDSScriptsSearch->isActive() || FDSScriptsSearch->isEmpty())
        return;
    FDSScriptsSearchGo->followMaster();
    // Zero stands for a path without a row in SCRIPTS and leads to the same branch as a file
    // missing from the tree.
    const qint64 id = FDSScriptsSearchGo->isActive() && !FDSScriptsSearchGo->isEmpty()
                          ? FDSScriptsSearchGo->value(QStringLiteral("ID")).toLongLong()
                          : 0;
    QTreeWidgetItem *node = id ? ScriptsTreeFill::findId(ui->TVScripts, id) : nullptr;
    if (!node) {
        // A file that is no longer in the tree: no other file is shown in its place.
        SyntaxMemoExit();
        clearEditor();
        showModulePanel(-1, 0);
    } else if (node == ui->TVScripts->currentItem()) {
        // Selecting the item that is already current would signal nothing, so the handler is
        // called directly.
        TVScriptsChange();
    } else {
        ui->TVScripts->setCurrentItem(node);
    }
    // Showing the file may move the focus away; it is brought back so that the arrow keys go on
    // through the hits.
    if (isActiveWindow())
        ui->DBScriptsSearch->setFocus();
}

void TFScripts::markHitText()
{
    QTextEdit *edit = ui->DBREFile;
    const bool any = FDSScriptsSearch->isActive() && !FDSScriptsSearch->isEmpty();
    // The text anew drops every mark of the hit before.
    edit->setPlainText(any ? FDSScriptsSearch->asString(QStringLiteral("CONTENT")) : QString());
    QTextDocument *doc = edit->document();
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    if (!m_searchedText.isEmpty()) {
        // find() without flags ignores case, so a search for "menu" also turns "Menu" bold. Each
        // round continues behind the last match, and a null cursor ends the loop.
        for (QTextCursor c = doc->find(m_searchedText); !c.isNull(); c = doc->find(m_searchedText, c))
            c.mergeCharFormat(bold);
    }
    QTextCharFormat red;
    red.setForeground(Qt::red);
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        // setPlainText makes a block of each line, so a whole line is compared; hyphens inside a
        // longer line stay as they are.
        if (b.text() == kPassageLine) {
            QTextCursor c(b);
            c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            c.mergeCharFormat(red);
        }
    }
    edit->moveCursor(QTextCursor::Start);
}
