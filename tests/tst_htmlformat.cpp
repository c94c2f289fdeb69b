/*
 * Exercises the editor's formatting commands, the dialogs they open, its inspector panel and its
 * table operations. A test opens the editor with editElement() or editPage(); its callback makes a
 * selection, queues an answer for the dialog to come and triggers the command, which shows that
 * dialog before it returns. Results are read from the memo or the live document during the
 * opening, or from the text handed back. Edits in the inspector are written after a short pause,
 * so the tests wait before they read. The database row added in initTestCase() matches the ids
 * that editElement() passes.
 */
#include "ProgramFixture.h"

#include "app/TFMain.h"
#include "content/editor/TFEditorHTML.h"
#include "content/editor/TFEditorHTMLImage.h"
#include "content/editor/TFEditorHTMLLink.h"
#include "content/editor/TFEditorHTMLStyle.h"
#include "content/editor/TFEditorHTMLStyleEdit.h"
#include "content/editor/TFEditorHTMLStyleFast.h"
#include "content/editor/TFEditorHTMLTable.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/browser/HtmlDocumentBridge.h"
#include "platform/db/FbQuery.h"
#include "platform/editor/SyntaxEditor.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/ModalLayer.h"
#include "platform/ui/ValueListEditor.h"
#include "shell/TDMMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTreeWidget>

#include <atomic>
#include <functional>
#include <memory>

namespace {

// A loopback web server on a thread of its own that hands every request the same style sheet: a sheet of
// another origin than the edited page, which the browser shows but keeps to itself.
class SheetServer : public QThread
{
public:
    explicit SheetServer(QByteArray sheet) : m_sheet(std::move(sheet)) {}
    // Qt does not allow a running QThread to be destroyed, so the loop is asked to stop and waited
    // for. An idle loop sees the request within about 50 ms; one that is serving a connection
    // first finishes its own waits.
    ~SheetServer() override
    {
        requestInterruption();
        wait(5000);
    }
    // 0 until the thread listens, and it stays 0 if listening fails. A caller has to wait for a
    // positive value before it builds an address.
    int port() const { return m_port.load(); }
    int requests() const { return m_requests.load(); }

protected:
    // The server and its sockets are made in here so that they belong to this thread. There is no
    // event loop; the blocking waitFor calls do the network work.
    void run() override
    {
        QTcpServer server;
        // Port 0 lets the system pick a free one, so test programs running at the same time do not
        // collide.
        if (!server.listen(QHostAddress::LocalHost, 0))
            return;
        m_port = server.serverPort();
        while (!isInterruptionRequested()) {
            // The short limit brings the loop back to the interruption check when nobody connects.
            if (!server.waitForNewConnection(50))
                continue;
            // Deleted at the end of each pass, and so before the server that is its parent.
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            QByteArray request;
            // Reads up to the blank line that ends the headers, or until nothing arrives for 2
            // seconds. What was asked for does not matter, since the answer is the same.
            while (!request.contains("\r\n\r\n") && socket->waitForReadyRead(2000))
                request += socket->readAll();
            // Counted before the reply is sent, so a client that has its sheet is already in the
            // number.
            ++m_requests;
            // No header allows access from another origin. A browser therefore applies the sheet
            // but keeps scripts of the page from reading its rules.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nConnection: close\r\nContent-Length: " +
                          QByteArray::number(m_sheet.size()) + "\r\n\r\n" + m_sheet);
            // Without an event loop the data is sent by this wait; leaving it out could close the
            // socket with the reply still in its buffer.
            socket->waitForBytesWritten(2000);
            socket->disconnectFromHost();
        }
    }

private:
    QByteArray m_sheet;
    // Atomic because run() writes these numbers in its own thread while the test reads them.
    std::atomic<int> m_port{0};
    std::atomic<int> m_requests{0};
};

// Finds a field by object name at any depth, so the caller need not know in which panel or page it
// lies. A miss gives null and a warning with the name, which tells a renamed field from a failed
// command.
template<typename T> T *field(QWidget *window, const char *name)
{
    T *w = window->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qWarning("no field %s", name);
    return w;
}

// Has the shape of a dialog answer, so it can be pushed as it is when the values shown are to be
// confirmed. The result is read after the click, when the dialog has handled it.
int clickSave(QDialog *d)
{
    field<QPushButton>(d, "BSave")->click();
    return d->result();
}

// A class node of the dialog's tree by its text.
QTreeWidgetItem *treeItem(QTreeWidget *tree, const QString &text)
{
    // The recursive flag reaches classes below group nodes, and the exact match keeps ".note"
    // apart from ".note_box". The first hit is taken; without one the caller gets null.
    const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

// The HTML editor's commands, dialogs, inspector and cell operations on the program's own start-up, with
// the browser on the offscreen platform.
class TestHtmlFormat : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void codeModeCommands();
    void boldOnASelectedWord();
    void headingOnAWholeParagraphAndOnPartOfIt();
    void classSetCancelledAndRemoved();
    void linkMadeWithoutAddressAndRefusedOnACaret();
    void quickAndFullStyleDialogs();
    void pictureOfTheRowsFiles();
    void picturesOfAPage();
    void tableWithOutlinesAndTheDialogsMemory();
    void pathStripAndInspectorEdits();
    void inspectorAddsNoAttribute();
    void keyTimerFollowsTheCaret();
    void mouseReleaseInspectsTheElementUnderIt();
    void cellOperations_data();
    void cellOperations();
    void classDialogReadsASheetOfAnotherOrigin();
    void shortcutsReachTheCommands();

private:
    using Work = std::function<int(TFEditorHTML *)>;
    QString editElement(const QString &text, bool visual, const Work &work);
    QString editPage(const HtmlPageOpening &page, const Work &work);
    static int save(TFEditorHTML *editor);
    static void trigger(TFEditorHTML *editor, const char *action);
    // Selects characters of an element's first text node, as a user's mouse would.
    static void selectChars(TFEditorHTML *editor, const QString &id, int from, int to);
    static QString inner(TFEditorHTML *editor, const QString &id);
    static QString bodyHtml(TFEditorHTML *editor);

    std::unique_ptr<ProgramFixture> m_fixture;
    QString m_shop;
    // Relative to m_shop. The image dialog is expected to offer it in exactly this form.
    QString m_picture;
};

// Prepares one shop for all tests, with a picture on disk and the table row that makes it a file
// of the edited element. Both are needed: the row brings the picture into the dialog's list, the
// file makes it load.
void TestHtmlFormat::initTestCase()
{
    m_fixture = std::make_unique<ProgramFixture>();
    m_fixture->prepareShop(QStringLiteral("Format Shop"));
    QVERIFY(FMain->FormShow());
    m_shop = FMain->ShopFolder;
    m_picture = QStringLiteral("files/2024/05_17/10_30/Витрина 1.png");
    QDir().mkpath(QFileInfo(m_shop + m_picture).path());
    // The width of 16 is checked later as naturalWidth.
    QImage picture(16, 9, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(m_shop + m_picture));
    FbQuery *q = DMMain->QAutoCommit;
    // ELEM_ID 42 and USER_ID 7 are the numbers that editElement() passes; with others the picture
    // would not be offered.
    q->setSql(QStringLiteral("INSERT INTO U_FILES_STORE (ID, ELEM_ID, USER_ID, FILE_NAME, UPLOAD_TIME, UPLOAD_OK, POS) "
                             "VALUES (1, 42, 7, 'Витрина 1.png', :T, 1, 1)"));
    // The time gives the folder of the file: 17 May 2024, 10:30:12 belongs to 2024/05_17/10_30,
    // and the seconds do not appear in it.
    q->setParam(QStringLiteral("T"), QDateTime(QDate(2024, 5, 17), QTime(10, 30, 12)));
    QVERIFY(q->exec());
    q->close();
}

