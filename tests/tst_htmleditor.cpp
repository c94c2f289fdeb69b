/*
 * Drives the HTML editor dialog from opening to hand-back with QtTest: a text goes in, a callback
 * acts on the open editor, and the text that comes back is compared with the input or with the
 * expected edit. The callback is queued in ModalLayer before EditHTMLText or EditHTMLPage is
 * called, because those calls return after the dialog is done. Values read from the open editor go
 * into locals of the test and are checked after the call. The tests share one fixture and shop
 * folder, and FEditorHTML is deleted in cleanupTestCase(), so state of one opening could reach the
 * next.
 */
#include "ProgramFixture.h"

#include "app/TFMain.h"
#include "content/editor/TFEditorHTML.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/browser/HtmlDocumentBridge.h"
#include "platform/editor/SyntaxEditor.h"
#include "platform/ui/ModalLayer.h"
#include "platform/db/FbQuery.h"
#include "shell/FileStore.h"
#include "shell/TDMMain.h"
#include "shell/TextRoutines.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QScreen>
#include <QTest>

#include <functional>
#include <memory>

// The HTML editor on the program's own start-up, in a shop whose folder has a blank in its name, with the
// browser on the offscreen platform.
class TestHtmlEditor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void untouchedOpeningReturnsTheText_data();
    void untouchedOpeningReturnsTheText();
    void visualRoundTripKeepsTheTextAndTheEdit();
    void switchingModesKeepsEdits();
    void closeQuestion_data();
    void closeQuestion();
    void pageModeWritesTheWholePage();
    void pageFragmentWritesTheBody();
    void nothingOfAnOpeningLeaksIntoTheNext();
    void readOnlyOpeningCannotChangeTheText();
    void clipboardCommands();
    void tagCompletionAfterAnOpeningBracket();
    void elementModeShowsTheSiteStyleSheet();

private:
    using Work = std::function<int(TFEditorHTML *)>;
    // Opens the editor in element mode as a window's field would, runs the work on it and returns the text
    // handed back.
    QString editElement(const QString &text, bool visual, const Work &work, bool readOnly = false);
    QString editPage(const HtmlPageOpening &page, const Work &work);
    static int save(TFEditorHTML *editor);
    static int close(TFEditorHTML *editor);
    static QString bodyHtml(TFEditorHTML *editor);
    QString sampleText() const;

    // Held by pointer so that it is built in initTestCase() and can be destroyed at a chosen
    // moment, after the editor window.
    std::unique_ptr<ProgramFixture> m_fixture;
    // File names are appended to it directly, as in m_shop + "TempView.html", so it has to end
    // with a separator.
    QString m_shop;
    // Relative to m_shop, in the form the src attribute of the sample text uses. The blank and the
    // Cyrillic letters make it a path whose escaping can go wrong.
    QString m_picture;
};

// Prepares what the tests read: the started program, the shop folder and one picture. When a check
// fails here, QtTest does not run the test functions.
void TestHtmlEditor::initTestCase()
{
    m_fixture = std::make_unique<ProgramFixture>();
    m_fixture->prepareShop(QStringLiteral("My Shop"));
    QVERIFY(FMain->FormShow());
    m_shop = FMain->ShopFolder;
    // Guards the premise of the whole class: in a folder without a blank the tests could pass
    // without covering paths that need escaping.
    QVERIFY(m_shop.contains(QLatin1Char(' ')));
    m_picture = QStringLiteral("files/2024/05_17/10_30/Витрина 1.png");
    // QImage::save() does not create missing folders, so the folder has to exist before the
    // picture is written.
    QDir().mkpath(QFileInfo(m_shop + m_picture).path());
    // The width of 16 is read back later as naturalWidth, which stays 0 for a picture that did not
    // load.
    QImage picture(16, 9, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(m_shop + m_picture));
}

void TestHtmlEditor::cleanupTestCase()
{
    // The editor window goes before the fixture it was running on, and the global pointer is
    // cleared so that it does not point to a deleted window.
    delete FEditorHTML;
    FEditorHTML = nullptr;
    m_fixture.reset();
}

