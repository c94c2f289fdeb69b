// The scripts window's editor services that open over the text: the completion lists, the parameter hint of
// a module, the code templates, the structure tree and what drops into the editor insert.
#include "scripts/TFScripts.h"

#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/editor/CompletionPopup.h"
#include "platform/editor/SyntaxEditor.h"
#include "platform/editor/SyntaxManager.h"
#include "scripts/ScriptImages.h"
#include "scripts/ScriptKinds.h"
#include "scripts/editor/ScriptCompletion.h"
#include "scripts/editor/ScriptIncludes.h"
#include "scripts/editor/SyntaxStructureTree.h"
#include "shell/LanguageSet.h"
#include "shell/TDMMain.h"
#include "ui_TFScripts.h"

#include <QListWidget>

namespace {

// The structure tree follows the text this long after the last change.
constexpr int kStructureDelayMs = 1000;

} // namespace

// Makes the pop-ups and every connection of the editor's services. It relies on the widgets of ui
// and on the actions being there already, and it must run once per window: a second call would
// make new pop-ups and connect each signal again, so one press would run its handler twice.
void TFScripts::buildEditorServices()
{
    SyntaxEditor *memo = ui->SyntaxMemo;
    // The pop-up itself is captured in its connection, so that completionChosen can tell by
    // pointer which list an item came from.
    const auto popup = [this, memo](const char *name) {
        auto *p = new CompletionPopup(memo, QLatin1String(name));
        p->setImages([](int image) { return ScriptImage(image); });
        connect(p, &CompletionPopup::chosen, this, [this, p](int, const QString &item) { completionChosen(p, item); });
        return p;
    };
    ACPKorvanTag = popup("ACPKorvanTag");
    ACPKorvanUnit = popup("ACPKorvanUnit");
    ACPKorvanParser = popup("ACPKorvanParser");
    ACPKorvanSession = popup("ACPKorvanSession");
    ACPPhpVars = popup("ACPPhpVars");
    ACPScriptDoc = popup("ACPScriptDoc");
    TemplatePopup = popup("TemplatePopup");

    connect(action("AContentSearch"), &QAction::triggered, this, &TFScripts::AContentSearchExecute);
    connect(action("AScriptTempl"), &QAction::triggered, this, &TFScripts::AScriptTemplExecute);
    connect(action("AContentHTMLEdit"), &QAction::triggered, this, &TFScripts::AContentHTMLEditExecute);
    connect(action("ADocViewer"), &QAction::triggered, this, &TFScripts::ADocViewerExecute);
    connect(ui->BContentSearch, &QPushButton::clicked, this, &TFScripts::BContentSearchClick);
    connect(ui->DBESearch, &QLineEdit::returnPressed, this, &TFScripts::BContentSearchClick);
    connect(ui->DBEReplace, &QLineEdit::returnPressed, this, &TFScripts::BContentSearchClick);
    connect(ui->DBESearch, &QLineEdit::textChanged, this, &TFScripts::searchTextChanged);
    connect(ui->DBCBCaseSansitive, &QCheckBox::toggled, this, &TFScripts::searchTextChanged);
    // textEdited fires for the user's typing but not for setText, so a replacement text put in by
    // the program leaves the box as it is. Ticking the box here also changes the button's caption
    // through the connection below.
    connect(ui->DBEReplace, &QLineEdit::textEdited, this, [this]() { ui->DBCBReplace->setChecked(true); });
    connect(ui->DBCBReplace, &QCheckBox::toggled, this, [this](bool on) {
        ui->BContentSearch->setText(LangText(LangMessages, on ? QStringLiteral("DoReplace") : QStringLiteral("DoSearch")));
    });
    ui->DBESearch->installEventFilter(this);

    // Both lists are drag sources only: a drag copies, so the entry stays in its list, and nothing
    // can be dropped onto them. What the editor inserts is worked out in dropText.
    for (QListWidget *list : {ui->CLBIncludes, ui->CLBTables}) {
        list->setDragEnabled(true);
        list->setDragDropMode(QAbstractItemView::DragOnly);
        list->setDefaultDropAction(Qt::CopyAction);
    }
    // itemChanged also fires when the program fills or ticks the list; without the m_fillingLists
    // test, merely showing a file would save its includes and mark it as changed. The tables are
    // loaded last, after the new includes have been saved.
    connect(ui->CLBIncludes, &QListWidget::itemChanged, this, [this]() {
        if (m_fillingLists)
            return;
        SaveIncludes();
        markChanged(true);
        LoadTables();
    });
    // The two table lists share one handler, since SaveTables covers both. The same flag keeps the
    // program's own filling from counting as a change.
    for (QListWidget *list : {ui->CLBTables, ui->CLBIncTables})
        connect(list, &QListWidget::itemChanged, this, [this]() {
            if (m_fillingLists)
                return;
            SaveTables();
            markChanged(true);
        });
    connect(ui->DBCBCacheOn, &QCheckBox::toggled, this, [this]() { applyModuleLooks(); });
    ui->DBEUnitInfo->installEventFilter(this);
    ui->DBEParamInfo->installEventFilter(this);
    // toggled reports only changes of the box, so the looks for its initial state have to be set
    // here once.
    applyModuleLooks();

    memo->setDropText([this](QObject *source, const QMimeData *) { return dropText(source); });
    // Each text change starts the single-shot timer again, so the tree is rebuilt once per pause
    // and not on every key: changes at 0, 400 and 900 ms give one rebuild at about 1900 ms. A text
    // put in by showText starts it too, which is how the tree follows a change of file.
    m_structureTimer.setSingleShot(true);
    m_structureTimer.setInterval(kStructureDelayMs);
    connect(&m_structureTimer, &QTimer::timeout, this, &TFScripts::rebuildStructure);
    connect(memo, &QsciScintilla::textChanged, &m_structureTimer, qOverload<>(&QTimer::start));
    // Remembers on the widget that the user has picked style sheets; ticks set by the program
    // while it fills the lists don't count as a pick.
    connect(ui->CBStyles, &QListWidget::itemChanged, this, [this]() {
        if (!m_fillingLists)
            ui->CBStyles->setProperty("chosen", true);
    });
    ui->GBAutoStyle->hide();
    ui->SPTree->setStretchFactor(0, 3);
    ui->SPTree->setStretchFactor(1, 1);
}