void TestHtmlFormat::cleanupTestCase()
{
    // The window is deleted while the fixture still exists, and the pointer is cleared so that it
    // does not dangle.
    delete FEditorHTML;
    FEditorHTML = nullptr;
    m_fixture.reset();
}

// Runs before each test and each data row, so answers and shown boxes of a failed test do not
// carry over to the next.
void TestHtmlFormat::init()
{
    ModalLayer::clearAnswers();
    ModalLayer::clearShown();
}

// The answer is pushed before the call that shows the editor, and it is used up when the editor
// appears. Answers pushed inside the callback are therefore left for the dialogs that the commands
// open.
QString TestHtmlFormat::editElement(const QString &text, bool visual, const Work &work)
{
    ModalLayer::pushDialogAnswer([work](QDialog *d) { return work(static_cast<TFEditorHTML *>(d)); });
    // The false makes the opening writable; 7 and 42 lead to the file row added in initTestCase().
    return EditHTMLText(QPoint(40, 20), 10, text, QStringLiteral("u_files_store"), 7, 42, false, visual);
}

QString TestHtmlFormat::editPage(const HtmlPageOpening &page, const Work &work)
{
    ModalLayer::pushDialogAnswer([work](QDialog *d) { return work(static_cast<TFEditorHTML *>(d)); });
    return EditHTMLPage(nullptr, page);
}

int TestHtmlFormat::save(TFEditorHTML *editor)
{
    editor->action(QStringLiteral("ASave"))->trigger();
    return editor->result();
}

// A disabled action ignores trigger() silently, so the state is checked first and the failure
// names the action. QVERIFY2 leaves just this helper: the calling test goes on, though it is
// already marked as failed.
void TestHtmlFormat::trigger(TFEditorHTML *editor, const char *action)
{
    QAction *a = editor->action(QString::fromLatin1(action));
    QVERIFY2(a->isEnabled(), action);
    a->trigger();
}

// Walks the text nodes and adds up their lengths until both offsets are placed. In "Один два три"
// the offsets 5 and 8 select "два", since four letters and a blank come before it. Equal offsets
// give a caret. An offset on the border of two nodes is placed at the end of the earlier one: with
// "Один " and "два" as separate nodes, 5 lies at the end of "Один ".
void TestHtmlFormat::selectChars(TFEditorHTML *editor, const QString &id, int from, int to)
{
    bool done = false;
    // Offsets count the characters of the element's whole text, over all its text nodes.
    const QString script =
        QStringLiteral("(function(){var w=document.createTreeWalker(document.getElementById('%1'),4),n,at=0,"
                       "r=document.createRange(),start=false;"
                       "while((n=w.nextNode())){var l=n.data.length;"
                       "if(!start&&%2<=at+l){r.setStart(n,%2-at);start=true;}"
                       "if(start&&%3<=at+l){r.setEnd(n,%3-at);break;}at+=l;}"
                       "var s=getSelection();s.removeAllRanges();s.addRange(r);})()")
            .arg(id)
            .arg(from)
            .arg(to);
    // The script runs asynchronously and its callback sets the flag. The wait below keeps the
    // local flag alive until then and makes sure that the selection exists before the commands
    // look at it.
    editor->browser()->page()->runJavaScript(script, HtmlDocumentBridge::WorldId,
                                             [&](const QVariant &) { done = true; });
    QVERIFY(QTest::qWaitFor([&]() { return done; }, 5000));
    // A selection made by script is not followed by itself, and trigger() needs the actions
    // enabled for the new selection.
    editor->EWBCommandStateChange();
}

// Returns the markup inside the element as the browser holds it now, which is how a change is seen
// while a dialog is still open.
QString TestHtmlFormat::inner(TFEditorHTML *editor, const QString &id)
{
    return editor->bridge()->innerHtml(editor->bridge()->elementById(id));
}

QString TestHtmlFormat::bodyHtml(TFEditorHTML *editor)
{
    return editor->bridge()->innerHtml(editor->bridge()->body());
}

// Runs seven commands in code mode, where they write tags as text around or at the selection. The
// texts are collected in order, so the index of each check below depends on the order of the
// steps.
void TestHtmlFormat::codeModeCommands()
{
    const QString start = QStringLiteral("<style>.note_box { color: red }</style><p>Цена: <b>1 200</b> руб.</p>");
    // Start of the bold part. The length 12 used with it covers "<b>1 200</b>": 3 + 5 + 4
    // characters.
    const int bold = int(start.indexOf(QLatin1String("<b>")));
    QStringList steps;
    const QString saved = editElement(start, false, [&](TFEditorHTML *e) {
        SyntaxEditor *memo = e->memo();
        // Inserted line breaks follow the memo's own mode, so the expected texts are built with
        // the same one.
        const QString eol =
            memo->eolMode() == QsciScintilla::EolWindows ? QStringLiteral("\r\n") : QStringLiteral("\n");
        // Puts the start text back before each command, so a result shows that command alone and
        // the position stays valid.
        const auto step = [&](int from, int length, const char *action) {
            memo->setText(start);
            memo->setSelection(from, length);
            trigger(e, action);
            steps << memo->text();
        };
        step(bold, 12, "ABold");
        step(bold, 12, "AJustifyCenter");
        // The dialog is shown inside the trigger() of the next step, so its answer has to be
        // waiting.
        ModalLayer::pushDialogAnswer([](QDialog *d) {
            // The ampersand and the quotes below must be escaped in the attributes, while the
            // Cyrillic letters in the address stay as typed.
            field<QLineEdit>(d, "DBEHref")->setText(QStringLiteral("http://127.0.0.1/цены?a=1&b=2"));
            field<DBComboBox>(d, "DBCBTarget")->setValue(QStringLiteral("_blank"));
            field<QLineEdit>(d, "DBETitle")->setText(QStringLiteral("Все \"цены\""));
            return clickSave(d);
        });
        step(bold, 12, "ALink");
        // Confirms the table dialog with the values it shows by itself.
        ModalLayer::pushDialogAnswer(clickSave);
        // Length 0 makes a caret, so the table is inserted in front of the bold text and replaces
        // nothing.
        step(bold, 0, "ATableInsert");
        ModalLayer::pushDialogAnswer([](QDialog *d) {
            field<QComboBox>(d, "DBCBFont")->setEditText(QStringLiteral("Georgia"));
            field<QLineEdit>(d, "DBEColor")->setText(QStringLiteral("#993300"));
            return clickSave(d);
        });
        step(bold, 12, "AStyleSet");
        // The class dialog lists the classes of the sheets the preview shows.
        ModalLayer::pushDialogAnswer([](QDialog *d) {
            QTreeWidget *tree = static_cast<TFEditorHTMLStyle *>(d)->tree();
            // Making the node current is enough in code mode; no click is sent.
            tree->setCurrentItem(treeItem(tree, QStringLiteral(".note_box")));
            return clickSave(d);
        });
        step(bold, 12, "AClassSetDiv");
        step(bold, 12, "AInsertUnorderedList");
        (void)eol;
        // The line break is known inside the callback alone, so it travels out as the last entry
        // of the list.
        steps << eol;
        // With the original text back in the memo, the save has to return exactly what came in.
        memo->setText(start);
        return save(e);
    });
    QCOMPARE(saved, start);
    // Seven command results and the line break.
    QCOMPARE(steps.size(), 8);
    const QString eol = steps.takeLast();
    // Builds the expected text for commands that enclose the selection: the part before it, the
    // opening tag, the 12 selected characters, the closing tag and the rest.
    const auto around = [&](const QString &opening, const QString &closing) {
        return start.left(bold) + opening + start.mid(bold, 12) + closing + start.mid(bold + 12);
    };
    // Code mode writes strong, whereas the same command makes a b element in visual mode.
    QCOMPARE(steps[0], around(QStringLiteral("<strong>"), QStringLiteral("</strong>")));
    QCOMPARE(steps[1], around(QStringLiteral("<div align=\"center\">"), QStringLiteral("</div>")));
    // The target is expected without quotes, unlike the address and the title.
    QCOMPARE(steps[2], around(QStringLiteral("<a href=\"http://127.0.0.1/цены?a=1&amp;b=2\" target=_blank "
                                             "title=\"Все &quot;цены&quot;\">"),
                              QStringLiteral("</a>")));
    QVERIFY2(steps[3].startsWith(start.left(bold) +
                                 QStringLiteral("<TABLE border=1 cellspacing=2 cellpadding=2 "
                                                "width=100%><TBODY>") +
                                 eol),
             qPrintable(steps[3]));
    // Nine empty cells, with the dialog's rows and columns left as shown.
    QCOMPARE(steps[3].count(QStringLiteral("   <TD></TD>") + eol), 9);
    QVERIFY(steps[3].endsWith(QStringLiteral("</TBODY></TABLE>") + start.mid(bold)));
    // The blanks after the last semicolon and before the bracket are part of the expected text.
    QCOMPARE(steps[4], around(QStringLiteral("<span style=\"FONT-FAMILY:Georgia; COLOR:#993300; \" >"),
                              QStringLiteral("</span>")));
    QCOMPARE(steps[5], around(QStringLiteral("<DIV class=note_box >"), QStringLiteral("</DIV>")));
    // The list is put in front of the selected text, which stays in place behind it.
    QCOMPARE(steps[6], start.left(bold) + QStringLiteral("<ul>") + eol + QStringLiteral(" <li>Item") + eol +
                           QStringLiteral("</ul>") + start.mid(bold));
}

