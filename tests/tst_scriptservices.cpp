// The scripts window's editor services in the running program against the stand-in server: completion
// from the keyboard, the module hint, code templates, find and replace, a PHP file's includes and tables,
// the page in the HTML editor, and the help window with help files imported from compiled fixtures.
#include "ScriptsProgram.h"
#include "ShopServer.h"

#include "app/TFMain.h"
#include "content/editor/TFEditorHTML.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbDataSet.h"
#include "platform/editor/CompletionPopup.h"
#include "platform/editor/SyntaxEditor.h"
#include "platform/os/IniFile.h"
#include "platform/ui/ModalLayer.h"
#include "scripts/TFScripts.h"
#include "scripts/doc/TFScriptsDoc.h"
#include "scripts/editor/TFDialogReplace.h"
#include "shell/MainServices.h"
#include "shell/ShopSettings.h"
#include "shell/TDMMain.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

#include <Qsci/qsciscintilla.h>

namespace {

// The macro is joined to "/help/" as adjacent string literals, so it must expand to a quoted
// literal and not to an expression. For "phpref.chm" the result is the fixtures folder followed by
// /help/phpref.chm.
QString fixture(const QString &name)
{
    return QStringLiteral(KSHOP_FIXTURES_DIR "/help/") + name;
}

// Flattens a list into one line, so that a single comparison covers order, texts, ticks and which
// items are greyed. A half-ticked, disabled about.php followed by a ticked index.php reads
// "about.php=~!|index.php=1"; an empty list gives an empty string.
QString checks(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem *item = list->item(i);
        const QString state = item->checkState() == Qt::Checked          ? QStringLiteral("1")
                              : item->checkState() == Qt::PartiallyChecked ? QStringLiteral("~")
                                                                           : QStringLiteral("0");
        out << item->text() + QLatin1Char('=') + state + (item->flags() & Qt::ItemIsEnabled ? "" : "!");
    }
    return out.join(QLatin1Char('|'));
}

// Gives null when no item has exactly this text. The callers use the result at once, so the text
// they pass must be in the list at that moment.
QListWidgetItem *itemOf(QListWidget *list, const QString &text)
{
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

// Qt Test runs initTestCase() once, then each test slot between its own init() and cleanup(). The
// tests share one running program, so whatever a test leaves behind in the database, the folders
// or the queued answers has to be undone by those two.
class TestScriptServices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void ctrlSpaceOpensTheListTheTextAsksFor();
    void tagAndModuleCompleteIntoACall();
    void codeTemplateTakesTheNodesName();
    void replaceAnsweredYesThreeTimes();
    void searchWithoutReplaceEndsWithItsMessage();
    void replaceQuestionKeys();
    void includesAndTables();
    void pageInTheHtmlEditor();
    void helpImportSearchAndClear();
    void helpRefusesAnEscapingFile();
    void f1SearchesTheWordAtTheCaret();

private:
    bool show(const QString &path);
    void setEditorText(const QString &text);
    // Ctrl+Space with the caret at the end of the text; the pop-up that opened, or none.
    CompletionPopup *ctrlSpace();
    QString row(const QString &field, const QString &path) const;
    TFScriptsDoc *helpWindow();
    QStringList helpRows(int kind) const;

    // Started once for the whole run and reset before each test.
    ScriptsProgram m_program;
};

// When this check fails, Qt Test runs none of the test slots, so they need not ask whether the
// program is up.
void TestScriptServices::initTestCase()
{
    QVERIFY(m_program.start());
}

// The order matters: the program is reset first, then the help is emptied and the extra script
// written, and only then does the window open over that state. A failed check here skips the test
// that would have followed.
void TestScriptServices::init()
{
    QVERIFY(m_program.reset());
    // The help tests count rows exactly, such as 8 after the first import, so they must start from
    // an empty table.
    QVERIFY(m_program.localExec(QStringLiteral("DELETE FROM SCRIPTS_DOC")));
    // The pages on disk go together with their rows. The test of the refused import takes any file
    // found under doc as its own result.
    QDir(m_program.shopFolder() + QStringLiteral("doc")).removeRecursively();
    // A fourth PHP script for the includes.
    m_program.writeSiteFile(QStringLiteral("/goods.php"), "<?php\n// Goods.\n$rows = SqlQuery(__LINE__, 'x');\n");
    QVERIFY(m_program.openWindow());
}

// Runs after a failed test too, so it can rely on nothing the test was going to do. The help
// window may not have been created yet. Answers still queued would be taken by the next test's
// dialogs, and the recorded names would add to the lists it compares.
void TestScriptServices::cleanup()
{
    if (FScriptsDoc)
        FScriptsDoc->hide();
    m_program.closeWindow();
    ModalLayer::clearAnswers();
    ModalLayer::clearShown();
}

// True only if the node was selected and the editor is enabled for it. Tests that go to a folder
// or a picture call m_program.select() directly, because they need no editor there.
bool TestScriptServices::show(const QString &path)
{
    if (!m_program.select(path))
        return false;
    return FScripts->memo()->isEnabled();
}

// Replaces the text as an edit of the full selection and leaves the caret behind the last
// character. A test that wants to search from the beginning must therefore send SCI_DOCUMENTSTART
// afterwards.
void TestScriptServices::setEditorText(const QString &text)
{
    SyntaxEditor *memo = FScripts->memo();
    memo->selectAll();
    memo->replaceSelectedText(text);
    memo->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
}