// QtTest calls this before each test function and each data row. A leftover answer would be given
// to the wrong dialog, and old entries in the shown list would upset the checks for "SaveChanges".
void TestHtmlEditor::init()
{
    ModalLayer::clearAnswers();
    ModalLayer::clearShown();
}

QString TestHtmlEditor::sampleText() const
{
    // arg() replaces the lowest-numbered marker, here %1, and it is called once. The %41 in the
    // link therefore survives as text; a second arg() would replace it. The mixture is deliberate
    // input for the checks: CRLF line ends, unquoted attributes, an escaped ampersand, relative
    // and fragment links, and a script and a handler that would leave visible text if they ran.
    return QStringLiteral("<h2 id=\"title\">Чайник «Самовар»</h2>\r\n"
                          "<p id=\"intro\">Электрический чайник, <b>1,7 литра</b>. "
                          "<a href=\"http://127.0.0.1:9/серия.html?a=1&amp;b=%41\">Вся серия</a></p>\r\n"
                          "<p><img src=\"%1\" alt=\"Витрина\" border=0></p>\r\n"
                          "<table border=1 width=\"60%\"><tbody>\r\n"
                          " <tr><td id=\"power\">Мощность</td><td>2200 Вт</td></tr>\r\n"
                          "</tbody></table>\r\n"
                          "<p><a href=\"#top\">Наверх</a> <a href=\"./\">Магазин</a></p>\r\n"
                          "<p id=\"buy\" onclick=\"this.innerHTML='clicked'\">Купить</p>"
                          "<script>document.body.insertAdjacentHTML('beforeend', '<p>script ran</p>');</script>")
        .arg(m_picture);
}

// The answer has to be queued before the opening, since EditHTMLText shows the dialog itself. The
// cast is unchecked, so the next dialog shown after the push must be the editor. The callback
// returns the dialog's result, which becomes the answer to the modal show.
QString TestHtmlEditor::editElement(const QString &text, bool visual, const Work &work, bool readOnly)
{
    ModalLayer::pushDialogAnswer([work](QDialog *d) { return work(static_cast<TFEditorHTML *>(d)); });
    // The point and the 20 decide the window's place: the top left corner is expected at (60, 50),
    // the 20 being added to the 30.
    return EditHTMLText(QPoint(60, 30), 20, text, QStringLiteral("u_files_store"), 7, 42, readOnly, visual);
}

QString TestHtmlEditor::editPage(const HtmlPageOpening &page, const Work &work)
{
    ModalLayer::pushDialogAnswer([work](QDialog *d) { return work(static_cast<TFEditorHTML *>(d)); });
    return EditHTMLPage(nullptr, page);
}

// Goes through the action and not a method of the editor. A disabled QAction ignores trigger(), so
// in a read-only opening this changes nothing.
int TestHtmlEditor::save(TFEditorHTML *editor)
{
    editor->action(QStringLiteral("ASave"))->trigger();
    return editor->result();
}

// Takes the path of a user closing the window, including the question about changes. After an
// answer of Cancel the window is still open when this returns.
int TestHtmlEditor::close(TFEditorHTML *editor)
{
    editor->reject();
    return editor->result();
}

// Reads the document as the browser holds it at this moment, before the clean-up that saving
// applies to the text.
QString TestHtmlEditor::bodyHtml(TFEditorHTML *editor)
{
    return editor->bridge()->innerHtml(editor->bridge()->body());
}

void TestHtmlEditor::untouchedOpeningReturnsTheText_data()
{
    QTest::addColumn<bool>("visual");
    QTest::newRow("visual") << true;
    QTest::newRow("code") << false;
}