// Fills the three lists whose entries come from the language set, so it has to run after that set
// is loaded. The module, variable, help and template lists depend on the current data and are
// built each time they are asked for.
void TFScripts::FillCompletionLists()
{
    // The built-in lists are the language's: an empty text leaves its list empty.
    const auto fill = [this](CompletionPopup *popup, const char *list, const char *display) {
        // The two texts run in parallel, line by line: line n of the first is the item, line n of
        // the second is how it is shown. They need the same order.
        popup->setLists(ScriptCompletion::linesOf(LangText(LangMessages, QLatin1String(list))),
                        ScriptCompletion::linesOf(LangText(LangMessages, QLatin1String(display))));
    };
    fill(ACPKorvanTag, "ACPKorvanTagList", "ACPKorvanTagDisplay");
    fill(ACPKorvanParser, "ACPKorvanParserList", "ACPKorvanParserDisplay");
    fill(ACPKorvanSession, "ACPKorvanSessionList", "ACPKorvanSessionDisplay");
}

// Switches the services to the kind of the selected node: tags, modules and the parameter hint for
// an HTML page, parser, session and variables for PHP, help and code templates for whatever can be
// edited.
void TFScripts::enableCompletion(int kind)
{
    const bool html = kind == ScriptKinds::HtmlPage;
    const bool php = ScriptKinds::isPhp(kind);
    ACPKorvanTag->setEnabled(html);
    ACPKorvanUnit->setEnabled(html);
    m_paramHint = html;
    ACPKorvanParser->setEnabled(php);
    ACPKorvanSession->setEnabled(php);
    ACPPhpVars->setEnabled(php);
    const bool editable = ScriptKinds::isEditable(kind);
    ACPScriptDoc->setEnabled(editable);
    TemplatePopup->setEnabled(editable);
    action("AScriptTempl")->setEnabled(editable);
    // A hint still open belongs to a module call in an HTML page and would otherwise stay over the
    // text of another kind.
    if (!html)
        ui->SyntaxMemo->hideHint();
}

// PHP scripts share the modules' help, so both the help list and the help window must ask for
// their kind here and not through currentKind.
int TFScripts::helpKind() const
{
    const int kind = currentKind();
    return kind == ScriptKinds::PhpScript ? int(ScriptKinds::Module) : kind;
}