// Besides the markup, this checks that the editor moves on to the new element: the command leaves
// the b element current and last in the path.
void TestHtmlFormat::boldOnASelectedWord()
{
    QString paragraph;
    QString current;
    QString pathEnd;
    const QString saved = editElement(QStringLiteral("<p id=\"p\">Один два три</p>"), true, [&](TFEditorHTML *e) {
        // Characters 5 to 8 are "два".
        selectChars(e, QStringLiteral("p"), 5, 8);
        trigger(e, "ABold");
        paragraph = inner(e, QStringLiteral("p"));
        current = e->bridge()->tagName(e->CurrentElement);
        QTabBar *path = field<QTabBar>(e, "TCPath");
        // The last tab is the innermost element. It shows a Russian name and not the tag.
        pathEnd = path->tabText(path->count() - 1);
        return save(e);
    });
    QCOMPARE(paragraph, QStringLiteral("Один <b>два</b> три"));
    QCOMPARE(current, QStringLiteral("B"));
    QCOMPARE(pathEnd, QStringLiteral("Полужирный"));
    QCOMPARE(saved, QStringLiteral("<p id=\"p\">Один <b>два</b> три</p>"));
}

// Two cases of one command. A wholly selected paragraph becomes the heading and loses its id and
// class; a selected part is wrapped in a heading inside the paragraph.
void TestHtmlFormat::headingOnAWholeParagraphAndOnPartOfIt()
{
    QString current;
    const QString saved =
        editElement(QStringLiteral("<p id=\"a\" class=\"x\">Весь абзац</p><p id=\"b\">Один два три</p>"), true,
                    [&](TFEditorHTML *e) {
                        e->bridge()->selectElementText(e->bridge()->elementById(QStringLiteral("a")));
                        // selectElementText() does not update the commands' states, so this call
                        // does it before the trigger.
                        e->EWBCommandStateChange();
                        trigger(e, "AFormatH1");
                        current = e->bridge()->tagName(e->CurrentElement);
                        // Just "два" is selected here, so the paragraph "b" itself must survive
                        // with its id.
                        selectChars(e, QStringLiteral("b"), 5, 8);
                        trigger(e, "AFormatH2");
                        return save(e);
                    });
    QCOMPARE(current, QStringLiteral("H1"));
    QCOMPARE(saved, QStringLiteral("<h1>Весь абзац</h1><p id=\"b\">Один <h2>два</h2> три</p>"));
}

// Three rounds on the same paragraph: a class tried and cancelled, a class kept, and the kept
// class removed. After the last one the paragraph must be as it was at the start.
void TestHtmlFormat::classSetCancelledAndRemoved()
{
    // The names cover the cases of the tree: two classes with a common beginning, one bound to the
    // p tag and one standing alone.
    const QString text = QStringLiteral("<style>.menu_top { color: red } .menu_bottom { } p.warn { } .note { }</style>"
                                        "<p id=\"p\">Один два три</p>");
    QStringList listed;
    QString cascade;
    QString whileChoosing;
    QString afterCancel;
    QString withClass;
    const QString saved = editElement(text, true, [&](TFEditorHTML *e) {
        // Characters 9 to 12 are "три".
        selectChars(e, QStringLiteral("p"), 9, 12);
        ModalLayer::pushDialogAnswer([&](QDialog *d) {
            auto *dialog = static_cast<TFEditorHTMLStyle *>(d);
            // The iterator visits a node before its children, so the list also records how the
            // classes are grouped.
            for (QTreeWidgetItemIterator it(dialog->tree()); *it; ++it)
                listed << (*it)->text(0);
            cascade = field<QLabel>(d, "PCascade")->text();
            // A click shows the class in the document at once, while the dialog is still open.
            // That is read in the next line.
            dialog->TVCSSClick(treeItem(dialog->tree(), QStringLiteral(".menu_top")));
            whileChoosing = inner(e, QStringLiteral("p"));
            // Closing without saving has to take back the span that the click made.
            field<QPushButton>(d, "BClose")->click();
            return d->result();
        });
        trigger(e, "AClassSetSpan");
        afterCancel = inner(e, QStringLiteral("p"));
        selectChars(e, QStringLiteral("p"), 5, 8);
        ModalLayer::pushDialogAnswer([](QDialog *d) {
            auto *dialog = static_cast<TFEditorHTMLStyle *>(d);
            QTreeWidgetItem *note = treeItem(dialog->tree(), QStringLiteral(".note"));
            // Setting the current item by code sends no click, so the click handler is called
            // separately.
            dialog->tree()->setCurrentItem(note);
            dialog->TVCSSClick(note);
            return clickSave(d);
        });
        trigger(e, "AClassSetSpan");
        withClass = inner(e, QStringLiteral("p"));
        // The caret in the span's text: removing the class unwraps it.
        const HtmlElement span = e->bridge()->elementsByTag(QStringLiteral("span")).value(0);
        // The command works on the element around the selection, so the new span has to hold it.
        e->bridge()->selectElementText(span);
        e->EWBCommandStateChange();
        trigger(e, "AClassRemove");
        return save(e);
    });
    // "menu" is a group made from the common beginning, with its two classes below. ".note" has no
    // group, and p.warn is not offered for a span.
    QCOMPARE(listed, (QStringList{QStringLiteral("menu"), QStringLiteral(".menu_top"), QStringLiteral(".menu_bottom"),
                                  QStringLiteral(".note")}));
    QCOMPARE(cascade, QStringLiteral("..."));
    QCOMPARE(whileChoosing, QStringLiteral("Один два <span class=\"menu_top\">три</span>"));
    QCOMPARE(afterCancel, QStringLiteral("Один два три"));
    QCOMPARE(withClass, QStringLiteral("Один <span class=\"note\">два</span> три"));
    QVERIFY(saved.endsWith(QStringLiteral("<p id=\"p\">Один два три</p>")));
    // No temporary class name may stay behind after the three rounds.
    QVERIFY(!saved.contains(QStringLiteral("tmp_korvan_select")));
}