// Opens the same text twice in each row, first saved and then closed. The comparison is exact: the
// browser would write border=0 as border="0", so equality shows that an untouched text is handed
// back as it was given and not as the document spells it.
void TestHtmlEditor::untouchedOpeningReturnsTheText()
{
    QFETCH(bool, visual);
    const QString text = sampleText();
    QRect placed;
    bool memoShown = false;
    bool codeChecked = false;
    QUrl shownFile;
    bool pictureShown = false;
    // Has to run while the dialog is open, because visibility and the loaded page are gone once it
    // closes.
    const auto look = [&](TFEditorHTML *e) {
        placed = e->frameGeometry();
        memoShown = e->memo()->isVisible();
        codeChecked = e->action(QStringLiteral("ACodeEditor"))->isChecked();
        shownFile = e->browser()->url();
        const QList<HtmlElement> images = e->bridge()->images();
        // 16 is the width of the picture made in initTestCase(), so the number proves that the
        // file was found and decoded.
        pictureShown = !images.isEmpty() && e->bridge()->domProperty(images.first(), "naturalWidth").toInt() == 16;
    };
    QString saved = editElement(text, visual, [&](TFEditorHTML *e) {
        look(e);
        return save(e);
    });
    QCOMPARE(saved, text);
    QCOMPARE(memoShown, !visual);
    QCOMPARE(codeChecked, !visual);
    // Both modes show the text from the preview file in the shop folder, pictures and all.
    QCOMPARE(shownFile, QUrl::fromLocalFile(m_shop + QStringLiteral("TempView.html")));
    QVERIFY(pictureShown);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // x stays at 60 and y is 30 + 20 = 50.
    QCOMPARE(placed.topLeft(), QPoint(60, 50));
    // The window fills the rest of the work area. QRect gives the last pixel inside as right() and
    // bottom() on both sides, so they compare without a correction of one.
    QCOMPARE(placed.right(), work.right());
    QCOMPARE(placed.bottom(), work.bottom());
    // Closing an untouched text asks nothing.
    saved = editElement(text, visual, close);
    QCOMPARE(saved, text);
    // The list is cleared before the row and not between the two openings, so this covers the
    // saving as well as the closing.
    QVERIFY(!ModalLayer::shownKeys().contains(QStringLiteral("SaveChanges")));
}

// Changes one table cell and checks the rest of the text around it. After an edit the text comes
// from the browser's document, so the expected strings use its spelling, such as quoted attribute
// values.
void TestHtmlEditor::visualRoundTripKeepsTheTextAndTheEdit()
{
    QString outline;
    const QString saved = editElement(sampleText(), true, [&](TFEditorHTML *e) {
        // Read during the opening, since the sheet element belongs to the document shown then.
        outline = e->bridge()->tagName(e->OutlineSheet);
        HtmlDocumentBridge *b = e->bridge();
        // The inserted text replaces the selected contents of the cell, while the td tag and its
        // id stay.
        b->selectElementText(b->elementById(QStringLiteral("power")));
        b->insertText(QStringLiteral("Мощность, Вт"));
        return save(e);
    });
    // The editor's outline sheet is in the document it shows, never in the text it hands back.
    QCOMPARE(outline, QStringLiteral("STYLE"));
    QVERIFY2(saved.contains(QStringLiteral("<td id=\"power\">Мощность, Вт</td><td>2200 Вт</td>")), qPrintable(saved));
    QVERIFY(saved.contains(QStringLiteral("<h2 id=\"title\">Чайник «Самовар»</h2>")));
    QVERIFY(saved.contains(QStringLiteral("<b>1,7 литра</b>")));
    // The blank is written as %20, while the address stays relative to the shop and the Cyrillic
    // letters stay readable.
    QVERIFY(saved.contains(QStringLiteral("src=\"files/2024/05_17/10_30/Витрина%201.png\"")));
    // %41 is not decoded to the letter A and the ampersand stays escaped, so a link that was not
    // edited comes back unchanged.
    QVERIFY(saved.contains(QStringLiteral("href=\"http://127.0.0.1:9/серия.html?a=1&amp;b=%41\"")));
    QVERIFY(saved.contains(QStringLiteral("<a href=\"#top\">Наверх</a>")));
    QVERIFY(saved.contains(QStringLiteral("<a href=\"./\">Магазин</a>")));
    // border=1 went in without quotes and comes out with them.
    QVERIFY(saved.contains(QStringLiteral("<table border=\"1\" width=\"60%\"><tbody>")));
    // The page's script and handler never ran in the editor and are kept for the site.
    QVERIFY(saved.contains(QStringLiteral("<p id=\"buy\" onclick=\"this.innerHTML='clicked'\">Купить</p>")));
    // The one occurrence is the script's own source. Had the script run, it would have added a
    // paragraph and the count would be 2.
    QCOMPARE(saved.count(QStringLiteral("script ran")), 1);
    QVERIFY(saved.contains(QStringLiteral("<script>document.body.insertAdjacentHTML(")));
    // None of these is in sampleText(), so a hit comes from the preview file, the outline sheet or
    // the marks put into the document. The <tbody> tag does not match "<body", because the letter
    // t follows its bracket.
    for (const char *foreign : {"file:", "TempView", "<style", "data-kshop", "tmp_korvan_select", "<body"})
        QVERIFY2(!saved.contains(QLatin1String(foreign), Qt::CaseInsensitive), foreign);
}

