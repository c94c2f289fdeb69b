/*
 * Drives TFServerGo with Qt Test against the fixture's local server: a test opens a transfer,
 * selects a script, fills parameters or an XML body, runs a command, then checks the answer, the
 * dialogs, the window's controls and what the server received. One GatewayFixture is shared by the
 * tests, with init() starting it before a test and cleanup() closing a transfer left open. Dialogs
 * are scripted: their answers must be queued before the call that shows them, and the shown boxes
 * are read back afterwards. Named switches make the server misbehave, while the file download test
 * brings its own ScriptedServer. The XML scanner and upload plan tests run on data rows and open
 * no transfer.
 */
#include "GatewayFixture.h"
#include "ScriptedServer.h"

#include "exchange/TransferAnimation.h"
#include "exchange/UploadPlan.h"
#include "exchange/XmlScanner.h"
#include "exchange/XmlElement.h"
#include "platform/os/IniFile.h"
#include "platform/ui/ModalLayer.h"
#include "shell/MainGeometry.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

using Entries = QList<QPair<QString, QByteArray>>;
// Lets QTest::addColumn and QFETCH carry the list, which pairs a path inside an archive with the
// bytes of that file. The macro has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(Entries)

namespace {

// A file that is missing or cannot be opened reads as empty bytes, the same as an empty file. The
// download test relies on this: a refused entry that was not written compares unequal to its
// non-empty content.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

using ModalLayer::IdNo;
using ModalLayer::IdOk;
using ModalLayer::IdYes;

// Qt Test runs the slots in the order they are declared, on one object. init() and cleanup()
// surround each test function, and for a test with a _data slot they surround each row.
class TestGateway : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void oneTransferAtATime();
    void wantAbortSendsNothing();
    void buffersAndLimits();
    void errorKeywordShownAndBuffersEmptied();
    void noAnswerRepeatYesThenNo();
    void noAnswerWithoutRepeatFlag();
    void missingQuestionTextNeverRepeats();
    void unknownAnswerOpensTheLog();
    void backupSoonSendsAgain();
    void hardStopAfterTheLongWait();
    void stopControlsUsableWhileWaiting();
    void failedTransferLeavesNothingDisabled();
    void progressKinds();
    void clockText();
    void countRows();
    void bodyThatCannotBeBuiltIsNotSent();
    void scannerAgreesWithAFullParser_data();
    void scannerAgreesWithAFullParser();
    void uploadPlan_data();
    void uploadPlan();
    void requestLogWindow();
    void fileAnswerWritesOnlyWhatWasAsked_data();
    void fileAnswerWritesOnlyWhatWasAsked();

private:
    // The controls are private to the gateway window, so they are found by object name. A renamed
    // control gives a null pointer here, and the tests dereference the result unchecked.
    QCheckBox *wantAbort() const { return f->gateway->findChild<QCheckBox *>(QStringLiteral("DBCBWantAbort")); }
    QPushButton *button(const char *name) const
    {
        return f->gateway->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    QProgressBar *bar(const char *name) const
    {
        return f->gateway->findChild<QProgressBar *>(QString::fromLatin1(name));
    }
    QString label(const char *name) const { return f->gateway->findChild<QLabel *>(QString::fromLatin1(name))->text(); }
    // The simplest complete command, for checking that an open transfer still works. The callers
    // begin the transfer themselves.
    bool echo();

    // Created once in initTestCase() and kept for the run. A test that points
    // params->connection.url elsewhere puts the server's own url back when it is done.
    std::unique_ptr<GatewayFixture> f;
};

void TestGateway::initTestCase()
{
    f = std::make_unique<GatewayFixture>();
}

// When a check fails here, Qt Test does not run the test function, so a server that did not start
// is reported once with its own error text.
void TestGateway::init()
{
    QString error;
    QVERIFY2(f->start(&error), qPrintable(error));
    // A switch set with a count of -1 does not run out by itself, so it has to be removed before
    // the next test talks to the same server.
    QVERIFY(f->server.clearSwitch());
    // The queued answers and the record of shown boxes belong to the process, not to a test. A
    // leftover answer would be given to the first box of the next test.
    ModalLayer::clearAnswers();
    ModalLayer::clearShown();
    ModalLayer::setAnswering(true);
}

// Runs after a failed test too. A failing QVERIFY or QCOMPARE leaves the test function at once,
// which skips the EndTransfer further down and would leave the form disabled for the next test.
void TestGateway::cleanup()
{
    ModalLayer::setAnswering(false);
    // The form that opened the transfer has to be passed: for another window EndTransfer leaves
    // the transfer running, as oneTransferAtATime() shows.
    if (f->gateway->transferRunning())
        f->gateway->EndTransfer(f->gateway->CallingForm());
    // Database errors are collected by the fixture rather than raised, so this turns an error that
    // no check in the test noticed into a failure.
    QVERIFY(f->dbErrors.isEmpty());
}

bool TestGateway::echo()
{
    // Selecting the script comes first because it empties the request buffers, so nothing left
    // over from an earlier command goes out with this one. The flags are 0, so a missing answer is
    // not offered for repeating.
    f->gateway->SelectScript(QStringLiteral("sc_table.php"));
    return f->gateway->RunCommand(QStringLiteral("TEST_ECHO"), 0);
}

void TestGateway::oneTransferAtATime()
{
    TFServerGo *g = f->gateway.get();
    QWidget *form = f->form.get();
    QVERIFY(g->BeginTransfer(form));
    QVERIFY(!form->isEnabled());
    QVERIFY(g->isVisible());
    QVERIFY(f->busy.busy);
    QCOMPARE(g->CallingForm(), form);
    QVERIFY(!wantAbort()->isHidden());
    QVERIFY(button("BTerminate")->isHidden());
    QVERIFY(button("BFileLoadAbort")->isHidden());

    // A second caller is refused and the first transfer goes on untouched.
    auto other = GatewayFixture::editWindow(QStringLiteral("FOther"));
    // The box is modal and shown inside BeginTransfer, so its answer has to be waiting before the
    // call.
    ModalLayer::pushBoxAnswer(IdOk);
    QVERIFY(!g->BeginTransfer(other.get()));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("ServerBusy")});
    QVERIFY(other->isEnabled());
    QCOMPARE(g->CallingForm(), form);
    QVERIFY(echo());

    // Ending for another window only enables it and clears the busy flag.
    other->setEnabled(false);
    g->EndTransfer(other.get());
    QVERIFY(other->isEnabled());
    QVERIFY(!f->busy.busy);
    QVERIFY(g->isVisible());
    QVERIFY(!form->isEnabled());

    g->EndTransfer(form);
    QVERIFY(form->isEnabled());
    QVERIFY(!g->isVisible());
    QVERIFY(!g->transferRunning());
    QVERIFY(g->XMLData.isNull());
    // Ending fills the task bar whatever was done before, so the value is compared with the bar's
    // own maximum and not with a number of steps.
    QCOMPARE(bar("QPBTask")->value(), bar("QPBTask")->maximum());
    QCOMPARE(label("LWork"), QStringLiteral("Done"));
}