CompletionPopup *TestScriptServices::ctrlSpace()
{
    SyntaxEditor *memo = FScripts->memo();
    memo->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    ScriptsProgram::pressKey(memo, Qt::Key_Space, Qt::ControlModifier);
    // The first one showing in this order is returned. A pop-up left open by an earlier call could
    // be taken for the new one, so a test that calls this repeatedly closes each pop-up before the
    // next call.
    for (CompletionPopup *p : {FScripts->ACPKorvanTag, FScripts->ACPKorvanUnit, FScripts->ACPKorvanParser,
                               FScripts->ACPKorvanSession, FScripts->ACPPhpVars, FScripts->ACPScriptDoc,
                               FScripts->TemplatePopup})
        if (p->isShowing())
            return p;
    return nullptr;
}

// Reads one column of a script's row as text, so flags compare with "0" and "1". Both arguments go
// into the statement as they stand: the field must be a column name and the path must hold no
// apostrophe.
QString TestScriptServices::row(const QString &field, const QString &path) const
{
    return m_program.localValue(QStringLiteral("SELECT %1 FROM SCRIPTS WHERE PATH = '%2'").arg(field, path));
}

// The viewer action is a toggle: triggering it while it is checked would hide the window, so it is
// triggered only when unchecked.
TFScriptsDoc *TestScriptServices::helpWindow()
{
    QAction *viewer = m_program.windowAction("ADocViewer");
    if (!viewer->isChecked())
        viewer->trigger();
    return FScriptsDoc;
}

// Each row comes back as one string with its columns joined by a bar, for example
// "echo|phpref.chm|phpref.chm/html/echo.htm". The order by keyword makes the whole list
// comparable.
QStringList TestScriptServices::helpRows(int kind) const
{
    return m_program.local(QStringLiteral("SELECT KEYWORD, NAME, FILE_PATH FROM SCRIPTS_DOC WHERE KIND = %1 "
                                          "ORDER BY KEYWORD")
                               .arg(kind));
}

void TestScriptServices::ctrlSpaceOpensTheListTheTextAsksFor()
{
    // A help keyword of the style sheets only: the help list of a style sheet is of its own kind.
    QVERIFY(m_program.localExec(QStringLiteral("INSERT INTO SCRIPTS_DOC (ID, KIND, NAME, KEYWORD, FILE_PATH) VALUES "
                                               "(GEN_ID(GEN_SCRIPTS_DOC_ID, 1), 4, 'css.chm', 'color', 'css.chm/c.htm')")));
    // Both inserted keywords begin with the "co" that the cases type. A list that mixed the two
    // kinds would show "color" and "count" together and fail the exact comparison.
    QVERIFY(m_program.localExec(QStringLiteral("INSERT INTO SCRIPTS_DOC (ID, KIND, NAME, KEYWORD, FILE_PATH) VALUES "
                                               "(GEN_ID(GEN_SCRIPTS_DOC_ID, 1), 2, 'php.chm', 'count', 'php.chm/c.htm')")));
    // The expected calls are built from the database: chopped(4) takes ".php" off, so "news.php"
    // becomes "news()". The order by ABSINDEX is the order the pop-up is expected to keep.
    const QStringList modules = [&] {
        QStringList names;
        for (const QString &name :
             m_program.local(QStringLiteral("SELECT NAME FROM SCRIPTS WHERE KIND = 2 AND TLEVEL = 3 ORDER BY ABSINDEX")))
            names << name.chopped(4) + QStringLiteral("()");
        return names;
    }();
    // Pins the names and their order, since the check of the narrowed list below relies on
    // "topics()" standing at index 2.
    QCOMPARE(modules, (QStringList{"basket()", "news()", "topics()"}));

    struct Case
    {
        const char *path;
        const char *text;
        const char *popup; // empty: none opens
        QStringList items;  // exactly these, when given
        // One item the list must hold, for cases where the full list is not compared. Left empty,
        // the check is skipped and the case proves only which pop-up opens.
        const char *contains = "";
    };
    const QList<Case> cases{
        {"/templates/default/catalog/catalog.htm", "<p>{", "ACPKorvanTag", {}, "KORVAN}"},
        {"/templates/default/catalog/catalog.htm", "<p>{KORVAN:", "ACPKorvanUnit", modules},
        {"/templates/default/catalog/catalog.htm", "<p>{KORVAN:to", "ACPKorvanUnit", modules},
        {"/templates/default/catalog/catalog.htm", "<p>{SOME:co", "", {}},     // no keyword of kind 3
        {"/templates/default/catalog/catalog.htm", "word", "", {}},            // to the start of the text
        {"/modules/news.php", "<?php $row['id']; $gParser; $", "ACPPhpVars", {}, "gParser->"},
        {"/modules/news.php", "<?php $gParser->", "ACPKorvanParser", {}, "FetchPage();"},
        {"/modules/news.php", "<?php $gSession->", "ACPKorvanSession", {}, ""},
        {"/catalog.php", "<?php co", "ACPScriptDoc", {"count"}},                // a PHP script searches kind 2
        {"/templates/blue/style.css", "body { co", "ACPScriptDoc", {"color"}},
    };
    // The label names the file and the typed text, because one loop runs all the cases and a
    // failure of show() would not otherwise tell which one it was.
    for (const Case &c : cases) {
        const QString label = QStringLiteral("%1 \"%2\"").arg(QLatin1String(c.path), QLatin1String(c.text));
        QVERIFY2(show(QLatin1String(c.path)), qPrintable(label));
        setEditorText(QLatin1String(c.text));
        CompletionPopup *popup = ctrlSpace();
        // Without a pop-up the name is a null string, which compares equal to the empty text of
        // the cases that expect none.
        QCOMPARE(popup ? popup->objectName() : QString(), QLatin1String(c.popup));
        if (!popup)
            continue;
        // items() stays complete whatever was typed. For "{KORVAN:to" it still equals all three
        // modules, and only shownRows() shrinks, to the single index 2 of "topics()".
        if (!c.items.isEmpty())
            QCOMPARE(popup->items(), c.items);
        if (*c.contains)
            QVERIFY2(popup->items().contains(QLatin1String(c.contains)), qPrintable(popup->items().join(", ")));
        // The variables of the text, the index kept.
        if (popup == FScripts->ACPPhpVars)
            QVERIFY(popup->items().contains(QStringLiteral("row['id']")));
        // What was typed narrows the list.
        if (QByteArray(c.text).endsWith(":to"))
            QCOMPARE(popup->shownRows(), (QList<int>{2}));
        // ctrlSpace() returns the first pop-up it finds showing, so this one must be gone before
        // the next case.
        popup->close();
    }
    // The session list is the language's text; the tag list too.
    QVERIFY(!FScripts->ACPKorvanSession->items().isEmpty());
    // Items and display lines run in parallel: the same index means the same entry. The template
    // test depends on this when it finds an entry by its display line and then chooses it.
    QCOMPARE(FScripts->ACPKorvanTag->items().size(), FScripts->ACPKorvanTag->displayLines().size());
}