// Goes from visual to code and back with one edit in each mode. An edit lost at either switch
// would be missing from the saved text.
void TestHtmlEditor::switchingModesKeepsEdits()
{
    QString inCode;
    QString inVisual;
    const QString saved = editElement(sampleText(), true, [&](TFEditorHTML *e) {
        HtmlDocumentBridge *b = e->bridge();
        b->selectElementText(b->elementById(QStringLiteral("title")));
        b->insertText(QStringLiteral("Чайник из стали"));
        // The first trigger leaves visual mode and fills the memo from the document; the second
        // one below builds the document from the memo again.
        e->action(QStringLiteral("ACodeEditor"))->trigger();
        inCode = e->memo()->text();
        e->memo()->insertAt(int(inCode.size()), QStringLiteral("\r\n<p id=\"code\">Из кода</p>"));
        e->action(QStringLiteral("ACodeEditor"))->trigger();
        // Taken before saving, to show that the paragraph typed in code reached the page itself
        // and not just the text handed back.
        inVisual = bodyHtml(e);
        return save(e);
    });
    QVERIFY2(inCode.contains(QStringLiteral("<h2 id=\"title\">Чайник из стали</h2>")), qPrintable(inCode));
    QVERIFY(inVisual.contains(QStringLiteral("<p id=\"code\">Из кода</p>")));
    QVERIFY(inVisual.contains(QStringLiteral("Чайник из стали")));
    QVERIFY(saved.contains(QStringLiteral("Чайник из стали")));
    QVERIFY(saved.contains(QStringLiteral("<p id=\"code\">Из кода</p>")));
}

// An answer of 0 means that no box is expected and none is queued. "asked" tells whether the
// question appears, "edited" whether the change is in the text handed back. The Cancel row expects
// no edit, since its second attempt to close is answered with No.
void TestHtmlEditor::closeQuestion_data()
{
    QTest::addColumn<bool>("visual");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("edited");
    QTest::newRow("unchanged") << false << false << 0 << false << false;
    QTest::newRow("changed, Yes") << false << true << int(ModalLayer::IdYes) << true << true;
    QTest::newRow("changed, No") << false << true << int(ModalLayer::IdNo) << true << false;
    QTest::newRow("changed, Cancel stays open") << false << true << int(ModalLayer::IdCancel) << true << false;
    QTest::newRow("changed in visual mode, Yes") << true << true << int(ModalLayer::IdYes) << true << true;
    QTest::newRow("unchanged in visual mode") << true << false << 0 << false << false;
}