// A tick set before RunCommand cancels exactly one command. The command counts as failed, its
// parameters are dropped and the tick is taken back, yet no box appears, not even with the repeat
// flag, because the user asked for the stop.
void TestGateway::wantAbortSendsNothing()
{
    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    // A marker that shows the cancelled command leaves the last answer alone; an answer that was
    // cleared would differ from it.
    f->gateway->AnswerText = QStringLiteral("earlier");
    wantAbort()->setChecked(true);
    f->gateway->SelectScript(QStringLiteral("sc_table.php"));
    f->gateway->AddParam(QStringLiteral("a"), QStringLiteral("b"));
    QVERIFY(!f->gateway->RunCommand(QStringLiteral("TEST_ECHO"), TFServerGo::RepeatOnNoAnswer));
    QVERIFY(!f->gateway->Success);
    QVERIFY(!wantAbort()->isChecked());
    QCOMPARE(f->gateway->AnswerText, QStringLiteral("earlier"));
    QVERIFY(f->sentCommands().isEmpty());
    QVERIFY(f->gateway->ParamList.isEmpty());
    QVERIFY(ModalLayer::shownKeys().isEmpty());
    // The next command goes out as usual.
    QVERIFY(echo());
}

// The limits come from the shop's ini when SelectScript runs, so a value written later has no
// effect until the next SelectScript. A value that is not a number falls back to a default: "junk"
// gives 3000 for MaxGetInstr.
void TestGateway::buffersAndLimits()
{
    f->settings.WriteShopIni(QStringLiteral("DataTransfer"), QStringLiteral("MaxPostInstr"), QStringLiteral("250"));
    f->settings.WriteShopIni(QStringLiteral("DataTransfer"), QStringLiteral("MaxGetInstr"), QStringLiteral("junk"));
    f->settings.WriteShopIni(QStringLiteral("DataTransfer"), QStringLiteral("MaxFileSize"), QStringLiteral("64"));
    f->settings.WriteShopIni(QStringLiteral("DataTransfer"), QStringLiteral("FileReSend"), QStringLiteral("True"));
    TFServerGo *g = f->gateway.get();
    // Left over on purpose: SelectScript has to drop the options and the file list of whatever was
    // prepared before.
    g->Options = QStringLiteral("stale");
    g->FileList << QStringLiteral("/x");
    g->SelectScript(QStringLiteral("sc_table.php"));
    QCOMPARE(g->ScriptPath, QStringLiteral("/system/core/sc_table.php"));
    QCOMPARE(g->MaxPostInstr, 250);
    QCOMPARE(g->MaxGetInstr, 3000);
    QCOMPARE(g->MaxFileSize, 64);
    QVERIFY(g->FileReSend);
    QVERIFY(g->Options.isEmpty());
    QVERIFY(g->FileList.isEmpty());
    // The flag is compared with its case: "True" switches it on, "true" leaves it off.
    f->settings.WriteShopIni(QStringLiteral("DataTransfer"), QStringLiteral("FileReSend"), QStringLiteral("true"));
    g->SelectScript(QStringLiteral("sc_table.php"));
    QVERIFY(!g->FileReSend);

    // Values go UTF-8 and form-URL-encoded, names as they are; ready lines as they stand.
    g->AddParam(QStringLiteral("city"), QStringLiteral("Москва и Тула"));
    g->AddParams({QStringLiteral("raw=a%20b")});
    // Each Cyrillic letter is two bytes in UTF-8, so the first one becomes %D0%9C, and a blank
    // becomes a plus sign. The ready line keeps its %20; encoding it a second time would turn it
    // into %2520.
    QCOMPARE(g->ParamList,
             (QStringList{QStringLiteral("city=%D0%9C%D0%BE%D1%81%D0%BA%D0%B2%D0%B0+%D0%B8+%D0%A2%D1%83%D0%BB%D0%B0"),
                          QStringLiteral("raw=a%20b")}));
    QVERIFY(g->BeginTransfer(f->form.get()));
    g->Options = QStringLiteral("for_command=PUT_DEMO");
    QVERIFY(g->RunCommand(QStringLiteral("TEST_ECHO"), 0));
    // The echo command answers with an XML description of the request it received, so these checks
    // see the options, the limit and the decoded parameter from the server's side.
    QDomDocument doc;
    QVERIFY(doc.setContent(g->AnswerText));
    const QDomElement e = doc.documentElement();
    QCOMPARE(e.attribute(QStringLiteral("options")), QStringLiteral("for_command=PUT_DEMO"));
    QCOMPARE(e.attribute(QStringLiteral("max_post_instr")), QStringLiteral("250"));
    QCOMPARE(e.firstChildElement(QStringLiteral("PARAM")).attribute(QStringLiteral("value")),
             QStringLiteral("Москва и Тула"));
    // Sending empties the parameters and options but keeps the script path. That is why several
    // tests run a second command without selecting the script again.
    QVERIFY(g->ParamList.isEmpty());
    QVERIFY(g->Options.isEmpty());
    QCOMPARE(g->ScriptPath, QStringLiteral("/system/core/sc_table.php"));
}