void TestScriptServices::tagAndModuleCompleteIntoACall()
{
    QVERIFY(show(QStringLiteral("/templates/default/catalog/catalog.htm")));
    setEditorText(QStringLiteral("<p>{KOR"));
    CompletionPopup *tags = ctrlSpace();
    QVERIFY(tags == FScripts->ACPKorvanTag);
    const int korvan = int(tags->items().indexOf(QStringLiteral("KORVAN}")));
    QVERIFY(korvan >= 0);
    // choose() takes a position among the rows shown, not an index into items(). With "KOR" typed
    // the two may differ, so the item's index is first looked up in shownRows().
    QVERIFY(tags->choose(int(tags->shownRows().indexOf(korvan))));
    SyntaxEditor *memo = FScripts->memo();
    // The typed "KOR" is replaced and not doubled, and the item "KORVAN}" arrives with a colon
    // before its brace.
    QCOMPARE(memo->text(), QStringLiteral("<p>{KORVAN:}"));
    // The caret stands between the colon and the brace, where the module list opens.
    int line = 0;
    int index = 0;
    memo->getCursorPosition(&line, &index);
    // "<p>" is 3 characters, the brace 1, "KORVAN" 6 and the colon 1, which makes 11.
    QCOMPARE(index, 11);
    // The key is pressed directly here. ctrlSpace() would first move the caret to the end of the
    // text, behind the closing brace.
    ScriptsProgram::pressKey(memo, Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(FScripts->ACPKorvanUnit->isShowing());
    // Nothing is typed after the colon yet, so all rows show and an index into items() is also the
    // position that choose() wants.
    QVERIFY(FScripts->ACPKorvanUnit->choose(int(FScripts->ACPKorvanUnit->items().indexOf(QStringLiteral("news()")))));
    QCOMPARE(memo->text(), QStringLiteral("<p>{KORVAN:news()}"));
    memo->getCursorPosition(&line, &index);
    // From 11, "news" adds 4 and the opening parenthesis 1: the caret waits between the
    // parentheses for the arguments.
    QCOMPARE(index, 16);
    // The module's parameters show as its hint.
    QVERIFY(memo->hintShown());
    QCOMPARE(memo->hintText(), row(QStringLiteral("PARAM_INFO"), QStringLiteral("/modules/news.php")));
    // Without this the comparison above would also hold if both the hint and the stored parameters
    // were empty.
    QVERIFY(!memo->hintText().isEmpty());
    // The module's display line names it with its description.
    QVERIFY(FScripts->ACPKorvanUnit->displayLines().value(1).endsWith(
        row(QStringLiteral("UNIT_INFO"), QStringLiteral("/modules/news.php"))));

    // A module without parameters: no hint.
    memo->hideHint();
    // The brace is left open on purpose: the completion adds the parentheses but no closing brace.
    // The earlier hint was hidden first, so the check below speaks of this completion alone.
    setEditorText(QStringLiteral("{KORVAN:ba"));
    QVERIFY(ctrlSpace() == FScripts->ACPKorvanUnit);
    QVERIFY(FScripts->ACPKorvanUnit->choose(0));
    QCOMPARE(memo->text(), QStringLiteral("{KORVAN:basket()"));
    QVERIFY(!memo->hintShown());
    // No module completion outside HTML pages.
    QVERIFY(show(QStringLiteral("/modules/news.php")));
    // The pop-ups are switched on and off with the kind of the selected file, so a key press in a
    // PHP file cannot open the module list.
    QVERIFY(!FScripts->ACPKorvanUnit->isEnabled());
    QVERIFY(FScripts->ACPPhpVars->isEnabled());
}

void TestScriptServices::codeTemplateTakesTheNodesName()
{
    QVERIFY(show(QStringLiteral("/modules/news.php")));
    // Starting from an empty text, whatever is checked below can only have come from the template.
    setEditorText(QString());
    FScripts->AScriptTemplExecute();
    CompletionPopup *popup = FScripts->TemplatePopup;
    QVERIFY(popup->isShowing());
    QVERIFY(popup->items().size() >= 3);
    // The template named "module" of the PHP lexer, its placeholders filled from "news.php".
    int module = -1;
    for (int i = 0; i < popup->displayLines().size(); ++i)
        if (popup->displayLines()[i].startsWith(QStringLiteral("\\S2\\module\\T\\")))
            module = i;
    QVERIFY(module >= 0);
    // The index was found in the display lines, so it is translated into a position among the
    // shown rows before it is chosen.
    QVERIFY(popup->choose(int(popup->shownRows().indexOf(module))));
    const QString text = FScripts->memo()->text();
    QVERIFY2(text.contains(QStringLiteral("function news()")), qPrintable(text));
    QVERIFY(!text.contains(QLatin1Char('!')));
    // Inserting a template counts as an edit, although no key was pressed in the editor.
    QCOMPARE(row(QStringLiteral("WAS_CHANGE"), QStringLiteral("/modules/news.php")), QStringLiteral("1"));
    // A picture folder has no templates.
    QVERIFY(m_program.select(QStringLiteral("/images")));
    QVERIFY(!m_program.windowAction("AScriptTempl")->isEnabled());
}

void TestScriptServices::replaceAnsweredYesThreeTimes()
{
    const QString path = QStringLiteral("/modules/news.php");
    QVERIFY(show(path));
    const QString before = FScripts->memo()->text();
    // "query" three times without regard to case: "$query", "SqlQuery", "$query".
    QCOMPARE(before.count(QStringLiteral("query"), Qt::CaseInsensitive), 3);
    // The row must start unmarked, or the "1" expected after the replacement would prove nothing.
    QCOMPARE(row(QStringLiteral("WAS_CHANGE"), path), QStringLiteral("0"));
    QAction *search = m_program.windowAction("AContentSearch");
    search->trigger();
    auto *panel = FScripts->findChild<QWidget *>(QStringLiteral("PSearch"));
    QVERIFY(panel->isVisible());
    auto *find = FScripts->findChild<QLineEdit *>(QStringLiteral("DBESearch"));
    auto *replace = FScripts->findChild<QLineEdit *>(QStringLiteral("DBEReplace"));
    auto *replaceBox = FScripts->findChild<QCheckBox *>(QStringLiteral("DBCBReplace"));
    auto *button = FScripts->findChild<QPushButton *>(QStringLiteral("BContentSearch"));
    const QString searchCaption = button->text();
    // The search runs forward from the caret, so it has to stand at the start for all three
    // matches to be met.
    FScripts->memo()->SendScintilla(QsciScintillaBase::SCI_DOCUMENTSTART);
    find->setText(QStringLiteral("query"));
    // The replacement is typed with key events and not set by setText(), because the tick of the
    // box is expected to follow from typing.
    QTest::keyClicks(replace, QStringLiteral("rows"));
    // Typing the replacement ticks the box, which names the button.
    QVERIFY(replaceBox->isChecked());
    QVERIFY(button->text() != searchCaption);

    // Created only now, so that posts made while the panel was being filled in are not counted.
    QSignalSpy posts(FScripts->FDSScripts, &FbDataSet::afterPost);
    QStringList asked;
    // All answers are queued before the click: the dialogs are modal, and click() returns only
    // when the whole run is over. One answer is needed for each of the three matches, and one more
    // for the closing message.
    for (int i = 0; i < 3; ++i)
        ModalLayer::pushDialogAnswer([&](QDialog *dialog) {
            // The selection is read while the question is open. It shows the match in the text's
            // own letters, so the second entry is "Query" although "query" was searched for.
            asked << dialog->objectName() + QLatin1Char(':') + FScripts->memo()->selectedText();
            return int(ModalLayer::IdYes);
        });
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    button->click();
    QCOMPARE(asked, (QStringList{"FDialogReplace:query", "FDialogReplace:Query", "FDialogReplace:query"}));
    QString expected = before;
    // The replacement goes in as typed, whatever the case of the match: "SqlQuery" becomes
    // "Sqlrows".
    expected.replace(QStringLiteral("query"), QStringLiteral("rows"), Qt::CaseInsensitive);
    QCOMPARE(FScripts->memo()->text(), expected);
    QCOMPARE(row(QStringLiteral("WAS_CHANGE"), path), QStringLiteral("1"));
    // Marked once: one post of the row for three replacements.
    QCOMPARE(posts.count(), 1);
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("SearchFinal")});
    QVERIFY(FScripts->memo()->selectedText().isEmpty());

    // Case kept, No, then Cancel: nothing replaced, no final message.
    setEditorText(QStringLiteral("a Rows rows b rows"));
    FScripts->memo()->SendScintilla(QsciScintillaBase::SCI_DOCUMENTSTART);
    find->setText(QStringLiteral("rows"));
    FScripts->findChild<QCheckBox *>(QStringLiteral("DBCBCaseSansitive"))->setChecked(true);
    // Drops the final message of the first run, so that the empty list expected below speaks of
    // the cancelled run only.
    ModalLayer::clearShown();
    ModalLayer::pushDialogAnswer([](QDialog *) { return int(ModalLayer::IdNo); });
    ModalLayer::pushDialogAnswer([&](QDialog *) {
        asked << FScripts->memo()->selectedText() +
                     QString::number(FScripts->memo()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
        return int(ModalLayer::IdCancel);
    });
    button->click();
    // In "a Rows rows b rows" the words begin at 2, 7 and 14. With case kept, "Rows" at 2 is
    // passed over, No is the answer at 7 and Cancel at 14, so the last recorded entry is "rows14".
    QCOMPARE(asked.last(), QStringLiteral("rows14"));
    QCOMPARE(FScripts->memo()->text(), QStringLiteral("a Rows rows b rows"));
    QVERIFY(ModalLayer::shownKeys().isEmpty());

    // Escape in the editor closes the panel.
    ScriptsProgram::pressKey(FScripts->memo(), Qt::Key_Escape);
    QVERIFY(!panel->isVisible());
    // The action is unchecked along with the panel, so the next trigger opens the panel again.
    QVERIFY(!search->isChecked());
}