// Links two words, the second time with the address cleared, and then tries with a caret. The last
// attempt must bring up a message and leave the paragraph alone.
void TestHtmlFormat::linkMadeWithoutAddressAndRefusedOnACaret()
{
    QString afterCaret;
    QStringList shownAtStart;
    const QString saved =
        editElement(QStringLiteral("<p id=\"p\">Один два три</p><p id=\"q\">Пусто</p>"), true, [&](TFEditorHTML *e) {
            selectChars(e, QStringLiteral("p"), 5, 8);
            ModalLayer::pushDialogAnswer([&](QDialog *d) {
                // The values are taken before the fields are filled, to compare what the two shows
                // begin with.
                shownAtStart << field<QLineEdit>(d, "DBEHref")->text() << static_cast<TFEditorHTMLLink *>(d)->target();
                field<QLineEdit>(d, "DBEHref")->setText(QStringLiteral("http://127.0.0.1/a?x=1&y=2"));
                field<DBComboBox>(d, "DBCBTarget")->setValue(QStringLiteral("_blank"));
                field<QLineEdit>(d, "DBETitle")->setText(QStringLiteral("Заголовок"));
                return clickSave(d);
            });
            trigger(e, "ALink");
            selectChars(e, QStringLiteral("p"), 0, 4);
            ModalLayer::pushDialogAnswer([&](QDialog *d) {
                // Every show starts anew.
                shownAtStart << field<QLineEdit>(d, "DBEHref")->text() << static_cast<TFEditorHTMLLink *>(d)->target();
                // An empty address is accepted: the result is a link with a target and no href.
                field<QLineEdit>(d, "DBEHref")->clear();
                return clickSave(d);
            });
            trigger(e, "ALink");
            // A caret has no text a link could hold.
            const HtmlElement p = e->bridge()->elementById(QStringLiteral("q"));
            const QString before = e->bridge()->innerHtml(p);
            // Equal offsets collapse the selection to a caret.
            selectChars(e, QStringLiteral("q"), 2, 2);
            // The link dialog still appears for a caret and is confirmed; the message box comes
            // after that, so both answers are needed.
            ModalLayer::pushDialogAnswer(clickSave);
            ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
            trigger(e, "ALink");
            // Keeps the changed markup when there is one, so a failure shows what was written.
            afterCaret = e->bridge()->innerHtml(p) == before ? QStringLiteral("unchanged") : e->bridge()->innerHtml(p);
            return save(e);
        });
    // "Один" was linked second but comes first in the text. Its link has no href and no title.
    QCOMPARE(saved,
             QStringLiteral("<p id=\"p\"><a target=\"_self\">Один</a> <a href=\"http://127.0.0.1/a?x=1&amp;y=2\" "
                            "target=\"_blank\" title=\"Заголовок\">два</a> три</p><p id=\"q\">Пусто</p>"));
    QCOMPARE(afterCaret, QStringLiteral("unchanged"));
    QCOMPARE(shownAtStart, (QStringList{QStringLiteral("http://"), QStringLiteral("_self"), QStringLiteral("http://"),
                                        QStringLiteral("_self")}));
    QVERIFY(ModalLayer::shownKeys().contains(QStringLiteral("SelectError")));
}

// Tries the small style dialog and the full one, each cancelled and then confirmed. Both show a
// change in the document at once, so a cancel has something to take back.
void TestHtmlFormat::quickAndFullStyleDialogs()
{
    QString whileChoosing;
    QString afterCancel;
    QString kept;
    QString shownColor;
    QString underlined;
    QString styleAfterCancel;
    QString styleLine;
    const QString saved =
        editElement(QStringLiteral("<p id=\"p\">Один два</p><p><span id=\"s\" style=\"color: #ff0000\">три</span></p>"),
                    true, [&](TFEditorHTML *e) {
                        selectChars(e, QStringLiteral("p"), 0, 4);
                        ModalLayer::pushDialogAnswer([&](QDialog *d) {
                            // Changing the text is enough for the document to show the font;
                            // nothing is confirmed yet.
                            field<QComboBox>(d, "DBCBFont")->setEditText(QStringLiteral("Georgia"));
                            whileChoosing = inner(e, QStringLiteral("p"));
                            field<QPushButton>(d, "BClose")->click();
                            return d->result();
                        });
                        trigger(e, "AStyleSet");
                        afterCancel = inner(e, QStringLiteral("p"));
                        selectChars(e, QStringLiteral("p"), 5, 8);
                        ModalLayer::pushDialogAnswer([](QDialog *d) {
                            // Every show starts empty.
                            if (!field<QComboBox>(d, "DBCBFont")->currentText().isEmpty())
                                return int(QDialog::Rejected);
                            // A font left over from the cancelled show would have ended this
                            // dialog as rejected, and the check of "kept" would then fail.
                            field<QComboBox>(d, "DBCBSize")->setEditText(QStringLiteral("14px"));
                            return clickSave(d);
                        });
                        trigger(e, "AStyleSet");
                        kept = inner(e, QStringLiteral("p"));

                        const HtmlElement span = e->bridge()->elementById(QStringLiteral("s"));
                        // The element is selected through the editor, so the inspector and its
                        // style line belong to this span.
                        e->SelectElement(span);
                        // Opens the full dialog, makes the same change and ends it either way. The
                        // flag is captured by value, while the strings are references into the
                        // test, overwritten by the second call.
                        const auto fullStyle = [&](bool confirm) {
                            ModalLayer::pushDialogAnswer([&, confirm](QDialog *d) {
                                shownColor = field<QLineEdit>(d, "DBEColor")->text();
                                field<QCheckBox>(d, "DBCBTextDecorUnderLine")->setChecked(true);
                                // Read before the dialog ends, so this is the live preview.
                                underlined = e->bridge()->styleText(span);
                                if (confirm)
                                    return clickSave(d);
                                field<QPushButton>(d, "BClose")->click();
                                return d->result();
                            });
                            // The button of the style line shows the dialog inside this call, so
                            // the answer pushed above is used before it returns.
                            e->DBEStyleLineEditButtons0Click();
                        };
                        fullStyle(false);
                        styleAfterCancel = e->bridge()->styleText(span);
                        fullStyle(true);
                        styleLine = field<QLineEdit>(e, "DBEStyleLine")->text();
                        return save(e);
                    });
    QCOMPARE(whileChoosing, QStringLiteral("<span style=\"font-family: Georgia;\">Один</span> два"));
    QCOMPARE(afterCancel, QStringLiteral("Один два"));
    QCOMPARE(kept, QStringLiteral("Один <span style=\"font-size: 14px;\">два</span>"));
    // The text has #ff0000 and the dialog shows the colour in capital letters.
    QCOMPARE(shownColor, QStringLiteral("#FF0000"));
    // An empty picture field writes no picture.
    QCOMPARE(underlined, QStringLiteral("color: rgb(255, 0, 0); text-decoration: underline;"));
    // The browser spells the colour as rgb(255, 0, 0) once the style has been touched. The
    // underline is gone again, and the colour is still the same.
    QCOMPARE(styleAfterCancel, QStringLiteral("color: rgb(255, 0, 0);"));
    // After confirming, the inspector's line shows exactly what the dialog had previewed.
    QCOMPARE(styleLine, underlined);
    QVERIFY(
        saved.contains(QStringLiteral("<span id=\"s\" style=\"color: rgb(255, 0, 0); text-decoration: underline;\">")));
}