// The server's error answer is a keyword, a colon and a detail. The keyword picks the message, and
// the detail alone goes into both the box and AnswerText.
void TestGateway::errorKeywordShownAndBuffersEmptied()
{
    QVERIFY(f->server.setSwitch(QStringLiteral("keyword"), QStringLiteral("SQL_ERROR:no such column: price2")));
    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    f->gateway->SelectScript(QStringLiteral("sc_table.php"));
    f->gateway->AddParam(QStringLiteral("x"), QStringLiteral("1"));
    // Set only to be cleared: a folder that survived a failed command would apply to the next one.
    f->gateway->SetExtractFolder(f->shop.filePath(QStringLiteral("unused")));
    ModalLayer::pushBoxAnswer(IdOk);
    // The repeat flag covers a missing answer. An error keyword is an answer, so the box has just
    // an OK button and the command is not offered again.
    QVERIFY(!f->gateway->RunCommand(QStringLiteral("TEST_ECHO"), TFServerGo::RepeatOnNoAnswer));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("SqlError")});
    const ModalLayer::ShownBox shown = ModalLayer::shownBoxes().first();
    QCOMPARE(shown.text, QStringLiteral("Server database error: no such column: price2"));
    QCOMPARE(shown.title, QStringLiteral("Server exchange"));
    QCOMPARE(shown.style, ModalLayer::MbOk | ModalLayer::MbIconError);
    QCOMPARE(f->gateway->AnswerText, QStringLiteral("no such column: price2"));
    QVERIFY(f->gateway->ParamList.isEmpty());
    QVERIFY(f->gateway->ExtractFolder.isEmpty());
}

void TestGateway::noAnswerRepeatYesThenNo()
{
    // Without a count the switch below works for one answer. The first sending gets nothing, Yes
    // repeats it and the second sending is answered, which makes two commands at the server for
    // one RunCommand.
    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    // Yes sends the command again, and the second try gets its answer.
    QVERIFY(f->server.setSwitch(QStringLiteral("empty")));
    ModalLayer::pushBoxAnswer(IdYes);
    f->gateway->SelectScript(QStringLiteral("sc_table.php"));
    QVERIFY(f->gateway->RunCommand(QStringLiteral("TEST_ECHO"), TFServerGo::RepeatOnNoAnswer));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("NoAnswerRepeat")});
    QCOMPARE(ModalLayer::shownBoxes().first().style, ModalLayer::MbYesNo | ModalLayer::MbIconQuestion);
    QCOMPARE(f->sentCommands().size(), 2);

    // No ends the command as failed.
    ModalLayer::clearShown();
    // With -1 the server stays silent, so only the No ends this command.
    QVERIFY(f->server.setSwitch(QStringLiteral("empty"), QString(), -1));
    ModalLayer::pushBoxAnswer(IdNo);
    QVERIFY(!f->gateway->RunCommand(QStringLiteral("TEST_ECHO"), TFServerGo::RepeatOnNoAnswer));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("NoAnswerRepeat")});
    // The list of sent commands goes on growing within a test: two from the first part and one
    // from this part.
    QCOMPARE(f->sentCommands().size(), 3);
}

void TestGateway::noAnswerWithoutRepeatFlag()
{
    QVERIFY(f->server.setSwitch(QStringLiteral("empty"), QString(), -1));
    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    ModalLayer::pushBoxAnswer(IdOk);
    f->gateway->SelectScript(QStringLiteral("sc_table.php"));
    // Without the repeat flag the same silence gives an error box with a single OK and one
    // sending. The flag belongs to the caller because not every command may be sent twice.
    QVERIFY(!f->gateway->RunCommand(QStringLiteral("TEST_ECHO"), 0));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("NoAnswer")});
    QCOMPARE(ModalLayer::shownBoxes().first().style, ModalLayer::MbOk | ModalLayer::MbIconError);
    QCOMPARE(f->sentCommands().size(), 1);
}

void TestGateway::missingQuestionTextNeverRepeats()
{
    // A language set without the question: nothing can be asked, so nothing is repeated unasked.
    f->gateway->LangMessages.removeIf(
        [](const QString &line) { return line.startsWith(QLatin1String("NoAnswerRepeat=")); });
    QVERIFY(f->server.setSwitch(QStringLiteral("empty"), QString(), -1));
    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    f->gateway->SelectScript(QStringLiteral("sc_table.php"));
    QVERIFY(!f->gateway->RunCommand(QStringLiteral("TEST_ECHO"), TFServerGo::RepeatOnNoAnswer));
    QCOMPARE(f->sentCommands().size(), 1);
    // No answer was queued and no box may appear. The command ends as failed without a question
    // and without a second sending.
    QVERIFY(ModalLayer::shownKeys().isEmpty());
}

void TestGateway::unknownAnswerOpensTheLog()
{
    int opened = 0;
    f->gateway->showRequestLog = [&] { ++opened; };
    // The count of 2 serves the two commands that follow: one where the log is accepted and one
    // where it is declined.
    QVERIFY(f->server.setSwitch(QStringLiteral("junk"), QStringLiteral("<b>Fatal error</b>"), 2));
    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    f->gateway->SelectScript(QStringLiteral("sc_table.php"));
    ModalLayer::pushBoxAnswer(IdYes);
    // An unreadable answer still is an answer, so in spite of the repeat flag the question is
    // about opening the log, not about sending again. The text is kept whole in AnswerText for
    // inspection.
    QVERIFY(!f->gateway->RunCommand(QStringLiteral("TEST_ECHO"), TFServerGo::RepeatOnNoAnswer));
    QCOMPARE(ModalLayer::shownBoxes().first().key, QStringLiteral("UnknowAnswer"));
    QCOMPARE(ModalLayer::shownBoxes().first().style, ModalLayer::MbYesNo | ModalLayer::MbIconError);
    QCOMPARE(opened, 1);
    QCOMPARE(f->gateway->AnswerText, QStringLiteral("<b>Fatal error</b>"));
    ModalLayer::pushBoxAnswer(IdNo);
    QVERIFY(!f->gateway->RunCommand(QStringLiteral("TEST_ECHO"), 0));
    // Still one: a No must not call the handler.
    QCOMPARE(opened, 1);

    // Without a handler of the main window the log window itself comes up.
    f->gateway->showRequestLog = nullptr;
    // With no text given, the server's junk answer is "xx", which the log check below looks for.
    QVERIFY(f->server.setSwitch(QStringLiteral("junk")));
    ModalLayer::pushBoxAnswer(IdYes);
    QVERIFY(!f->gateway->RunCommand(QStringLiteral("TEST_ECHO"), 0));
    QVERIFY(f->log->isVisible());
    QVERIFY(f->log->MLog()->toPlainText().contains(QStringLiteral("Answer => xx")));
    f->log->hide();
}