void TestScriptServices::searchWithoutReplaceEndsWithItsMessage()
{
    QVERIFY(show(QStringLiteral("/modules/news.php")));
    FScripts->memo()->SendScintilla(QsciScintillaBase::SCI_DOCUMENTSTART);
    // The selected text becomes the search text when the panel opens.
    FScripts->memo()->findFirst(QStringLiteral("SqlQuery"), false, true, false, false);
    m_program.windowAction("AContentSearch")->trigger();
    auto *find = FScripts->findChild<QLineEdit *>(QStringLiteral("DBESearch"));
    QCOMPARE(find->text(), QStringLiteral("SqlQuery"));
    find->setText(QStringLiteral("$count"));
    FScripts->memo()->SendScintilla(QsciScintillaBase::SCI_DOCUMENTSTART);
    auto *button = FScripts->findChild<QPushButton *>(QStringLiteral("BContentSearch"));
    QStringList found;
    for (int i = 0; i < 2; ++i) {
        button->click();
        found << QString::number(FScripts->memo()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
        QCOMPARE(FScripts->memo()->selectedText(), QStringLiteral("$count"));
    }
    // Two different positions show that the second click went on from the first match and did not
    // find it again.
    QVERIFY(found[0] != found[1]);
    // The third click finds nothing more and opens a modal box, so its answer must already be
    // waiting.
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    button->click();
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("SearchFinal")});
    // Searching alone must leave the file unmarked.
    QCOMPARE(row(QStringLiteral("WAS_CHANGE"), QStringLiteral("/modules/news.php")), QStringLiteral("0"));
    // The search starts over after its end, from the caret.
    FScripts->memo()->SendScintilla(QsciScintillaBase::SCI_DOCUMENTSTART);
    button->click();
    QCOMPARE(FScripts->memo()->selectedText(), QStringLiteral("$count"));
}