// Passes the line up to the caret to ScriptCompletion::scan, which names the list and what is
// already typed of the item. Lists that depend on data are refilled before the pop-up opens.
CompletionPopup *TFScripts::CompletionRequest()
{
    SyntaxEditor *memo = ui->SyntaxMemo;
    if (m_editorId == 0 || !memo->isEnabled())
        return nullptr;
    int line = 0;
    int index = 0;
    memo->getCursorPosition(&line, &index);
    QString before = memo->text(line).left(index);
    if (line > 0)
        before.prepend(QLatin1Char('\n'));
    const int kind = currentKind();
    const ScriptCompletion::Request request = ScriptCompletion::scan(before, kind);
    CompletionPopup *popup = nullptr;
    switch (request.list) {
    case ScriptCompletion::NoList:
        return nullptr;
    case ScriptCompletion::Tags:
        popup = ACPKorvanTag;
        break;
    // The modules come from the local table in tree order, so no server request is needed. The
    // rows are copied out and QSelect is closed before the list is built, because other methods,
    // such as saveFiles, use the same query object. If the select fails, the list is built from no
    // modules.
    case ScriptCompletion::Modules: {
        popup = ACPKorvanUnit;
        QList<ScriptCompletion::Module> modules;
        FbQuery &q = *DMMain->QSelect;
        q.setSql(QStringLiteral("SELECT NAME, PARAM_INFO, UNIT_INFO FROM SCRIPTS WHERE KIND = 2 AND TLEVEL = 3 "
                                "ORDER BY ABSINDEX"));
        if (q.exec())
            for (; !q.eof(); q.next())
                modules << ScriptCompletion::Module{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
        q.close();
        const ScriptCompletion::Lists lists =
            ScriptCompletion::moduleList(modules, LangText(LangMessages, QStringLiteral("KorvanUnit")));
        popup->setLists(lists.items, lists.display);
        break;
    }
    case ScriptCompletion::Parser:
        popup = ACPKorvanParser;
        break;
    case ScriptCompletion::Session:
        popup = ACPKorvanSession;
        break;
    // Read from the editor and not from the row, so variables typed since the last SyntaxMemoExit
    // are offered too.
    case ScriptCompletion::Variables: {
        popup = ACPPhpVars;
        const ScriptCompletion::Lists lists = ScriptCompletion::variableList(memo->text());
        popup->setLists(lists.items, lists.display);
        break;
    }
    case ScriptCompletion::Help: {
        popup = ACPScriptDoc;
        QList<ScriptCompletion::Keyword> keywords;
        FbQuery &q = *DMMain->QSelect;
        q.setSql(QStringLiteral("SELECT KEYWORD, NAME FROM SCRIPTS_DOC WHERE KIND = :KIND ORDER BY KEYWORD"));
        // Through helpKind, so a PHP script gets the keywords stored for modules.
        q.setParam(QStringLiteral("KIND"), helpKind());
        if (q.exec())
            for (; !q.eof(); q.next())
                keywords << ScriptCompletion::Keyword{q.value(0).toString(), q.value(1).toString()};
        q.close();
        const ScriptCompletion::Lists lists = ScriptCompletion::helpList(keywords);
        popup->setLists(lists.items, lists.display);
        break;
    }
    }
    // A list that was found but didn't open also gives nullptr, so a non-null result means that a
    // pop-up is showing.
    return popup->execute(request.typed) ? popup : nullptr;
}

// Runs after the item has gone into the text, with the caret behind it. Only two kinds of item
// need more work; for the others just the focus returns to the editor.
void TFScripts::completionChosen(CompletionPopup *popup, const QString &item)
{
    SyntaxEditor *memo = ui->SyntaxMemo;
    // Scintilla counts positions in bytes; SCI_POSITIONBEFORE steps over one whole character, so
    // the caret can't land inside a multi-byte one.
    const auto caretBack = [memo]() {
        memo->SendScintilla(QsciScintillaBase::SCI_GOTOPOS,
                            memo->SendScintilla(QsciScintillaBase::SCI_POSITIONBEFORE,
                                                memo->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)));
    };
    if (popup == ACPKorvanTag && item == QLatin1String("KORVAN}")) {
        // Between the colon and the closing brace, ready for the module list.
        caretBack();
        memo->insertAtCaret(QStringLiteral(":"));
    } else if (popup == ACPKorvanUnit && item.endsWith(QLatin1String("()"))) {
        // Puts the caret between the parentheses, ready for the parameters. The hint is looked up
        // by file name: "Menu()" loses its last two characters and is searched as "Menu.php". A
        // module without PARAM_INFO shows no hint.
        caretBack();
        if (m_paramHint) {
            const QString hint = DMMain->SingleValue(QStringLiteral("SELECT PARAM_INFO FROM SCRIPTS WHERE NAME = :NAME"),
                                                     {{QStringLiteral("NAME"), item.chopped(2) + QStringLiteral(".php")}});
            if (!hint.isEmpty())
                memo->showHint(hint);
        }
    }
    memo->setFocus();
}