void TestGateway::backupSoonSendsAgain()
{
    // Two warnings, then a normal answer. RunCommand sends the command again after each OK, so one
    // call makes three sendings and still ends as a success. The repeat flag is not needed for
    // this, as the 0 below shows.
    QVERIFY(f->server.setSwitch(QStringLiteral("keyword"), QStringLiteral("BACKUP_SOON 03:00"), 2));
    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    f->gateway->SelectScript(QStringLiteral("sc_table.php"));
    ModalLayer::pushBoxAnswer(IdOk);
    ModalLayer::pushBoxAnswer(IdOk);
    QVERIFY(f->gateway->RunCommand(QStringLiteral("TEST_ECHO"), 0));
    QCOMPARE(ModalLayer::shownKeys(), (QStringList{QStringLiteral("BackupSoon"), QStringLiteral("BackupSoon")}));
    QCOMPARE(ModalLayer::shownBoxes().first().text,
             QStringLiteral("Backup soon: 03:00. The command will be sent again"));
    QCOMPARE(ModalLayer::shownBoxes().first().style, ModalLayer::MbOk | ModalLayer::MbIconWarning);
    QCOMPARE(f->sentCommands().size(), 3);
}

void TestGateway::hardStopAfterTheLongWait()
{
    // The answer is held back for 5000 ms, longer than the 4000 ms allowed below. A return in time
    // therefore comes from the stop button and not from the late answer.
    QVERIFY(f->server.setSwitch(QStringLiteral("delay"), QString(), 1, 5000));
    // With a wait of 0 seconds the hard stop is offered straight away, in place of the abort tick
    // box, instead of after a real wait.
    f->gateway->setHardStopSeconds(0);
    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    f->gateway->SelectScript(QStringLiteral("sc_table.php"));
    bool offered = false;
    QTimer poll;
    poll.setInterval(50);
    // RunCommand does not return while it waits, but it keeps events running, so this timer can
    // act as the user in the middle of the request. A failing check in here leaves only the
    // lambda, though Qt Test still records the failure.
    connect(&poll, &QTimer::timeout, this, [&] {
        // The timer ticks every 50 ms and the button stays visible after the click, so the flag
        // keeps it to one click.
        if (!offered && !button("BTerminate")->isHidden()) {
            offered = true;
            QVERIFY(wantAbort()->isHidden());
            QVERIFY(button("BTerminate")->isEnabled());
            QTest::mouseClick(button("BTerminate"), Qt::LeftButton);
        }
    });
    poll.start();
    // Meant for the box that reports the stop. The repeat flag passed below must not turn a stop
    // by the user into a question about repeating.
    ModalLayer::pushBoxAnswer(IdOk);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!f->gateway->RunCommand(QStringLiteral("TEST_ECHO"), TFServerGo::RepeatOnNoAnswer));
    poll.stop();
    QVERIFY(offered);
    QVERIFY(timer.elapsed() < 4000);
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("Terminated")});
    // The stop button stays until the transfer ends; the next command runs on a fresh worker.
    QVERIFY(!button("BTerminate")->isHidden());
    // Back to a long wait, so the echo gets its answer before the hard stop is offered.
    f->gateway->setHardStopSeconds(30);
    QVERIFY(echo());
    QCOMPARE(f->log->engine()->SlotIndex(), 2);
    f->gateway->EndTransfer(f->form.get());
    QVERIFY(button("BTerminate")->isHidden());
    QVERIFY(f->form->isEnabled());
}

void TestGateway::stopControlsUsableWhileWaiting()
{
    // The answer takes 600 ms and the click comes after 200 ms, so the click falls inside the
    // wait.
    QVERIFY(f->server.setSwitch(QStringLiteral("delay"), QString(), 1, 600));
    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    f->gateway->SelectScript(QStringLiteral("sc_table.php"));
    bool checked = false;
    QTimer::singleShot(200, this, [&] {
        // Mid-request: the caller is disabled, the gateway's stop controls are not.
        QVERIFY(!f->form->isEnabled());
        QVERIFY(f->gateway->isEnabled());
        QVERIFY(wantAbort()->isVisible());
        QVERIFY(wantAbort()->isEnabled());
        QVERIFY(f->gateway->isStopControl(wantAbort()));
        QVERIFY(!f->gateway->isStopControl(f->form.get()));
        // A check box reacts only on its indicator and text. The default click goes to the middle
        // of the widget, which may lie beyond the text, so the click is placed 6 pixels from the
        // left edge at half height.
        QTest::mouseClick(wantAbort(), Qt::LeftButton, {}, QPoint(6, wantAbort()->height() / 2));
        checked = wantAbort()->isChecked();
    });
    // The tick came too late for this command, which was already on its way, so it still ends as a
    // success.
    QVERIFY(f->gateway->RunCommand(QStringLiteral("TEST_ECHO"), 0));
    // Also proves that the timer fired; otherwise the checks in the lambda would never have run.
    QVERIFY(checked);
    // The tick stops the next command before it is sent.
    QVERIFY(!f->gateway->RunCommand(QStringLiteral("TEST_ECHO"), 0));
    QCOMPARE(f->sentCommands().size(), 1);
}

void TestGateway::failedTransferLeavesNothingDisabled()
{
    // A dead server and a check-out: refused with a message, and everything comes back.
    f->params->connection.url = QStringLiteral("http://127.0.0.1:1");
    ModalLayer::pushBoxAnswer(IdNo);
    int userId = -1;
    // The check-out opens and closes the transfer itself, which is why there is no BeginTransfer
    // before it. A failure on the way has to undo everything it opened: form, window, busy flag
    // and cursor.
    QVERIFY(!CheckOutTableSet(f->services(), f->form.get(), QStringLiteral("GET_DEMO"), QStringLiteral("PUT_DEMO"),
                              userId, 0));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("NoAnswerRepeat")});
    QVERIFY(f->form->isEnabled());
    QVERIFY(!f->gateway->isVisible());
    QVERIFY(f->gateway->isEnabled());
    QVERIFY(!f->busy.busy);
    QVERIFY(!f->form->findChild<QPushButton *>(QStringLiteral("BReadOnly"))->isEnabled());
    // Qt keeps override cursors on a stack. A null pointer means that every cursor set during the
    // transfer has been taken off again.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // A complete transfer after the failed one shows that no state was left behind that would
    // refuse or block it.
    f->params->connection.url = f->server.baseUrl();
    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    QVERIFY(echo());
    f->gateway->EndTransfer(f->form.get());
}