void TestHtmlEditor::closeQuestion()
{
    QFETCH(bool, visual);
    QFETCH(bool, edit);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, edited);
    const QString text = sampleText();
    // Queued before the opening, since the question appears inside reject().
    if (answer)
        ModalLayer::pushBoxAnswer(answer);
    bool openAfterCancel = false;
    bool codeAfterCancel = false;
    const QString result = editElement(text, visual, [&](TFEditorHTML *e) {
        // Each mode is edited through its own side: the document in visual mode, the memo in code
        // mode.
        if (edit && visual) {
            e->bridge()->selectElementText(e->bridge()->elementById(QStringLiteral("power")));
            e->bridge()->insertText(QStringLiteral("Изменено"));
        } else if (edit) {
            e->memo()->insertAt(0, QStringLiteral("<p>Изменено</p>"));
        }
        e->reject();
        // Cancel must leave the editor open and still in code mode. The second reject(), answered
        // with No, ends the opening and drops the edit.
        if (answer == ModalLayer::IdCancel) {
            openAfterCancel = e->isVisible();
            codeAfterCancel = e->action(QStringLiteral("ACodeEditor"))->isChecked();
            ModalLayer::pushBoxAnswer(ModalLayer::IdNo);
            e->reject();
        }
        return e->result();
    });
    QCOMPARE(ModalLayer::shownKeys().contains(QStringLiteral("SaveChanges")), asked);
    QCOMPARE(result.contains(QStringLiteral("Изменено")), edited);
    // Stronger than the check above: without a kept edit the text has to match in every character.
    if (!edited)
        QCOMPARE(result, text);
    if (answer == ModalLayer::IdCancel) {
        QVERIFY(openAfterCancel);
        QVERIFY(codeAfterCancel);
        // One question for each of the two reject() calls.
        QCOMPARE(ModalLayer::shownKeys().count(QStringLiteral("SaveChanges")), 2);
    }
}

// Covers a complete template page twice: first switched to visual mode without an edit, then
// edited. The first must return the input exactly; the second shows which parts of the head are
// rewritten once the page has changed.
void TestHtmlEditor::pageModeWritesTheWholePage()
{
    const QString sheetFile = m_fixture->folder() + QStringLiteral("template.css");
    m_fixture->writeFile(QStringLiteral("template.css"), "p { color: rgb(1, 2, 3); }");
    HtmlPageOpening page;
    // Takes the place of {PATH} while the page is shown. The saved text must have {PATH} back and
    // must not contain this address.
    page.basePath = QStringLiteral("http://127.0.0.1:9/templates/demo");
    page.styleSheetUrls = {QUrl::fromLocalFile(sheetFile).toString()};
    // The doctype without an address, the fixed charset and the old generator name are there to be
    // replaced when an edited page is saved.
    page.text = QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\r\n<HTML><HEAD>\r\n"
                               "<META http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">\r\n"
                               "<META name=\"GENERATOR\" content=\"old\">\r\n<TITLE>{TITLE}</TITLE>\r\n</HEAD>\r\n"
                               "<BODY>\r\n<p id=\"logo\"><img src=\"{PATH}/images/logo.png\"> Магазин</p>\r\n"
                               "<p><a href=\"{PATH}/about.html\">О нас</a></p>\r\n</BODY></HTML>");
    // Untouched, the page comes back as it was, also through visual mode.
    QString saved = editPage(page, [](TFEditorHTML *e) {
        // A page opens in code mode, so one trigger leads to visual mode.
        e->action(QStringLiteral("ACodeEditor"))->trigger();
        return save(e);
    });
    QCOMPARE(saved, page.text);
    QString colour;
    bool startedInCode = false;
    saved = editPage(page, [&](TFEditorHTML *e) {
        startedInCode = e->action(QStringLiteral("ACodeEditor"))->isChecked();
        e->action(QStringLiteral("ACodeEditor"))->trigger();
        HtmlDocumentBridge *b = e->bridge();
        const HtmlElement logo = b->elementById(QStringLiteral("logo"));
        // The template's sheet shows the page as the site does.
        colour = b->computedStyle(logo, QStringLiteral("color"));
        // The edit stays within this paragraph. The link in the other paragraph is untouched and
        // shows below that {PATH} is restored.
        b->selectElementText(logo);
        b->insertText(QStringLiteral("Новый магазин"));
        return save(e);
    });
    QVERIFY(startedInCode);
    QCOMPARE(colour, QStringLiteral("rgb(1, 2, 3)"));
    // The doctype is compared exactly, down to the two blanks after PUBLIC, and it now carries an
    // address that the input lacked.
    QVERIFY2(
        saved.startsWith(QLatin1String(
            "<!DOCTYPE HTML PUBLIC  \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\"><HTML>")),
        qPrintable(saved));
    QVERIFY(saved.endsWith(QLatin1String("</HTML>")));
    QVERIFY(saved.contains(QStringLiteral("href=\"{PATH}/about.html\"")));
    // The tag is lower case after the browser wrote it, while the {TITLE} placeholder in it is
    // kept.
    QVERIFY(saved.contains(QStringLiteral("<title>{TITLE}</title>")));
    QVERIFY(saved.contains(QStringLiteral("name=\"GENERATOR\" content=\"") + FMain->MainCaption + QLatin1Char('"')));
    // The fixed windows-1251 of the input has become a placeholder.
    QVERIFY(saved.contains(QStringLiteral("content=\"text/html; charset={CHARSET}\"")));
    QVERIFY(saved.contains(QStringLiteral("Новый магазин")));
    QVERIFY(!saved.contains(page.basePath));
    QVERIFY(!saved.contains(QStringLiteral("template.css")));
    QVERIFY(!saved.contains(QStringLiteral("data-kshop")));
    QVERIFY(!saved.contains(QStringLiteral("<style")));
}