// Inserts the element's stored picture at a caret and follows it from the table row through the
// dialog's list and the loaded page to the saved text.
void TestHtmlFormat::pictureOfTheRowsFiles()
{
    QStringList offered;
    bool addEnabled = false;
    bool filesWindowEnabled = true;
    int naturalWidth = 0;
    const QString saved = editElement(QStringLiteral("<p id=\"p\">Витрина:конец</p>"), true, [&](TFEditorHTML *e) {
        // "Витрина:" has 8 characters, so the caret stands behind the colon.
        selectChars(e, QStringLiteral("p"), 8, 8);
        ModalLayer::pushDialogAnswer([&](QDialog *d) {
            auto *dialog = static_cast<TFEditorHTMLImage *>(d);
            for (int i = 0; i < dialog->list()->count(); ++i)
                offered << dialog->list()->item(i)->text();
            addEnabled = field<QPushButton>(d, "BAddNew")->isEnabled();
            filesWindowEnabled = field<QPushButton>(d, "BFileControl")->isEnabled();
            // Nothing ticked: the first item is taken.
            return clickSave(d);
        });
        trigger(e, "AImageInsert");
        const HtmlElement image = e->bridge()->images().value(0);
        (void)QTest::qWaitFor([&]() { return e->bridge()->domProperty(image, "complete").toBool(); }, 5000);
        // Read after the wait, since the number is 0 while the picture is loading. It would also
        // be 0 for a broken one.
        naturalWidth = e->bridge()->domProperty(image, QStringLiteral("naturalWidth")).toInt();
        return save(e);
    });
    // The path comes from the file name and the upload time of the row and has to match the place
    // where the picture was written.
    QCOMPARE(offered, QStringList{m_picture});
    QVERIFY(addEnabled);
    // The row's files window is offered in element mode.
    QVERIFY(filesWindowEnabled);
    QCOMPARE(naturalWidth, 16);
    // The address is relative again, with the blank as %20, and both halves of the text stand
    // around the picture.
    QCOMPARE(saved,
             QStringLiteral(
                 "<p id=\"p\">Витрина:<img src=\"files/2024/05_17/10_30/Витрина%201.png\" border=\"0\">конец</p>"));
}

// For a page the list comes from the opening's addresses and not from the table. The second half
// checks that an empty list cannot be confirmed.
void TestHtmlFormat::picturesOfAPage()
{
    HtmlPageOpening page;
    page.basePath = QStringLiteral("http://127.0.0.1:9/templates/demo");
    page.bodyOnly = true;
    page.imageUrls = {page.basePath + QStringLiteral("/images/a.png"), page.basePath + QStringLiteral("/images/b.png")};
    page.text = QStringLiteral("<p>Логотип</p>");
    QStringList offered;
    bool addEnabled = true;
    bool stayedOpen = false;
    QString memo;
    editPage(page, [&](TFEditorHTML *e) {
        // Position 3 is just behind "<p>", and length 0 makes it a caret.
        e->memo()->setSelection(3, 0);
        ModalLayer::pushDialogAnswer([&](QDialog *d) {
            auto *dialog = static_cast<TFEditorHTMLImage *>(d);
            for (int i = 0; i < dialog->list()->count(); ++i)
                offered << dialog->list()->item(i)->text();
            addEnabled = field<QPushButton>(d, "BAddNew")->isEnabled();
            // Selects both pictures, so one confirmation inserts two tags in the order of the
            // list.
            field<QPushButton>(d, "BSelectAll")->click();
            return clickSave(d);
        });
        trigger(e, "AImageInsert");
        memo = e->memo()->text();
        // A list without items cannot be confirmed.
        e->ImageURLs.clear();
        ModalLayer::pushDialogAnswer([&](QDialog *d) {
            field<QPushButton>(d, "BSave")->click();
            // Visible after the click means that the dialog refused. The answer below then ends it
            // as rejected.
            stayedOpen = d->isVisible();
            return int(QDialog::Rejected);
        });
        trigger(e, "AImageInsert");
        return save(e);
    });
    QCOMPARE(offered, page.imageUrls);
    // Adding a new picture is offered for an element, but not for a page.
    QVERIFY(!addEnabled);
    QVERIFY(stayedOpen);
    // The list showed full addresses, while the memo receives {PATH} in place of the base path.
    QCOMPARE(memo, QStringLiteral("<p><IMG src=\"{PATH}/images/a.png\" border=0><IMG src=\"{PATH}/images/b.png\" "
                                  "border=0>Логотип</p>"));
}

// Covers the outlines drawn for tables without borders, a column count that is not a number, and
// the values that the dialog remembers.
void TestHtmlFormat::tableWithOutlinesAndTheDialogsMemory()
{
    QString cellBorder;
    QString rowsNextTime;
    int cells = 0;
    const QString saved = editElement(QStringLiteral("<p id=\"p\">Таблица:</p>"), true, [&](TFEditorHTML *e) {
        // Switched on before the table exists, so the outlines have to reach a table inserted
        // afterwards.
        trigger(e, "ATableVisual");
        // "Таблица:" has 8 characters, so the caret is at its end.
        selectChars(e, QStringLiteral("p"), 8, 8);
        ModalLayer::pushDialogAnswer([](QDialog *d) {
            field<QLineEdit>(d, "DBERows")->setText(QStringLiteral("2"));
            // A word and not a number: the table gets one column, so 2 rows make 2 cells.
            field<QLineEdit>(d, "DBECols")->setText(QStringLiteral("два"));
            // With a border of 0 the dashed line found below must be the editor's outline.
            field<QLineEdit>(d, "DBEBorder")->setText(QStringLiteral("0"));
            return clickSave(d);
        });
        trigger(e, "ATableInsert");
        const HtmlElement cell = e->bridge()->elementsByTag(QStringLiteral("td")).value(0);
        cells = int(e->bridge()->elementsByTag(QStringLiteral("td")).size());
        cellBorder = e->bridge()->computedStyle(cell, QStringLiteral("border-top-style"));
        ModalLayer::pushDialogAnswer([&](QDialog *d) {
            rowsNextTime = field<QLineEdit>(d, "DBERows")->text();
            // Rejected, so no second table reaches the text.
            return int(QDialog::Rejected);
        });
        trigger(e, "ATableInsert");
        return save(e);
    });
    QCOMPARE(cells, 2);
    QCOMPARE(cellBorder, QStringLiteral("dashed"));
    QCOMPARE(rowsNextTime, QStringLiteral("2"));
    QVERIFY2(saved.contains(QStringLiteral("<table border=\"0\" cellspacing=\"2\" cellpadding=\"2\" width=\"100%\">")),
             qPrintable(saved));
    // The outline is for the screen: neither its style nor a mark of it may be saved.
    for (const char *mark : {"_tmp", "dashed", "<style", "data-kshop"})
        QVERIFY2(!saved.contains(QLatin1String(mark)), mark);
}