void TestGateway::progressKinds()
{
    // The first argument of ReportProgress is the kind of event, and the second, where given, is a
    // size. As the checks show, 2 opens a stage with its number of steps, 3 ends a step, 6 starts
    // waiting for the server, 4 sizes the progress bar and 5 moves it by one, while 7 and 8 count
    // finished rows and files.
    TFServerGo *g = f->gateway.get();
    QVERIFY(g->BeginTransfer(f->form.get()));
    QCOMPARE(label("LGoTime"), QStringLiteral("0:00:00"));
    QCOMPARE(label("LWork"), QStringLiteral("Starting"));
    QCOMPARE(label("LWhatDo"), QStringLiteral("Connecting to the server"));
    // The maximum is 1 and not 0, because a QProgressBar whose minimum and maximum are both 0
    // shows a moving busy display.
    QCOMPARE(bar("QPBTask")->maximum(), 1);
    QVERIFY(QApplication::overrideCursor());

    g->ReportProgress(2, 20, QStringLiteral("DoLock"));
    QCOMPARE(label("LWhatDo"), QStringLiteral("Locking the tables"));
    QCOMPARE(bar("QPBTask")->maximum(), 20);
    QCOMPARE(bar("QPBTask")->value(), 0);
    g->ReportProgress(3);
    g->ReportProgress(3);
    // Two finished steps out of 20 give the 10% in the statistics line below.
    QCOMPARE(bar("QPBTask")->value(), 2);
    QCOMPARE(label("LWork"), QStringLiteral("Processing data"));
    QCOMPARE(label("LStatistic"), QStringLiteral("Step 2 of 20 (10%)"));
    // A new stage resets the task bar.
    g->ReportProgress(2, 5, QStringLiteral("DoData"));
    QCOMPARE(bar("QPBTask")->value(), 0);
    QCOMPARE(bar("QPBTask")->maximum(), 5);

    g->ReportProgress(6);
    QCOMPARE(label("LWork"), QStringLiteral("Waiting for the server"));
    QCOMPARE(bar("QPBProgress")->maximum(), 100);
    auto *animation = g->findChild<TransferAnimation *>(QStringLiteral("AITransfer"));
    QVERIFY(animation->isActive());
    // The wait bar rises by itself on the clock.
    QTRY_VERIFY_WITH_TIMEOUT(bar("QPBProgress")->value() >= 10, 2000);
    g->ReportProgress(4, 3);
    QCOMPARE(bar("QPBProgress")->maximum(), 3);
    QCOMPARE(bar("QPBProgress")->value(), 0);
    g->ReportProgress(5);
    QCOMPARE(bar("QPBProgress")->value(), 1);
    // Five rows for the stage of five opened above fill the task bar, and the waiting animation
    // has stopped by then.
    for (int i = 0; i < 5; ++i)
        g->ReportProgress(7);
    QVERIFY(!animation->isActive());
    QCOMPARE(bar("QPBTask")->value(), 5);
    QVERIFY(label("LStatistic").startsWith(QStringLiteral("Rows: 5, done: 5")));
    g->ReportProgress(2, 4, QStringLiteral("DoTransferFile"));
    g->ReportProgress(6);
    // The size is in bytes: 3 * 1024 * 1024 is shown as 3.00 MB, so a megabyte here is 1024 times
    // 1024 bytes.
    g->ReportProgress(8, 3 * 1024 * 1024);
    QVERIFY(!animation->isActive());
    QCOMPARE(label("LWork"), QStringLiteral("Transferring files"));
    QCOMPARE(bar("QPBProgress")->value(), bar("QPBProgress")->maximum());
    QVERIFY(label("LStatistic").startsWith(QStringLiteral("Files: 4, sent: 1 (3.00 MB")));
    QTRY_VERIFY_WITH_TIMEOUT(label("LGoTime") == QStringLiteral("0:00:01"), 3000);

    g->EndTransfer(f->form.get());
    QCOMPARE(label("LWhatDo"), QStringLiteral("Finishing the exchange"));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestGateway::clockText()
{
    QCOMPARE(TFServerGo::ElapsedText(0), QStringLiteral("0:00:00"));
    QCOMPARE(TFServerGo::ElapsedText(59), QStringLiteral("0:00:59"));
    QCOMPARE(TFServerGo::ElapsedText(30 * 60), QStringLiteral("0:30:00"));
    QCOMPARE(TFServerGo::ElapsedText(90 * 60), QStringLiteral("1:30:00"));
    // A day or more keeps counting hours.
    QCOMPARE(TFServerGo::ElapsedText(25 * 3600 + 61), QStringLiteral("25:01:01"));
}

void TestGateway::countRows()
{
    QVERIFY(f->exec(QStringLiteral("INSERT INTO DEMO (ID, NAME, PRICE) VALUES (1, 'a', 5)")));
    QVERIFY(f->exec(QStringLiteral("INSERT INTO DEMO (ID, NAME, PRICE) VALUES (2, 'b', 50)")));
    QCOMPARE(f->gateway->CountRows(QStringLiteral("DEMO")), 2);
    // The table name is accepted in either case, and the condition leaves the row with price 50
    // out of the two.
    QCOMPARE(f->gateway->CountRows(QStringLiteral("demo"), QStringLiteral("price > 10")), 1);
    QCOMPARE(f->gateway->CountRows(QStringLiteral("V_DEMO_WORK_INSERT")), 0);
    // A name the schema does not know never reaches SQL.
    QCOMPARE(f->gateway->CountRows(QStringLiteral("NO_SUCH")), 0);
    // The text is looked up whole as a name, so anything appended to a table name makes it unknown
    // and the count is 0. For NO_SUCH the empty error list confirms it, because the database would
    // have reported a missing table.
    QCOMPARE(f->gateway->CountRows(QStringLiteral("DEMO WHERE 1=0 UNION SELECT 5 FROM RDB$DATABASE")), 0);
    QVERIFY(f->dbErrors.isEmpty());
}

void TestGateway::bodyThatCannotBeBuiltIsNotSent()
{
    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    f->gateway->SelectScript(QStringLiteral("sc_table.php"));
    // A body is built between BeginXml and EndXml. One failed part spoils the whole body, so that
    // the server does not get a table with rows missing.
    f->gateway->BeginXml();
    ModalLayer::pushBoxAnswer(IdOk);
    QVERIFY(
        !f->gateway->AddTableRows(QStringLiteral("Insert"), QStringLiteral("NO_SUCH"), QStringLiteral("demo"), 0, 10));
    f->gateway->EndXml();
    // The failure was already shown while the body was built. RunCommand returns false without a
    // second box, which is why one key is expected below.
    QVERIFY(!f->gateway->RunCommand(QStringLiteral("TEST_ECHO"), 0));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("UnknownTable")});
    QVERIFY(f->sentCommands().isEmpty());

    // A character the code page cannot carry: shown once, nothing sent, and the next body is fine again.
    ModalLayer::clearShown();
    f->gateway->BeginXml();
    f->gateway->AddCommand(QStringLiteral("Clear"), QStringLiteral("demo中"));
    ModalLayer::pushBoxAnswer(IdOk);
    f->gateway->EndXml();
    QVERIFY(!f->gateway->RunCommand(QStringLiteral("TEST_ECHO"), 0));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("CodePageChar")});
    QCOMPARE(ModalLayer::shownBoxes().first().text,
             QStringLiteral("The character \"中\" cannot be sent in the server's code page"));
    QVERIFY(f->sentCommands().isEmpty());
    // BeginXml also clears the mark of the failed body; without that this command would be refused
    // like the one before.
    f->gateway->BeginXml();
    f->gateway->AddCommand(QStringLiteral("Clear"), QStringLiteral("demo"));
    f->gateway->EndXml();
    QVERIFY(f->gateway->RunCommand(QStringLiteral("TEST_ECHO"), 0));
    QDomDocument doc;
    QVERIFY(doc.setContent(f->gateway->AnswerText));
    // The server returns the received body as escaped text inside its XML element. text() undoes
    // the escaping, so the command can be compared as it was sent.
    QVERIFY(doc.documentElement()
                .firstChildElement(QStringLiteral("XML"))
                .text()
                .contains(QStringLiteral("<COMMAND Name=\"Clear\" TableName=\"demo\"/>")));
}