// With bodyOnly the text is a fragment and has to come back as one. The exact comparison would
// fail if html, head or body tags were added around it.
void TestHtmlEditor::pageFragmentWritesTheBody()
{
    HtmlPageOpening page;
    page.basePath = QStringLiteral("http://127.0.0.1:9/templates/demo");
    page.bodyOnly = true;
    page.text = QStringLiteral("<div id=\"menu\"><a href=\"{PATH}/index.html\">Главная</a></div>");
    const QString saved = editPage(page, [](TFEditorHTML *e) {
        e->action(QStringLiteral("ACodeEditor"))->trigger();
        HtmlDocumentBridge *b = e->bridge();
        const HtmlElement menu = b->elementById(QStringLiteral("menu"));
        // The first child is the link itself. Selecting its text replaces the words and leaves the
        // tag with its address.
        b->selectElementText(b->children(menu).first());
        b->insertText(QStringLiteral("Начало"));
        return save(e);
    });
    QCOMPARE(saved, QStringLiteral("<div id=\"menu\"><a href=\"{PATH}/index.html\">Начало</a></div>"));
}

// The first opening fills the base path, the style sheets and the pictures; the second is given
// none and must see none.
void TestHtmlEditor::nothingOfAnOpeningLeaksIntoTheNext()
{
    HtmlPageOpening page;
    page.basePath = QStringLiteral("http://127.0.0.1:9/templates/demo");
    page.styleSheetUrls = {QStringLiteral("http://127.0.0.1:9/templates/demo/style.css")};
    page.imageUrls = {QStringLiteral("http://127.0.0.1:9/templates/demo/logo.png")};
    page.text = QStringLiteral("<p>Страница шаблона</p>");
    editPage(page, save);

    const QString text = QStringLiteral("<p id=\"p\"><a href=\"{PATH}/x.html\">Ссылка</a></p>");
    // The start values are ones the checks below refuse, so the test also fails when the callback
    // does not run.
    QString basePath = QStringLiteral("unset");
    int sheets = -1;
    int images = -1;
    bool undo = true;
    QString memoAtStart;
    const QString saved = editElement(text, false, [&](TFEditorHTML *e) {
        basePath = e->BasePath;
        // Sizes cannot be negative, so a sum of 0 means that both lists are empty.
        images = int(e->ImageURLs.size()) + int(e->StyleSheetURLs.size());
        // An undo step left over would let the user go back into the text of the former opening.
        undo = e->memo()->isUndoAvailable();
        memoAtStart = e->memo()->text();
        e->action(QStringLiteral("ACodeEditor"))->trigger();
        // Counted after the switch to visual mode, when the document holds the new text.
        sheets = int(e->bridge()->elementsByTag(QStringLiteral("link")).size());
        HtmlDocumentBridge *b = e->bridge();
        b->selectElementText(b->children(b->elementById(QStringLiteral("p"))).first());
        b->insertText(QStringLiteral("Другая"));
        return save(e);
    });
    QCOMPARE(basePath, QString());
    QCOMPARE(images, 0);
    QCOMPARE(sheets, 0);
    QVERIFY(!undo);
    QCOMPARE(memoAtStart, text);
    // Without a base path the tag stays a tag through the engine's escaping.
    QCOMPARE(saved, QStringLiteral("<p id=\"p\"><a href=\"{PATH}/x.html\">Другая</a></p>"));
}