// Walks the inspector from one element to the next within one opening: path tabs, typed
// attributes, events, a picture and at last the body. The steps build on each other, since
// attributes written early stay in the document.
void TestHtmlFormat::pathStripAndInspectorEdits()
{
    // Six nested elements give six tabs, from the table down to the sup. The cell's align value is
    // one that the inspector's list lacks.
    const QString text = QStringLiteral("<table id=\"t\" border=\"2\"><tbody><tr><td id=\"c\" align=\"baseline\">"
                                        "<p id=\"deep\">Текст <sup id=\"s\">2</sup></p></td></tr></tbody></table>"
                                        "<p><img id=\"i\" src=\"%1\"></p>")
                             .arg(m_picture);
    QStringList tabs;
    bool panelShown = false;
    bool removeEnabled = false;
    QString inspectedAfterTab;
    QString page;
    QString border;
    QStringList borders;
    QString idAndWidth;
    QString onclick;
    int imageEvents = 0;
    QString lastImageEvent;
    QString alignKept;
    // Both start as true because false is expected for the body.
    bool panelForBody = true;
    bool removeForBody = true;
    editElement(text, true, [&](TFEditorHTML *e) {
        HtmlDocumentBridge *b = e->bridge();
        e->SelectElement(b->elementById(QStringLiteral("s")));
        QTabBar *path = field<QTabBar>(e, "TCPath");
        for (int i = 0; i < path->count(); ++i)
            tabs << path->tabText(i);
        panelShown = field<QWidget>(e, "POptions")->isVisible();
        removeEnabled = e->action(QStringLiteral("ARemoveTag"))->isEnabled();
        // Tab 0 is the outermost element, the table; choosing it makes the table current.
        e->TCPathChange(0);
        inspectedAfterTab = b->attribute(e->CurrentElement, QStringLiteral("id")).toString();
        page = field<QStackedWidget>(e, "PCElemControl")->currentWidget()->objectName();
        border = field<QLineEdit>(e, "DBETableBorder")->text();

        QLineEdit *borderEdit = field<QLineEdit>(e, "DBETableBorder");
        // Empties the field, types and waits, then notes the attribute of the current element.
        // "none" stands for an attribute that does not exist, which is different from an empty
        // one.
        const auto typeInto = [&](QLineEdit *edit, const QString &typed) {
            edit->setFocus();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            if (!typed.isEmpty())
                QTest::keyClicks(edit, typed);
            // Typed values are written after a pause; 700 ms is long enough to find them in the
            // document.
            QTest::qWait(700);
            const QVariant value = b->attribute(e->CurrentElement, QStringLiteral("border"));
            borders << (value.isNull() ? QStringLiteral("none") : value.toString());
        };
        // The three calls expect 2, 0 and none: letters leave the old value, 0 counts as a value,
        // and an empty field removes the attribute.
        typeInto(borderEdit, QStringLiteral("ab"));
        typeInto(borderEdit, QStringLiteral("0"));
        typeInto(borderEdit, QString());
        // Two groups within the pause: both are written.
        QTest::keyClicks(field<QLineEdit>(e, "DBEID"), QStringLiteral("x"));
        // Typed before the first field's pause is over, so a wait that remembered one group alone
        // would lose the id.
        QTest::keyClicks(field<QLineEdit>(e, "DBETableWidth"), QStringLiteral("80%"));
        QTest::qWait(700);
        // The "x" is added to the id "t", which gives "tx".
        idAndWidth = b->attribute(e->CurrentElement, QStringLiteral("id")).toString() + QLatin1Char(' ') +
                     b->attribute(e->CurrentElement, QStringLiteral("width")).toString();
        auto *events = field<ValueListEditor>(e, "VLEEvents");
        // Row 0 of the list is onclick and column 1 holds its value.
        events->item(0, 1)->setText(QStringLiteral("go()"));
        QTest::qWait(700);
        onclick = b->attribute(e->CurrentElement, QStringLiteral("onclick")).toString();

        // A cell whose alignment the list lacks keeps it when another field of the cell is written.
        e->TCPathChange(3);
        // Tab 3 is the cell: the strip still shows the whole path although tab 0 was chosen
        // before.
        QTest::keyClicks(field<QLineEdit>(e, "DBETDWidth"), QStringLiteral("50"));
        QTest::qWait(700);
        alignKept = b->attribute(b->elementById(QStringLiteral("c")), QStringLiteral("align")).toString();

        e->SelectElement(b->elementById(QStringLiteral("i")));
        // The rows are counted again because a picture has its own set of events.
        imageEvents = events->rows();
        lastImageEvent = events->item(events->rows() - 1, 0)->text();
        e->SelectElement(b->body());
        // The body has no options panel and must not be removable.
        panelForBody = field<QWidget>(e, "POptions")->isVisible();
        removeForBody = e->action(QStringLiteral("ARemoveTag"))->isEnabled();
        return save(e);
    });
    // The first five elements have Russian names, while sup is shown by its tag.
    QCOMPARE(tabs, (QStringList{QStringLiteral("Таблица"), QStringLiteral("Тело таблицы"), QStringLiteral("Строка"),
                                QStringLiteral("Ячейка"), QStringLiteral("Абзац"), QStringLiteral("<SUP>")}));
    QVERIFY(panelShown);
    QVERIFY(removeEnabled);
    QCOMPARE(inspectedAfterTab, QStringLiteral("t"));
    QCOMPARE(page, QStringLiteral("TSTable"));
    QCOMPARE(border, QStringLiteral("2"));
    QCOMPARE(borders, (QStringList{QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("none")}));
    QCOMPARE(idAndWidth, QStringLiteral("tx 80%"));
    QCOMPARE(onclick, QStringLiteral("go()"));
    QCOMPARE(alignKept, QStringLiteral("baseline"));
    QCOMPARE(imageEvents, 17);
    QCOMPARE(lastImageEvent, QStringLiteral("onreadystatechange"));
    QVERIFY(!panelForBody);
    QVERIFY(!removeForBody);
}

// Inspecting, with the highlight on, leaves every element as it was written; a changed id or class is
// written alone, with no style the element did not have and its own style text untouched.
void TestHtmlFormat::inspectorAddsNoAttribute()
{
    // The style is written without a blank or semicolon, so a rewrite by the browser, such as
    // "color: red;", would be noticed.
    const QString text =
        QStringLiteral("<p id=\"a\" style=\"color:red\">Один</p><table><tbody><tr><td id=\"c\">два</td>"
                       "</tr></tbody></table><p id=\"b\">три</p>");
    // Ends on "b", which is why the id typed later goes to that paragraph.
    const auto inspectAll = [](TFEditorHTML *e) {
        for (const char *id : {"a", "c", "b"})
            e->SelectElement(e->bridge()->elementById(QString::fromLatin1(id)));
    };
    QString shownStyles;
    const QString closed = editElement(text, true, [&](TFEditorHTML *e) {
        // The highlight changes how the inspected element looks, so it is the part most likely to
        // leave a style behind.
        e->action(QStringLiteral("ASelectLight"))->setChecked(true);
        inspectAll(e);
        // Read after moving on, to find an empty style attribute left on an element that had none.
        shownStyles = bodyHtml(e);
        ModalLayer::pushBoxAnswer(ModalLayer::IdNo); // should the close ask, the test says so below
        e->reject();
        return e->result();
    });
    QCOMPARE(closed, text);
    QVERIFY2(!shownStyles.contains(QStringLiteral("style=\"\"")), qPrintable(shownStyles));
    QVERIFY(!ModalLayer::shownKeys().contains(QStringLiteral("SaveChanges")));

    // The second opening repeats the inspection and then changes one id and one class, each
    // followed by the pause after which it is written.
    const QString saved = editElement(text, true, [&](TFEditorHTML *e) {
        e->action(QStringLiteral("ASelectLight"))->setChecked(true);
        inspectAll(e);
        QTest::keyClicks(field<QLineEdit>(e, "DBEID"), QStringLiteral("x"));
        QTest::qWait(700);
        // Going back to "a" makes the next typed field belong to it and not to "b".
        e->SelectElement(e->bridge()->elementById(QStringLiteral("a")));
        QTest::keyClicks(field<QLineEdit>(e, "DBEClass"), QStringLiteral("note"));
        QTest::qWait(700);
        return save(e);
    });
    QVERIFY2(saved.contains(QStringLiteral("<p id=\"bx\">три</p>")), qPrintable(saved));
    // The class is added behind the existing attributes, and the style keeps its original
    // spelling.
    QVERIFY2(saved.contains(QStringLiteral("<p id=\"a\" style=\"color:red\" class=\"note\">Один</p>")),
             qPrintable(saved));
    QVERIFY2(saved.contains(QStringLiteral("<td id=\"c\">два</td>")), qPrintable(saved));
}