// Well-formed rows are compared with Qt's own reader as well. For the broken rows the scanner has
// to report an error, and the same one however the text is cut.
void TestGateway::scannerAgreesWithAFullParser_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("wellFormed");
    QTest::newRow("rows") << "<A><TABLE Name=\"T\"><ROW id=\"1\" n='x'/><ROW id=\"2\"></ROW></TABLE></A>" << true;
    // The last reference lies beyond the 16-bit range and needs two QChars in a QString, so both
    // halves have to arrive in the value.
    QTest::newRow("references") << "<A x=\"a&amp;b&lt;&gt;&quot;&apos;&#65;&#x42;&#x1F600;\"/>" << true;
    // XML treats the two forms differently: a line break written as a reference stays a line
    // break, while a literal tab or line break in a value is read as a blank.
    QTest::newRow("line breaks in values") << "<A x=\"one&#10;two\" y=\"tab\tand\nbreak\"/>" << true;
    QTest::newRow("declaration, comments, text, cdata")
        << "<?xml version=\"1.0\"?><!-- c --><A>text <![CDATA[ <x> ]]><B/> &amp; </A><!-- end -->" << true;
    QTest::newRow("blanks around") << "  <A  x = \"1\"  >\n<B\ty='2'/></A >\n" << true;
    QTest::newRow("cyrillic names") << "<ТАБЛИЦА Имя=\"Чай\"/>" << true;
    // The name and value run over many refills of the buffer, with a reference right after 300
    // plain characters, so a scanner that lost its place on a refill would show it.
    QTest::newRow("long names and values")
        << "<ANSWER><TABLE Name=\"DEMO\"><ROW id=\"1\" note=\"" + QString(300, QLatin1Char('n')) +
               "&amp;x\"/><ROW id=\"2\"/></TABLE><!-- " + QString(40, QLatin1Char('c')) + " --></ANSWER>"
        << true;
    // The line break before the error matters because the error text is compared between all ways
    // of cutting, and a line counted twice or not at all would change its position.
    QTest::newRow("error on the third line") << "<A>\n<B/>\n  <C x=\"1\"></D></A>" << false;
    QTest::newRow("cut off") << "<A><B>" << false;
    QTest::newRow("crossed") << "<A><B></A></B>" << false;
    QTest::newRow("twice the same attribute") << "<A x=\"1\" x=\"2\"/>" << false;
    QTest::newRow("no quotes") << "<A x=1/>" << false;
    QTest::newRow("less-than in a value") << "<A x=\"<\"/>" << false;
    QTest::newRow("undeclared entity") << "<A>&nbsp;</A>" << false;
    QTest::newRow("bare ampersand") << "<A x=\"a & b\"/>" << false;
    QTest::newRow("two roots") << "<A/><B/>" << false;
    QTest::newRow("text outside") << "x<A/>" << false;
    QTest::newRow("no blank between attributes") << "<A x=\"1\"y=\"2\"/>" << false;
    QTest::newRow("forbidden character reference") << "<A x=\"&#0;\"/>" << false;
    QTest::newRow("control character") << QStringLiteral("<A x=\"a\x01\"/>") << false;
    QTest::newRow("empty") << "" << false;
}

void TestGateway::scannerAgreesWithAFullParser()
{
    QFETCH(QString, xml);
    QFETCH(bool, wellFormed);
    // Element names and attributes in document order, as each reader sees them, and the scanner's error.
    const auto read = [](XmlScanner &scanner) {
        QStringList seen;
        // readNextStartElement returns false at the end of the current element, so each level of
        // the recursion handles one element's children. It is a std::function because a plain
        // lambda cannot call itself by name.
        const std::function<void(int)> walk = [&](int depth) {
            while (scanner.readNextStartElement()) {
                QStringList attributes;
                for (int i = 0; i < scanner.attributeCount(); ++i)
                    attributes << scanner.attributeName(i).toString() + QLatin1Char('=') +
                                      scanner.attributeValue(i).toString();
                // One leading blank for each level makes wrong nesting visible, not just a wrong
                // order: a child and a sibling with the same name give different lines.
                seen << QString(depth, QLatin1Char(' ')) + scanner.name().toString() + QLatin1Char(' ') +
                            attributes.join(QLatin1Char(','));
                walk(depth + 1);
            }
        };
        walk(0);
        // Reads what is left, so that an error behind the last element counts too.
        scanner.readToEnd();
        // The error text is the last entry, empty on success. That way one comparison covers both
        // the elements and the error.
        return seen << scanner.errorString();
    };
    XmlScanner whole(xml);
    const QStringList ours = read(whole);
    QCOMPARE(!whole.hasError(), wellFormed);
    // The text in pieces, cut at every place: the same elements, or the same error at the same place.
    for (qsizetype piece : {1, 2, 3, 7}) {
        qsizetype given = 0;
        XmlScanner fed(
            [&](QString &buffer) {
                // False tells the scanner that the text has ended. The count can pass the size,
                // hence the greater-or-equal: 4 characters in pieces of 3 are given as 3 and 1,
                // and the count ends at 6.
                if (given >= xml.size())
                    return false;
                buffer += xml.mid(given, piece);
                given += piece;
                return true;
            },
            piece);
        QCOMPARE(read(fed), ours);
    }
    if (!wellFormed) {
        QVERIFY(!whole.errorString().isEmpty());
        return;
    }
    QStringList theirs;
    QXmlStreamReader reader(xml);
    // Starts at -1 so that the root, counted on entry, gets depth 0 like the first level of the
    // scanner's walk.
    int depth = -1;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            QStringList attributes;
            for (const QXmlStreamAttribute &a : reader.attributes())
                attributes << a.qualifiedName().toString() + QLatin1Char('=') + a.value().toString();
            theirs << QString(depth, QLatin1Char(' ')) + reader.name().toString() + QLatin1Char(' ') +
                          attributes.join(QLatin1Char(','));
        } else if (reader.isEndElement()) {
            --depth;
        }
    }
    QVERIFY(!reader.hasError());
    // The extra empty string stands for the scanner's empty error text, which read() puts at the
    // end of its list.
    QCOMPARE(ours, theirs << QString());
}