// Tries to change the text in three ways: through the document, by typing into the memo and
// through the save command. It then closes and expects the old text and no question.
void TestHtmlEditor::readOnlyOpeningCannotChangeTheText()
{
    const QString text = sampleText();
    // Each flag starts at the opposite of what is expected, so a callback that did not run cannot
    // pass.
    bool designMode = true;
    bool saveEnabled = true;
    bool cutEnabled = true;
    bool copyEnabled = false;
    bool memoReadOnly = false;
    const QString saved = editElement(
        text, true,
        [&](TFEditorHTML *e) {
            HtmlDocumentBridge *b = e->bridge();
            designMode = b->designMode();
            b->selectElementText(b->elementById(QStringLiteral("power")));
            // Lets pending events run after the selection before the commands' states are worked
            // out from it.
            QTest::qWait(100);
            e->EWBCommandStateChange();
            saveEnabled = e->action(QStringLiteral("ASave"))->isEnabled();
            cutEnabled = e->action(QStringLiteral("ACut"))->isEnabled();
            copyEnabled = e->action(QStringLiteral("ACopy"))->isEnabled();
            b->insertText(QStringLiteral("Изменено"));
            e->action(QStringLiteral("ACodeEditor"))->trigger();
            memoReadOnly = e->memo()->isReadOnly();
            e->memo()->setFocus();
            QTest::keyClicks(e->memo(), QStringLiteral("abc"));
            e->action(QStringLiteral("ASave"))->trigger();
            return close(e);
        },
        true);
    QVERIFY(!designMode);
    QVERIFY(!saveEnabled);
    QVERIFY(!cutEnabled);
    QVERIFY(copyEnabled);
    QVERIFY(memoReadOnly);
    QCOMPARE(saved, text);
    // Stricter than looking for "SaveChanges": no box of another kind may have appeared either.
    QVERIFY(ModalLayer::shownKeys().isEmpty());
}

void TestHtmlEditor::clipboardCommands()
{
    QString copied;
    QString pasted;
    QString cutFromMemo;
    const QString saved = editElement(sampleText(), true, [&](TFEditorHTML *e) {
        HtmlDocumentBridge *b = e->bridge();
        b->selectElementText(b->elementById(QStringLiteral("title")));
        // A selection made with the mouse updates the commands' state; one made here is followed by hand.
        e->EWBCommandStateChange();
        // A known text, by which the wait below can tell that the copied one has arrived.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        e->action(QStringLiteral("ACopy"))->trigger();
        // The engine writes the clipboard from its own side a moment later.
        (void)QTest::qWaitFor([]() { return QGuiApplication::clipboard()->text() != QLatin1String("before"); }, 20000);
        copied = QGuiApplication::clipboard()->text();
        // Pasted as plain text, the bracket and the ampersand must come out escaped and not be
        // read as markup.
        QGuiApplication::clipboard()->setText(QStringLiteral("a < b & c"));
        b->selectElementText(b->elementById(QStringLiteral("power")));
        e->EWBCommandStateChange();
        e->action(QStringLiteral("APasteText"))->trigger();
        pasted = b->innerHtml(b->elementById(QStringLiteral("power")));
        e->action(QStringLiteral("ACodeEditor"))->trigger();
        // Position 0 and length 4 select "<h2 ", which leaves the saved text starting with the id
        // attribute.
        e->memo()->setSelection(0, 4);
        e->action(QStringLiteral("ACut"))->trigger();
        cutFromMemo = QGuiApplication::clipboard()->text();
        return save(e);
    });
    QCOMPARE(copied, QStringLiteral("Чайник «Самовар»"));
    QCOMPARE(pasted, QStringLiteral("a &lt; b &amp; c"));
    QCOMPARE(cutFromMemo, QStringLiteral("<h2 "));
    QVERIFY(saved.startsWith(QStringLiteral("id=\"title\">")));
}