void TestScriptServices::replaceQuestionKeys()
{
    // Yes has the focus: Enter answers Yes, Escape Cancel; the texts are the language's.
    const QList<std::pair<int, int>> keys{{Qt::Key_Return, ModalLayer::IdYes}, {Qt::Key_Escape, ModalLayer::IdCancel}};
    for (const auto &[key, answer] : keys) {
        // A new dialog for each key, so that the result of the Enter pass cannot stand in for that
        // of Escape. It is opened with show(), which returns at once and lets the test press the
        // key itself.
        TFDialogReplace dialog(FScripts);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.focusWidget(), dialog.findChild<QWidget *>(QStringLiteral("BYes")));
        QTest::keyClick(dialog.focusWidget(), Qt::Key(key));
        // The result is the button's ModalLayer value, the same values that the replace run is
        // answered with above.
        QCOMPARE(dialog.result(), answer);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("LReplace"))->text(), QStringLiteral("Заменить это совпадение?"));
    }
}

void TestScriptServices::includesAndTables()
{
    // index.php (A) includes about.php (B) with 1 and goods.php (C) with 0.
    QVERIFY(m_program.localExec(QStringLiteral(
        "UPDATE SCRIPTS SET INCLUDES = 'about.php=1|goods.php=0', TABLE_INFO = '_a_one=1|_a_two=0' WHERE PATH = '/index.php'")));
    QVERIFY(m_program.localExec(
        QStringLiteral("UPDATE SCRIPTS SET TABLE_INFO = '_b_one=1|_a_one=0' WHERE PATH = '/about.php'")));
    QVERIFY(m_program.localExec(QStringLiteral("UPDATE SCRIPTS SET TABLE_INFO = '_c_one=1' WHERE PATH = '/goods.php'")));
    const QString path = QStringLiteral("/catalog.php");
    QVERIFY(show(path));
    QListWidget *includes = FScripts->includesList();
    QListWidget *tables = FScripts->tablesList();
    QListWidget *incTables = FScripts->includedTablesList();
    QCOMPARE(checks(includes), QStringLiteral("about.php=0|catalog.php=0|goods.php=0|index.php=0"));
    QCOMPARE(checks(tables), QStringLiteral("_store=1|_topic_store=1"));
    QCOMPARE(checks(incTables), QString());

    // Setting the state of an item emits the list's change signal just as a user's tick would, so
    // no mouse is needed.
    itemOf(includes, QStringLiteral("index.php"))->setCheckState(Qt::Checked);
    // B is included through A: greyed; C (0 in A) is not.
    QCOMPARE(checks(includes), QStringLiteral("about.php=~!|catalog.php=0|goods.php=0|index.php=1"));
    // The tables of A and B are merged. "_a_one" is 1 in A and 0 in B, and the tick wins; "_a_two"
    // is 0 in A and stays unticked. C is not included, so its "_c_one" is absent. All are greyed
    // because they belong to other files.
    QCOMPARE(checks(incTables), QStringLiteral("_a_one=1!|_a_two=0!|_b_one=1!"));
    // Only the file's own ticks are stored: about.php shows half-ticked in the list but is written
    // as 0, since it comes through index.php.
    QCOMPARE(row(QStringLiteral("INCLUDES"), path), QStringLiteral("about.php=0|catalog.php=0|goods.php=0|index.php=1"));
    QCOMPARE(row(QStringLiteral("WAS_CHANGE"), path), QStringLiteral("1"));
    QVERIFY(FScripts->tree()->currentItem()->font(0).bold());

    // Unticked, A takes B with it.
    itemOf(includes, QStringLiteral("index.php"))->setCheckState(Qt::Unchecked);
    QCOMPARE(checks(includes), QStringLiteral("about.php=0|catalog.php=0|goods.php=0|index.php=0"));
    QCOMPARE(checks(incTables), QString());
    // Ticked again, because the later checks of the list and of the saved row expect index.php as
    // included.
    itemOf(includes, QStringLiteral("index.php"))->setCheckState(Qt::Checked);

    // A table unticked is kept as 0; one gone from the text leaves the list and the next TABLE_INFO.
    itemOf(tables, QStringLiteral("_store"))->setCheckState(Qt::Unchecked);
    QCOMPARE(row(QStringLiteral("TABLE_INFO"), path), QStringLiteral("_store=0|_topic_store=1"));
    QString text = FScripts->memo()->text();
    text.replace(QStringLiteral("{DBNICK}_topic_store"), QStringLiteral("{DBNICK}_news"));
    setEditorText(text);
    QVERIFY(show(QStringLiteral("/about.php")));
    // Read once another file is shown, when the edit has reached the row. "_store" keeps its 0,
    // "_topic_store" is gone with its text, and the new "_news" starts ticked.
    QCOMPARE(row(QStringLiteral("TABLE_INFO"), path), QStringLiteral("_store=0|_news=1"));
    QVERIFY(show(path));
    QCOMPARE(checks(tables), QStringLiteral("_store=0|_news=1"));
    // The half tick of about.php is worked out again from the includes of index.php, as the stored
    // value for it is 0.
    QCOMPARE(checks(includes), QStringLiteral("about.php=~!|catalog.php=0|goods.php=0|index.php=1"));

    // The tables are the cache's: without the cache they cannot be ticked.
    auto *cache = FScripts->findChild<QCheckBox *>(QStringLiteral("DBCBCacheOn"));
    QVERIFY(cache->isChecked() && tables->isEnabled());
    cache->click();
    QVERIFY(!tables->isEnabled());
    QVERIFY(!FScripts->findChild<QWidget *>(QStringLiteral("DBNECacheTimeout"))->isEnabled());
    // The second click turns the cache back on before the file is saved.
    cache->click();
    QVERIFY(tables->isEnabled());

    // Both lists travel with the save.
    QVERIFY(FScripts->AContentSaveExecute());
    QCOMPARE(ModalLayer::shownKeys(), QStringList());
    QCOMPARE(row(QStringLiteral("WAS_CHANGE"), path), QStringLiteral("0"));
    // The two columns come back joined by a bar, the same sign that separates the pairs inside
    // them. The expected line is therefore the table list followed directly by the includes.
    QCOMPARE(m_program.server().query(QStringLiteral("SELECT table_info, includes FROM script_attributes "
                                                     "WHERE path = '/catalog.php'")),
             QStringList{QStringLiteral("_store=0|_news=1|about.php=0|catalog.php=0|goods.php=0|index.php=1")});
}