// In the plan, C0 clears table 0 and I0:0-1000 inserts its rows from 0 up to but not including
// 1000. A bar separates the documents.
void TestGateway::uploadPlan_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<int>("perDocument");
    QTest::addColumn<QString>("plan");
    // The first document is full after 1000 rows. The remaining 500 open the second one, which
    // still has room for the clearing and the 10 rows of table 1.
    QTest::newRow("1500 and 10 rows") << QList<int>{1500, 10} << 1000 << "C0 I0:0-1000 | I0:1000-1500 C1 I1:0-10";
    // Clearing table 1 would fit, since it counts no rows, but it moves to the next document
    // together with the rows that follow it.
    QTest::newRow("a table that fills the document") << QList<int>{1000, 10} << 1000 << "C0 I0:0-1000 | C1 I1:0-10";
    // An empty table still has to be cleared on the server, or its old rows would stay there.
    // Clearings take up no room, so all three share a document.
    QTest::newRow("all tables empty") << QList<int>{0, 0, 0} << 1000 << "C0 C1 C2";
    // Three rows leave room for one more out of four. Both clearings go in for free, then row 0 of
    // table 2 fills the document and row 1 opens the next.
    QTest::newRow("empty table between") << QList<int>{3, 0, 2} << 4 << "C0 I0:0-3 C1 C2 I2:0-1 | I2:1-2";
    // A limit of 0 is treated as 1; taken literally, no document could ever hold a row.
    QTest::newRow("limit below one") << QList<int>{2} << 0 << "C0 I0:0-1 | I0:1-2";
    QTest::newRow("no tables") << QList<int>{} << 1000 << "";
}

void TestGateway::uploadPlan()
{
    QFETCH(QList<int>, rows);
    QFETCH(int, perDocument);
    QFETCH(QString, plan);
    QStringList docs;
    for (const UploadDocument &doc : PlanUploadDocuments(rows, perDocument)) {
        QStringList steps;
        for (const UploadStep &s : doc)
            steps << (s.kind == UploadStep::Clear ? QStringLiteral("C%1").arg(s.table)
                                                  : QStringLiteral("I%1:%2-%3").arg(s.table).arg(s.from).arg(s.to));
        docs << steps.join(QLatin1Char(' '));
    }
    QCOMPARE(docs.join(QStringLiteral(" | ")), plan);
}

void TestGateway::requestLogWindow()
{
    TFLogView *log = f->log.get();
    QCOMPARE(log->objectName(), QStringLiteral("FLogView"));
    QCOMPARE(log->windowTitle(), QStringLiteral("Request log"));
    QVERIFY(log->minimumSize() == QSize(300, 200));
    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    // Enough commands to reach the log's limit, so that the oldest lines have to go.
    for (int i = 0; i < 40; ++i)
        QVERIFY(echo());
    f->gateway->EndTransfer(f->form.get());
    log->show();
    // Seventy lines at most, the newest last.
    QCOMPARE(log->MLog()->document()->blockCount(), 70);
    QVERIFY(log->MLog()->toPlainText().endsWith(QStringLiteral("</ECHO>")) ||
            log->MLog()->document()->lastBlock().text().contains(QStringLiteral("Answer =>")));
    // Esc hides it and loses nothing; the clear button empties it.
    QTest::keyClick(log, Qt::Key_Escape);
    QVERIFY(!log->isVisible());
    QCOMPARE(log->engine()->log().lines().size(), 70);
    log->show();
    // The frame is set while the window is visible, and hiding it further down writes the place to
    // the ini file. Reading the file before hide() would miss these numbers.
    MainGeometry::setFrameGeometry(log, QRect(120, 130, 500, 300));
    log->findChild<QPushButton *>(QStringLiteral("BLogClear"))->click();
    QVERIFY(log->MLog()->toPlainText().isEmpty());
    log->hide();
    // Its place, the frame, is kept in the shop's FormDesign.ini.
    IniFile ini(f->settings.formDesignFile());
    QCOMPARE(ini.readString(QStringLiteral("FLogView"), QStringLiteral("Width")), QStringLiteral("500"));
    QCOMPARE(ini.readString(QStringLiteral("FLogView"), QStringLiteral("Height")), QStringLiteral("300"));
    QVERIFY(!ini.readString(QStringLiteral("FLogView"), QStringLiteral("PixelsPerInch")).isEmpty());

    // A click on the transfer picture shows the log.
    log->hide();
    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    auto *animation = f->gateway->findChild<TransferAnimation *>(QStringLiteral("AITransfer"));
    QTest::mouseClick(animation, Qt::LeftButton);
    QVERIFY(log->isVisible());
    f->gateway->EndTransfer(f->form.get());
    log->hide();
}