// After a key the path follows the caret with a delay. Two readings around the pause show that it
// does not move at once and that it does move later.
void TestHtmlFormat::keyTimerFollowsTheCaret()
{
    QString before;
    QString after;
    editElement(QStringLiteral("<p id=\"p\">Один <em id=\"e\">два</em></p>"), true, [&](TFEditorHTML *e) {
        e->SelectElement(e->bridge()->elementById(QStringLiteral("p")));
        // Puts the caret into the em element, while the path still belongs to the paragraph.
        selectChars(e, QStringLiteral("e"), 1, 1);
        // Sent by hand in place of a real key, so the pause starts here and not with an event of
        // the page.
        emit e->browser()->keyReleased(Qt::Key_Right, Qt::NoModifier);
        // Read before events run again, so the old element is still expected.
        before = e->bridge()->tagName(e->PathElement);
        QTest::qWait(700);
        after = e->bridge()->tagName(e->PathElement);
        return save(e);
    });
    QCOMPARE(before, QStringLiteral("P"));
    QCOMPARE(after, QStringLiteral("EM"));
}

// Releases the right button over a cell and over a paragraph. Each time the element at that point
// must become current and bring its own context menu.
void TestHtmlFormat::mouseReleaseInspectsTheElementUnderIt()
{
    QStringList seen;
    editElement(QStringLiteral("<p id=\"p\">Абзац</p><table><tbody><tr><td id=\"c\">Ячейка</td></tr></tbody></table>"),
                true, [&](TFEditorHTML *e) {
                    // Asks the page for the middle of the element, then reports a release at that
                    // point. The test works with positions because that is all the signal carries.
                    const auto releaseOn = [&](const char *id) {
                        QPoint centre;
                        bool done = false;
                        // The answer comes later, so the point is used after the wait below.
                        e->browser()->page()->runJavaScript(
                            QStringLiteral("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                                           "return [r.left + r.width / 2, r.top + r.height / 2];})()")
                                .arg(QLatin1String(id)),
                            HtmlDocumentBridge::WorldId, [&](const QVariant &v) {
                                const QVariantList xy = v.toList();
                                centre = QPoint(qRound(xy.value(0).toDouble()), qRound(xy.value(1).toDouble()));
                                done = true;
                            });
                        (void)QTest::qWaitFor([&]() { return done; }, 5000);
                        // Both the current element and the menu are read right after the signal,
                        // so they have to be set while it is handled.
                        emit e->browser()->mouseReleased(centre, Qt::RightButton);
                        seen << e->bridge()->tagName(e->CurrentElement) + QLatin1Char(' ') +
                                    e->browser()->browserMenu()->objectName();
                    };
                    releaseOn("c");
                    releaseOn("p");
                    return save(e);
                });
    QCOMPARE(seen, (QStringList{QStringLiteral("TD PMVisualTD"), QStringLiteral("P PMVisualBody")}));
}

// The table has three columns, with "b" covering the second and third in the first row. A row
// names the cell to select, the command and the expected table rows; empty rows mean that the
// command must be disabled.
void TestHtmlFormat::cellOperations_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("rows");
    const auto row = [](const QString &cells) { return QStringLiteral("<tr>") + cells + QStringLiteral("</tr>"); };
    // These three rows repeat the table built in cellOperations(), and both have to change
    // together.
    const QString r0 = row(QStringLiteral("<td id=\"a\">A</td><td id=\"b\" colspan=\"2\">B</td>"));
    const QString r1 = row(QStringLiteral("<td id=\"d\">D</td><td id=\"e\">E</td><td id=\"f\">F</td>"));
    const QString r2 = row(QStringLiteral("<td id=\"g\">G</td><td id=\"h\">H</td><td id=\"i\">I</td>"));
    // The left cell survives: "d" takes the text of "e" behind its own and spans 2 columns.
    QTest::newRow("merge left") << "e"
                                << "ATDMergeLeft"
                                << r0 + row(QStringLiteral("<td id=\"d\" colspan=\"2\">DE</td><td id=\"f\">F</td>")) +
                                       r2;
    // Spans are added: 1 for "a" and 2 for "b" make 3.
    QTest::newRow("merge right") << "a"
                                 << "ATDMergeRight"
                                 << row(QStringLiteral("<td id=\"a\" colspan=\"3\">AB</td>")) + r1 + r2;
    // The upper cell survives with a rowspan of 2, and "d" leaves the second row.
    QTest::newRow("merge top") << "d"
                               << "ATDMergeTop"
                               << row(QStringLiteral(
                                      "<td id=\"a\" rowspan=\"2\">AD</td><td id=\"b\" colspan=\"2\">B</td>")) +
                                      row(QStringLiteral("<td id=\"e\">E</td><td id=\"f\">F</td>")) + r2;
    // "e" takes in "h", so the third row keeps two cells and its middle place is covered from
    // above.
    QTest::newRow("merge bottom")
        << "e"
        << "ATDMergeBottom"
        << r0 + row(QStringLiteral("<td id=\"d\">D</td><td id=\"e\" rowspan=\"2\">EH</td><td id=\"f\">F</td>")) +
               row(QStringLiteral("<td id=\"g\">G</td><td id=\"i\">I</td>"));
    // "b" is 2 columns wide and splits into 1 + 1, with the new cell in front. The table stays 3
    // columns wide, so the other rows do not change.
    QTest::newRow("split a spanning cell into columns")
        << "b"
        << "ATDSplitVert" << row(QStringLiteral("<td id=\"a\">A</td><td></td><td id=\"b\">B</td>")) + r1 + r2;
    // "e" is one column wide, so the split adds a column to the table. The cells above and below
    // it grow to fill it: "b" from 2 to 3 and "h" from 1 to 2.
    QTest::newRow("split a cell into columns")
        << "e"
        << "ATDSplitVert"
        << row(QStringLiteral("<td id=\"a\">A</td><td id=\"b\" colspan=\"3\">B</td>")) +
               row(QStringLiteral("<td id=\"d\">D</td><td></td><td id=\"e\">E</td><td id=\"f\">F</td>")) +
               row(QStringLiteral("<td id=\"g\">G</td><td id=\"h\" colspan=\"2\">H</td><td id=\"i\">I</td>"));
    // A new row holds the lower half of "d" alone, so "e" and "f" get a rowspan of 2 to reach over
    // it.
    QTest::newRow("split into rows")
        << "d"
        << "ATDSplitHoriz"
        << r0 +
               row(QStringLiteral(
                   "<td id=\"d\">D</td><td id=\"e\" rowspan=\"2\">E</td><td id=\"f\" rowspan=\"2\">F</td>")) +
               row(QStringLiteral("<td></td>")) + r2;
    // The new row follows the one of "e" and has an empty cell for each of the three columns.
    QTest::newRow("insert a row") << "e"
                                  << "ATDInsertRow"
                                  << r0 + r1 + row(QStringLiteral("<td></td><td></td><td></td>")) + r2;
    // The column goes in front of "e". A cell that covers the place is widened, as "b" from 2 to
    // 3; the other rows get an empty cell.
    QTest::newRow("insert a column")
        << "e"
        << "ATDInsertCol"
        << row(QStringLiteral("<td id=\"a\">A</td><td id=\"b\" colspan=\"3\">B</td>")) +
               row(QStringLiteral("<td id=\"d\">D</td><td></td><td id=\"e\">E</td><td id=\"f\">F</td>")) +
               row(QStringLiteral("<td id=\"g\">G</td><td></td><td id=\"h\">H</td><td id=\"i\">I</td>"));
    // "b" above "e" also covers the column of "f", so joining them would not give a rectangle.
    QTest::newRow("merge top with a wider cell above is not offered") << "e"
                                                                      << "ATDMergeTop" << QString();
}