void TestScriptServices::pageInTheHtmlEditor()
{
    const QString path = QStringLiteral("/templates/default/index/index.htm");
    QVERIFY(show(path));
    QVERIFY(m_program.windowAction("AContentHTMLEdit")->isEnabled());
    QString shop = m_program.server().baseUrl();
    // The expected addresses below are built by adding paths that begin with a slash, so a slash
    // at the end of the base would be doubled.
    while (shop.endsWith(QLatin1Char('/')))
        shop.chop(1);
    QString base;
    QStringList pictures;
    QStringList sheets;
    bool bodyOnly = false;
    // The answer runs while the dialog is open, inside the trigger() call below. It copies the
    // fields at that moment, and the checks on them follow once the trigger has returned.
    ModalLayer::pushDialogAnswer([&](QDialog *) {
        base = FEditorHTML->BasePath;
        pictures = FEditorHTML->ImageURLs;
        sheets = FEditorHTML->StyleSheetURLs;
        bodyOnly = FEditorHTML->BodyOnly;
        return int(QDialog::Rejected);
    });
    m_program.windowAction("AContentHTMLEdit")->trigger();
    QCOMPARE(ModalLayer::shownDialogs(), QStringList{QStringLiteral("FEditorHTML")});
    // The base is the template's folder, not the page's own folder index beneath it.
    QCOMPARE(base, shop + QStringLiteral("/templates/default"));
    // The template's own pictures only, and the style sheets of the page's template.
    QCOMPARE(pictures, QStringList{shop + QStringLiteral("/templates/default/images/logo.png")});
    QCOMPARE(sheets, (QStringList{shop + QStringLiteral("/templates/default/print.css"),
                                  shop + QStringLiteral("/templates/default/style.css")}));
    QVERIFY(bodyOnly);
    // Nothing saved: the file stays unchanged.
    QCOMPARE(row(QStringLiteral("WAS_CHANGE"), path), QStringLiteral("0"));

    // A sheet picked by the user goes instead; a changed text comes back into the editor and marks the file.
    auto *styles = FScripts->findChild<QListWidget *>(QStringLiteral("CBStyles"));
    // Exactly one sheet stays ticked. The item texts are relative to /templates, so
    // "blue/style.css" is expected as the address ending in /templates/blue/style.css.
    for (int i = 0; i < styles->count(); ++i)
        styles->item(i)->setCheckState(styles->item(i)->text() == QLatin1String("blue/style.css") ? Qt::Checked
                                                                                                  : Qt::Unchecked);
    const QString edited = QStringLiteral("<p>Edited in the HTML editor</p>\n");
    ModalLayer::pushDialogAnswer([&](QDialog *) {
        sheets = FEditorHTML->StyleSheetURLs;
        // Setting the field stands for the user's edit; accepting the dialog then carries the text
        // back to the script editor.
        FEditorHTML->HTMLText = edited;
        return int(QDialog::Accepted);
    });
    QCOMPARE(m_program.windowAction("AContentHTMLEdit")->shortcut(), QKeySequence(QStringLiteral("Ctrl+H")));
    m_program.windowAction("AContentHTMLEdit")->trigger();
    QCOMPARE(sheets, QStringList{shop + QStringLiteral("/templates/blue/style.css")});
    QCOMPARE(FScripts->memo()->text(), edited);
    QCOMPARE(row(QStringLiteral("WAS_CHANGE"), path), QStringLiteral("1"));
    // Only HTML pages go to the HTML editor.
    QVERIFY(show(QStringLiteral("/modules/news.php")));
    QVERIFY(!m_program.windowAction("AContentHTMLEdit")->isEnabled());
}