// Offers the code templates of the current kind's lexer. They are read anew on each call, because
// the caption worked into their texts changes with the file.
void TFScripts::AScriptTemplExecute()
{
    if (!action("AScriptTempl")->isEnabled() || m_editorId == 0)
        return;
    // The tree's caption comes first; the row's NAME serves when the editor's row has no node.
    const QString caption = m_editorNode ? m_editorNode->text(0) : FDSScripts->asString(QStringLiteral("NAME"));
    QStringList texts;
    QStringList display;
    QStringList names;
    // The three lists are matched by index, so every template must add exactly one entry to each.
    for (const CodeTemplate &t : DMMain->SyntaxManager->templates(ScriptKinds::lexerName(currentKind()))) {
        texts << ScriptCompletion::templateText(t.text, caption);
        display << QStringLiteral("\\S2\\") + t.name + QStringLiteral("\\T\\\\S4\\") + t.description;
        names << t.name;
    }
    TemplatePopup->setLists(texts, display, names);
    int line = 0;
    int index = 0;
    ui->SyntaxMemo->getCursorPosition(&line, &index);
    const QString before = ui->SyntaxMemo->text(line).left(index);
    int typed = 0;
    // Counts the letters, digits and underscores right before the caret as the word already typed:
    // "x = fore" gives 4, and "$a_1" gives 3, since the dollar sign ends the count.
    while (typed < before.size() && (before[before.size() - 1 - typed].isLetterOrNumber() ||
                                     before[before.size() - 1 - typed] == QLatin1Char('_')))
        ++typed;
    ui->SyntaxMemo->setFocus();
    // When the list doesn't open for the typed word, it is tried again as if nothing had been
    // typed, so that an unrelated word before the caret doesn't keep the templates from showing.
    if (!TemplatePopup->execute(typed))
        TemplatePopup->execute(0);
}

// Kind and text are read when the timer fires, not when the change happened, so after a quick
// switch of files the tree shows the current one. Without a row the kind is -1, which leads to
// None and an empty tree.
void TFScripts::rebuildStructure()
{
    const int kind = m_editorId != 0 ? currentKind() : -1;
    const SyntaxStructureTree::Kind shown = ScriptKinds::isPhp(kind)           ? SyntaxStructureTree::Php
                                       : kind == ScriptKinds::HtmlPage ? SyntaxStructureTree::Html
                                                                        : SyntaxStructureTree::None;
    ui->SyntaxTreeView->rebuild(shown == SyntaxStructureTree::None ? QString() : ui->SyntaxMemo->text(), shown);
}

// Gives the text to insert for a drag from the structure tree, the includes or the tables. The
// source may be the widget or its viewport, so both are compared. Other sources, and lists with no
// entry to take, give an empty string.
QString TFScripts::dropText(QObject *source) const
{
    if (source == ui->SyntaxTreeView || source == ui->SyntaxTreeView->viewport())
        return ui->SyntaxTreeView->draggedCaption();
    // The first selected entry wins; the current one serves only when nothing is selected.
    const auto current = [](QListWidget *list) {
        const QList<QListWidgetItem *> selected = list->selectedItems();
        const QListWidgetItem *item = selected.isEmpty() ? list->currentItem() : selected.first();
        return item ? item->text() : QString();
    };
    if (source == ui->CLBIncludes || source == ui->CLBIncludes->viewport()) {
        const QString name = current(ui->CLBIncludes);
        return name.isEmpty() ? QString() : ScriptIncludes::includeCall(name);
    }
    if (source == ui->CLBTables || source == ui->CLBTables->viewport()) {
        const QString table = current(ui->CLBTables);
        return table.isEmpty() ? QString() : ScriptIncludes::tableReference(table);
    }
    return {};
}