// A row gives the archive's entries, the path expected in the refusal and the list of paths the
// caller allows. The check covers the archive as a whole: one path outside the list refuses all of
// it.
void TestGateway::fileAnswerWritesOnlyWhatWasAsked_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QString>("refused");     // empty: the answer is taken
    QTest::addColumn<QStringList>("allowed"); // empty: the file store, as a file download states it
    // A recognisable content, so that the test can tell whether an entry replaced a file of the
    // shop.
    const QByteArray hostile = "hostile";
    const QString stored = QStringLiteral("files/2024/01_02/03_04/a.txt");
    QTest::newRow("a file of the store") << Entries{{stored, "a"}} << QString() << QStringList();
    QTest::newRow("the local database") << Entries{{QStringLiteral("DATABASE.FDB"), hostile}}
                                        << QStringLiteral("DATABASE.FDB") << QStringList();
    QTest::newRow("the shop's settings") << Entries{{QStringLiteral("Shop.ini"), hostile}} << QStringLiteral("Shop.ini")
                                         << QStringList();
    QTest::newRow("a layout file") << Entries{{QStringLiteral("FormDesign.ini"), hostile}}
                                   << QStringLiteral("FormDesign.ini") << QStringList();
    QTest::newRow("outside the shop") << Entries{{QStringLiteral("../x"), hostile}} << QStringLiteral("../x")
                                      << QStringList();
    // The path starts with the store's folder but leads out of it, so comparing just the beginning
    // of the text would let it through.
    QTest::newRow("back out of the store") << Entries{{QStringLiteral("files/../Shop.ini"), hostile}}
                                           << QStringLiteral("files/../Shop.ini") << QStringList();
    QTest::newRow("beside the store") << Entries{{QStringLiteral("notes.txt"), hostile}} << QStringLiteral("notes.txt")
                                      << QStringList();
    QTest::newRow("a good file and a bad one")
        << Entries{{stored, "a"}, {QStringLiteral("Shop.ini"), hostile}} << QStringLiteral("Shop.ini") << QStringList();
    // What a backup expects: its dump and the modules folder, and still never the shop's own files.
    const QStringList backup{QStringLiteral("dump.sql"), QStringLiteral("modules/")};
    QTest::newRow("a backup's dump") << Entries{{QStringLiteral("dump.sql"), "dump"}} << QString() << backup;
    QTest::newRow("a backup's modules") << Entries{{QStringLiteral("modules/shop/config.xml"), "<c/>"},
                                                   {QStringLiteral("modules/shop/index.php"), "<?php"}}
                                        << QString() << backup;
    QTest::newRow("a store file the backup does not expect")
        << Entries{{QStringLiteral("files/x.txt"), "x"}} << QStringLiteral("files/x.txt") << backup;
    // The caller's list can widen what is accepted but not as far as the shop's own settings.
    QTest::newRow("the settings, even when named")
        << Entries{{QStringLiteral("Shop.ini"), "hostile"}} << QStringLiteral("Shop.ini")
        << QStringList{QStringLiteral("Shop.ini")};
}

void TestGateway::fileAnswerWritesOnlyWhatWasAsked()
{
    QFETCH(Entries, entries);
    QFETCH(QString, refused);
    QFETCH(QStringList, allowed);
    const QString shop = f->settings.shopFolder();
    // Files taken in an earlier row would otherwise look as if this answer had written them. The
    // names are joined without a separator because the shop folder already ends with one.
    for (const char *folder : {"files", "modules"})
        QVERIFY(QDir(shop + QLatin1String(folder)).removeRecursively());
    f->settings.WriteShopIni(QStringLiteral("DataTransfer"), QStringLiteral("MaxFileSize"), QStringLiteral("500"));
    QVERIFY(f->exec(QStringLiteral("INSERT INTO DEMO (ID, NAME) VALUES (1, 'kept')")));
    // Inserting with a fixed ID does not move the generator. Setting it to 1 keeps the next
    // generated number from colliding with the row just added.
    QVERIFY(f->exec(QStringLiteral("SET GENERATOR GEN_DEMO_ID TO 1")));
    // Taken after the row is added and before the download, so that any later difference comes
    // from the answer.
    const QStringList before = f->localState();
    const QByteArray settingsBefore = fileBytes(f->settings.shopIniFile());
    // Whatever is asked, the server returns this row's archive. The entries are held by reference,
    // which works because the server ends with this function.
    ScriptedServer server([&](const QString &, int) { return ScriptedServer::zipFileAnswer(entries); });
    QVERIFY(server.listen());
    f->params->connection.url = server.baseUrl();

    QVERIFY(f->gateway->BeginTransfer(f->form.get()));
    f->gateway->SelectScript(QStringLiteral("sc_table.php"));
    f->gateway->AddParam(QStringLiteral("file1"), QStringLiteral("files/2024/01_02/03_04/a.txt"));
    // The short form is what a plain file download uses and accepts only the file store; the long
    // form replaces that with the caller's list.
    if (allowed.isEmpty())
        f->gateway->SetExtractFolder(shop);
    else
        f->gateway->SetExtractFolder(shop, allowed);
    // Needed only when the answer is refused. In the other rows it stays in the queue until init()
    // clears it.
    ModalLayer::pushBoxAnswer(IdOk);
    const bool taken = f->gateway->RunCommand(QStringLiteral("DOWNLOAD_FILES"), 0);
    f->gateway->EndTransfer(f->form.get());

    QCOMPARE(taken, refused.isEmpty());
    for (const auto &e : entries) {
        // cleanPath resolves the dots, so for "../x" the test looks beside the shop folder, where
        // such a file would really land.
        const QByteArray now = fileBytes(QDir::cleanPath(shop + QLatin1Char('/') + e.first));
        // A refused answer writes nothing of it, not even its harmless files.
        QCOMPARE(now == e.second, refused.isEmpty());
    }
    if (!refused.isEmpty()) {
        QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("ZipEntryRefused")});
        QVERIFY2(ModalLayer::shownBoxes().first().text.contains(refused),
                 qPrintable(ModalLayer::shownBoxes().first().text));
        QVERIFY(f->log->engine()->log().lines().last().endsWith(QStringLiteral("Answer => REFUSED_ZIP_FILE")));
    }
    // The shop is untouched: its settings, its database file and what the database holds.
    QCOMPARE(fileBytes(f->settings.shopIniFile()), settingsBefore);
    QVERIFY(!fileBytes(shop + QStringLiteral("DATABASE.FDB")).startsWith("hostile"));
    QCOMPARE(f->localState(), before);
    // Unchanged rows alone would not show a damaged database file or a moved generator, so a real
    // insert is tried as well.
    QVERIFY(f->nextInsertSucceeds());
    // The scripted server stops when this function returns, so the shared fixture has to point at
    // its own server again.
    f->params->connection.url = f->server.baseUrl();
}

// Creates the QApplication that the windows need and runs the slots. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestGateway)
#include "tst_gateway.moc"