void TestScriptServices::helpImportSearchAndClear()
{
    QVERIFY(show(QStringLiteral("/modules/news.php")));
    TFScriptsDoc *doc = helpWindow();
    QVERIFY(doc && doc->isVisible());
    QCOMPARE(doc->kind(), 2);
    QSignalSpy imported(doc, &TFScriptsDoc::imported);
    QVERIFY(doc->AChmLoaderExecute(fixture(QStringLiteral("phpref.chm"))));
    QCOMPARE(imported.count(), 1);
    // In the order of the database's bytes.
    QCOMPARE(helpRows(2), (QStringList{
                              "#twice|phpref.chm|phpref.chm/html/twice.htm",
                              "Array Functions|phpref.chm|phpref.chm/html/Array Functions.htm",
                              "StrToUpper|phpref.chm|phpref.chm/html/strlen.htm",
                              "_GET|phpref.chm|phpref.chm/html/get.htm",
                              "at|phpref.chm|phpref.chm/html/at.htm",
                              "define|phpref.chm|phpref.chm/html/define.htm",
                              "echo|phpref.chm|phpref.chm/html/echo.htm",
                              "strlen|phpref.chm|phpref.chm/html/strlen.htm",
                          }));
    // Pages lie under doc/<kind>/, and FILE_PATH is relative to that folder. Joining the two gives
    // the page on disk.
    const QString folder = m_program.shopFolder() + QStringLiteral("doc/2/");
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("phpref.chm/html/define.htm")));

    // The later file's row of a keyword is kept.
    QVERIFY(doc->AChmLoaderExecute(fixture(QStringLiteral("phpmore.chm"))));
    QCOMPARE(m_program.local(QStringLiteral("SELECT NAME, FILE_PATH FROM SCRIPTS_DOC WHERE KEYWORD = 'echo'")),
             QStringList{QStringLiteral("phpmore.chm|phpmore.chm/more/echo.htm")});
    // Eight rows from the first file, with "echo" taken over and one keyword added: 9, not 10.
    QCOMPARE(helpRows(2).size(), 9);
    // Imported again, the first file wins its keyword back and nothing doubles.
    QVERIFY(doc->AChmLoaderExecute(fixture(QStringLiteral("phpref.chm"))));
    QCOMPARE(helpRows(2).size(), 9);
    QCOMPARE(m_program.localValue(QStringLiteral("SELECT NAME FROM SCRIPTS_DOC WHERE KEYWORD = 'echo'")),
             QStringLiteral("phpref.chm"));

    // The search is by the beginning, in any letters; the page of the one found shows.
    QSignalSpy shown(doc, &TFScriptsDoc::pageShown);
    doc->setSearchText(QStringLiteral("STRL"));
    // "STRL" fits "strlen" but not "StrToUpper", which differs at the fourth letter. The shorter
    // "s" below finds both.
    QCOMPARE(doc->FDSSearch->recordCount(), 1);
    QCOMPARE(shown.last().first().toString(),
             QUrl::fromLocalFile(folder + QStringLiteral("phpref.chm/html/strlen.htm")).toString());
    auto *list = doc->findChild<QWidget *>(QStringLiteral("DBSearch"));
    // With a single hit its page is shown and the list of results stays hidden; it appears when
    // there is a choice to make.
    QVERIFY(!list->isVisible());
    doc->setSearchText(QStringLiteral("s"));
    QCOMPARE(doc->FDSSearch->recordCount(), 2);
    QVERIFY(list->isVisible());
    doc->setSearchText(QString());
    QCOMPARE(doc->FDSSearch->recordCount(), 9);
    doc->setSearchText(QStringLiteral("nothing"));
    QCOMPARE(doc->FDSSearch->recordCount(), 0);
    // With nothing found the browser is emptied, so the page of an earlier search does not stay in
    // view.
    QCOMPARE(shown.last().first().toString(), QStringLiteral("about:blank"));

    // The kind follows the tree: a PHP script searches the PHP help, a style sheet its own.
    QVERIFY(show(QStringLiteral("/catalog.php")));
    QCOMPARE(doc->kind(), 2);
    doc->setSearchText(QStringLiteral("echo"));
    QCOMPARE(doc->FDSSearch->recordCount(), 1);
    QVERIFY(show(QStringLiteral("/templates/blue/style.css")));
    QCOMPARE(doc->kind(), 4);
    // No help of kind 4 has been put in yet, so the rows of the PHP help must not show through
    // here.
    QCOMPARE(doc->FDSSearch->recordCount(), 0);

    // Clearing the style sheets' help leaves the PHP help and its pages.
    QVERIFY(m_program.localExec(QStringLiteral("INSERT INTO SCRIPTS_DOC (ID, KIND, NAME, KEYWORD, FILE_PATH) VALUES "
                                               "(GEN_ID(GEN_SCRIPTS_DOC_ID, 1), 4, 'css.chm', 'color', 'css.chm/c.htm')")));
    // The row and the folder are made by hand in place of an import. An import leaves both, so the
    // clearing has both to remove.
    QVERIFY(QDir().mkpath(m_program.shopFolder() + QStringLiteral("doc/4/css.chm")));
    // Clears the kind of the selected node, which is 4 while the style sheet is selected. The
    // folder doc/4 itself stays, empty.
    doc->AChmClearExecute();
    QCOMPARE(helpRows(4), QStringList());
    QCOMPARE(helpRows(2).size(), 9);
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("phpref.chm/html/define.htm")));
    QVERIFY(QDir(m_program.shopFolder() + QStringLiteral("doc/4")).exists());
    QVERIFY(QDir(m_program.shopFolder() + QStringLiteral("doc/4")).isEmpty());
    // Nothing to import or clear for a picture.
    QVERIFY(m_program.select(QStringLiteral("/images/goods/tea.jpg")));
    // The same file was imported twice above, so the refusal comes from the selected node and not
    // from the file.
    QVERIFY(!doc->AChmLoaderExecute(fixture(QStringLiteral("phpref.chm"))));

    // The stay-on-top box is kept in the shop's settings; Escape hides the window through the viewer button.
    auto *top = doc->findChild<QCheckBox *>(QStringLiteral("DBCBStayOnTop"));
    QVERIFY(top->isChecked());
    top->click();
    // The default passed is an empty string, so "False" can only come from a value that was really
    // written.
    QCOMPARE(MainServices::instance()->settings().ReadShopIni(QStringLiteral("ScriptsDoc"), QStringLiteral("StayOnTop"),
                                                              QString()),
             QStringLiteral("False"));
    QVERIFY(!(doc->windowFlags() & Qt::WindowStaysOnTopHint));
    // Ticks the box again, so the setting is not left off.
    top->click();
    ScriptsProgram::pressKey(doc->findChild<QLineEdit *>(QStringLiteral("ESearch")), Qt::Key_Escape);
    QVERIFY(!doc->isVisible());
    QVERIFY(!m_program.windowAction("ADocViewer")->isChecked());
}