// Types two tags in code mode. The list opens after "<" and after "</", and Return takes the
// proposed name without breaking the line.
void TestHtmlEditor::tagCompletionAfterAnOpeningBracket()
{
    QString typed;
    bool listAfterOpening = false;
    bool listAfterClosing = false;
    editElement(QString(), false, [&](TFEditorHTML *e) {
        SyntaxEditor *memo = e->memo();
        memo->setFocus();
        QTest::keyClicks(memo, QStringLiteral("<"));
        listAfterOpening = memo->isListActive();
        // "TAB" is completed to TABLE. The closing bracket is not part of the completion and is
        // typed next.
        QTest::keyClicks(memo, QStringLiteral("TAB"));
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, QStringLiteral("></"));
        listAfterClosing = memo->isListActive();
        // The name is already complete here, so Return must close the list and add nothing.
        QTest::keyClicks(memo, QStringLiteral("H1"));
        QTest::keyClick(memo, Qt::Key_Return);
        typed = memo->text();
        return save(e);
    });
    QVERIFY(listAfterOpening);
    QVERIFY(listAfterClosing);
    QCOMPARE(typed, QStringLiteral("<TABLE></H1"));
}

void TestHtmlEditor::elementModeShowsTheSiteStyleSheet()
{
    // The upload time decides the folder in which the sheet is stored, through FileStoreFolder()
    // below.
    const QDateTime uploaded(QDate(2024, 3, 9), QTime(14, 5));
    FbQuery *q = DMMain->QAutoCommit;
    // The second row points to the first through ELEM_ID 5, so the key is inserted before its
    // file.
    for (const char *sql : {"INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, POS) VALUES (5, 'FILES_CSS', 1)",
                            "INSERT INTO CUT_FILES_KEY_VALUE (ID, ELEM_ID, FILE_NAME, UPLOAD_TIME) VALUES (1, 5, 'site "
                            "style.css', :T)"}) {
        q->setSql(QString::fromLatin1(sql));
        // The first statement has no :T, so the parameter is set where the statement names it.
        if (q->paramNames().contains(QStringLiteral("T")))
            q->setParam(QStringLiteral("T"), uploaded);
        QVERIFY2(q->exec(), sql);
        q->close();
    }
    // The same folder rule is applied to the same time as in the table row; otherwise the file
    // would lie where the editor does not look for it.
    const QString sheet = m_shop + FileStoreFolder(uploaded) + QStringLiteral("/site style.css");
    QDir().mkpath(QFileInfo(sheet).path());
    QVERIFY(SaveStringToFile(sheet, QStringLiteral("h2 { color: rgb(9, 8, 7); }")));
    QString colour;
    QString sheetFile;
    const QString text = sampleText();
    const QString saved = editElement(text, true, [&](TFEditorHTML *e) {
        sheetFile = e->ElementStyleSheet;
        // This colour comes from the sheet file and is not in the text, so it shows that the sheet
        // was found and applied.
        colour = e->bridge()->computedStyle(e->bridge()->elementById(QStringLiteral("title")), QStringLiteral("color"));
        return save(e);
    });
    QCOMPARE(sheetFile, sheet);
    QCOMPARE(colour, QStringLiteral("rgb(9, 8, 7)"));
    // The sheet affects how the text is shown and leaves no trace in what is handed back.
    QCOMPARE(saved, text);
}

int main(int argc, char *argv[])
{
    // Comes before QApplication is built, so that its settings are in place when the application
    // starts.
    EmbeddedBrowser::prepareProcess();
    QApplication app(argc, argv);
    TestHtmlEditor test;
    // The number of failed tests becomes the exit code, so 0 means success.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_htmleditor.moc"