// Selects the cell, runs the command if it is offered and compares the whole table, so an unwanted
// change in another row is found too.
void TestHtmlFormat::cellOperations()
{
    QFETCH(QString, cell);
    QFETCH(QString, action);
    QFETCH(QString, rows);
    const QString table =
        QStringLiteral("<table id=\"t\"><tbody><tr><td id=\"a\">A</td><td id=\"b\" colspan=\"2\">B</td></tr>"
                       "<tr><td id=\"d\">D</td><td id=\"e\">E</td><td id=\"f\">F</td></tr>"
                       "<tr><td id=\"g\">G</td><td id=\"h\">H</td><td id=\"i\">I</td></tr></tbody></table>");
    bool offered = false;
    bool offeredAfter = true;
    QString menu;
    QString current;
    const QString saved = editElement(table, true, [&](TFEditorHTML *e) {
        // The editor's own method is used here, not the bridge's, so the menu and the command
        // states follow without a separate call.
        e->SelectElementText(e->bridge()->elementById(cell));
        menu = e->browser()->browserMenu() ? e->browser()->browserMenu()->objectName() : QString();
        QAction *a = e->action(action);
        offered = a->isEnabled();
        // A command that is not offered is not run; the saved table then has to equal the input.
        if (offered) {
            a->trigger();
            offeredAfter = a->isEnabled();
            current = e->bridge()->tagName(e->CurrentElement);
        }
        return save(e);
    });
    QCOMPARE(menu, QStringLiteral("PMVisualTD"));
    if (rows.isEmpty()) {
        QVERIFY(!offered);
        QCOMPARE(saved, table);
        return;
    }
    QVERIFY(offered);
    // A cell must be current after the command, so that the next table command has something to
    // work on.
    QCOMPARE(current, QStringLiteral("TD"));
    Q_UNUSED(offeredAfter);
    QCOMPARE(saved, QStringLiteral("<table id=\"t\"><tbody>") + rows + QStringLiteral("</tbody></table>"));
}

// The page's sheet comes from a web server of its own. Scripts may not read its rules, so the
// class dialog has to fetch the sheet itself to list the classes.
void TestHtmlFormat::classDialogReadsASheetOfAnotherOrigin()
{
    // A local object, so its destructor stops the thread even when a failed check leaves the
    // function early.
    SheetServer server("p { color: rgb(4, 5, 6); }\n.remote_box { }\n.remote_box_title { }\n");
    server.start();
    // The port is known once the thread listens, and the addresses below are built from it.
    QVERIFY(QTest::qWaitFor([&]() { return server.port() > 0; }, 5000));
    HtmlPageOpening page;
    page.basePath = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    page.bodyOnly = true;
    page.styleSheetUrls = {page.basePath + QStringLiteral("/site.css")};
    page.text = QStringLiteral("<p id=\"p\">Один два</p>");
    QString colour;
    QStringList listed;
    editPage(page, [&](TFEditorHTML *e) {
        // The page opens in code mode, and the sheet is applied in the visual document.
        e->action(QStringLiteral("ACodeEditor"))->trigger();
        // The colour shows that the browser has loaded the sheet, apart from what the dialog can
        // read of it.
        colour = e->bridge()->computedStyle(e->bridge()->elementById(QStringLiteral("p")), QStringLiteral("color"));
        selectChars(e, QStringLiteral("p"), 0, 4);
        ModalLayer::pushDialogAnswer([&](QDialog *d) {
            // The names are collected parent first, so the nested groups can be checked as one
            // list.
            for (QTreeWidgetItemIterator it(static_cast<TFEditorHTMLStyle *>(d)->tree()); *it; ++it)
                listed << (*it)->text(0);
            return int(QDialog::Rejected);
        });
        trigger(e, "AClassSetSpan");
        return save(e);
    });
    QCOMPARE(colour, QStringLiteral("rgb(4, 5, 6)"));
    // The names are grouped at the underscores: "remote" holds .remote_box, and "box" holds
    // .remote_box_title. The rule for p names no class and is not listed.
    QCOMPARE(listed, (QStringList{QStringLiteral("remote"), QStringLiteral(".remote_box"), QStringLiteral("box"),
                                  QStringLiteral(".remote_box_title")}));
    QVERIFY(server.requests() >= 2); // the browser's and the class dialog's
}

// Sends real key presses to the focused widget, in code mode and then in visual mode, instead of
// triggering the actions. This finds keys that the memo or the page would keep for itself.
void TestHtmlFormat::shortcutsReachTheCommands()
{
    QString bolded;
    QString afterClassKey;
    QStringList dialogs;
    QString visual;
    editElement(QStringLiteral("<p id=\"p\">abc</p>"), false, [&](TFEditorHTML *e) {
        SyntaxEditor *memo = e->memo();
        // Shortcuts work in the active window (the offscreen platform moves activation on its own).
        const auto activate = [e](QWidget *focus) {
            QApplication::setActiveWindow(e);
            focus->setFocus();
        };
        activate(memo);
        // The opening tag has 10 characters, so this selects "abc".
        memo->setSelection(10, 3);
        QTest::keyClick(memo, Qt::Key_B, Qt::ControlModifier);
        bolded = memo->text();
        // The memo's own command of the key (a copy of the line) gives way to the class command.
        memo->setSelection(0, 1);
        // The class dialog is refused, so any change of the text would be the memo's own handling
        // of the key.
        ModalLayer::pushDialogAnswer([](QDialog *) { return int(QDialog::Rejected); });
        activate(memo);
        QTest::keyClick(memo, Qt::Key_D, Qt::ControlModifier);
        afterClassKey = memo->text();
        // Enter in a dialog's field confirms it.
        memo->setSelection(0, 1);
        ModalLayer::pushDialogAnswer([](QDialog *d) {
            QLineEdit *href = field<QLineEdit>(d, "DBEHref");
            href->setFocus();
            QTest::keyClick(href, Qt::Key_Return);
            return d->result();
        });
        activate(memo);
        QTest::keyClick(memo, Qt::Key_L, Qt::ControlModifier);
        // Taken here so that the last entry is the link dialog opened by the key just before.
        dialogs = ModalLayer::shownDialogs();
        // Drops what the confirmed link dialog wrote and gives visual mode a known text.
        memo->setText(bolded);
        e->action(QStringLiteral("ACodeEditor"))->trigger();
        selectChars(e, QStringLiteral("p"), 0, 3);
        // The browser widget passes its focus to an inner widget, and keys have to be sent there
        // to reach the page.
        QWidget *page = e->browser()->focusProxy();
        activate(page);
        QTest::keyClick(page, Qt::Key_U, Qt::ControlModifier);
        visual = inner(e, QStringLiteral("p"));
        return save(e);
    });
    QCOMPARE(bolded, QStringLiteral("<p id=\"p\"><strong>abc</strong></p>"));
    QCOMPARE(afterClassKey, bolded);
    QVERIFY(dialogs.contains(QStringLiteral("FEditorHTMLStyle")));
    QVERIFY(dialogs.contains(QStringLiteral("FEditorHTMLLink")));
    // The link dialog came last, so the class dialog belongs to the earlier key.
    QVERIFY(dialogs.endsWith(QStringLiteral("FEditorHTMLLink")));
    // The selected text lies inside strong, so the underline is made within it.
    QCOMPARE(visual, QStringLiteral("<strong><u>abc</u></strong>"));
}

int main(int argc, char *argv[])
{
    // Has to come before the QApplication that follows, so that the application starts with these
    // settings.
    EmbeddedBrowser::prepareProcess();
    QApplication app(argc, argv);
    TestHtmlFormat test;
    // The exit code is the number of failed tests, 0 when all have passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_htmlformat.moc"