void TestScriptServices::helpRefusesAnEscapingFile()
{
    QVERIFY(show(QStringLiteral("/modules/news.php")));
    TFScriptsDoc *doc = helpWindow();
    // The refusal reports itself in a modal box before the import returns, so the answer has to be
    // queued first.
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    QVERIFY(!doc->AChmLoaderExecute(fixture(QStringLiteral("escape.chm"))));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("LoadError")});
    QCOMPARE(helpRows(2), QStringList());
    // Nothing of it was written anywhere below the shop's help.
    QDirIterator it(m_program.shopFolder() + QStringLiteral("doc"), QDir::Files, QDirIterator::Subdirectories);
    // next() may not be called with nothing left, and the message may be built even when the check
    // holds, hence the second test of hasNext() inside it.
    QVERIFY2(!it.hasNext(), qPrintable(it.hasNext() ? it.next() : QString()));
    // A file that is no compiled help.
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    QVERIFY(!doc->AChmLoaderExecute(QStringLiteral(KSHOP_SOURCE_DIR "/resources/Lexicon.lxl")));
    // The list was not cleared in between, so the count of 2 is one message for each refused file.
    QCOMPARE(ModalLayer::shownKeys().size(), 2);
}

void TestScriptServices::f1SearchesTheWordAtTheCaret()
{
    QVERIFY(show(QStringLiteral("/modules/news.php")));
    // The window may exist from an earlier test, as cleanup() hides it but does not delete it;
    // both states are a fair start.
    QVERIFY(!FScriptsDoc || !FScriptsDoc->isVisible());
    SyntaxEditor *memo = FScripts->memo();
    // Not limited to whole words, so "SqlSelect" matches the beginning of "SqlSelectToArray".
    memo->findFirst(QStringLiteral("SqlSelect"), false, true, false, false);
    // The caret inside the word, nothing selected.
    const long at = long(memo->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART)) + 3;
    // Three characters in, the caret stands behind "Sql". The word searched for must reach to both
    // sides of it, not just up to the caret.
    memo->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, at);
    ScriptsProgram::pressKey(memo, Qt::Key_F1);
    QVERIFY(FScriptsDoc && FScriptsDoc->isVisible());
    QVERIFY(m_program.windowAction("ADocViewer")->isChecked());
    QCOMPARE(FScriptsDoc->searchText(), QStringLiteral("SqlSelectToArray"));
    // The viewer button hides it again.
    m_program.windowAction("ADocViewer")->trigger();
    QVERIFY(!FScriptsDoc->isVisible());
}

// The class with Q_OBJECT is declared in this source file and not in a header, so its moc output
// must be included here, after the declaration.
QTEST_MAIN(TestScriptServices)
#include "tst_scriptservices.moc"
