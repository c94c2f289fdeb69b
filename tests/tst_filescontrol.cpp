/*
 * Drives the site files window from end to end: each window test seeds rows of FILES_DEMO under an
 * element id, opens the modal window on it, works it through actions and pages, and compares the
 * database, the stored files and the boxes shown. Answers to dialogs and boxes go into the
 * ModalLayer queue before the step that raises them, because that step does not return until it is
 * answered. The program, its database and the window outlive the single tests, so the tests keep
 * apart by element id and by deleting their own rows first. The remaining tests check the text
 * decoding and the table name rules without opening the window.
 */
#include "ProgramFixture.h"
#include "ShopServer.h"

#include "app/TFMain.h"
#include "content/files/FilesTables.h"
#include "content/picture/PictureFormatXml.h"
#include "content/picture/PictureFrameView.h"
#include "content/files/TFFilesControl.h"
#include "content/files/TFFilesControlFrame.h"
#include "content/files/TFFilesControlPreview.h"
#include "content/files/TextFileText.h"
#include "exchange/TFServerGo.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/editor/SyntaxEditor.h"
#include "platform/editor/SyntaxLexers.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ModalLayer.h"
#include "platform/ui/RadioGroup.h"
#include "shell/FileStore.h"
#include "shell/LanguageSet.h"
#include "shell/TDMMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <functional>
#include <memory>

// The site files window on the program's own start-up, on a shop whose demo table set comes from the
// stand-in server, over the real database file and the real file store.
class TestFilesControl : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test calls this before every test function and again before every data row, so the
    // answers and shown keys a test counts are its own.
    void init();
    void textFilesKeepTheirBytes_data();
    void textFilesKeepTheirBytes();
    void kindKeySets_data();
    void kindKeySets();
    void onlyFilesTablesOpen_data();
    void onlyFilesTablesOpen();
    void addedFilesComeLastWithConsecutiveIds();
    void emptyListDisablesTheRowActions();
    void kindFilterHidesDescriptionPictures();
    void deleteKeepsTheStoredFile();
    void pastedPictureBecomesAFile();
    void textSaveWritesANewStoredFile_data();
    void textSaveWritesANewStoredFile();
    void textOutsideTheCodePageIsNotSaved();
    void rowOnTheServerIsReadOnly();
    void closingWithAnUnsavedTextAsks();
    void profileTextSave();
    void downloadFetchesMissingFiles();
    void copySaveMakesAPreparedFile();
    void replaceKeepsTheBaseFormatAndRewritesThePrepared();
    void failedPreviewStopsTheSave();
    void groupRunGoesOnAfterAFailure();
    void previewFollowsTheListAndItsCloseBox();

private:
    using Work = std::function<void(TFFilesControl *)>;
    // Opens the window on a row of FILES_DEMO, runs the work and closes it as the user would (Escape).
    void open(int elementId, const Work &work);
    void seedKeySets();
    QString makeFile(const QString &name, const QByteArray &bytes) const;
    QString storePath(const QString &uploadTime, const QString &fileName) const;
    QStringList rows(const QString &sql) const;
    QString value(const QString &sql) const;
    bool exec(const QString &sql) const;
    static void trigger(TFFilesControl *w, const char *action);
    static void answerFileDialog(const QStringList &files);
    static QImage sample(int w, int h, QRgb colour);

    std::unique_ptr<ProgramFixture> m_program;
    // The program started against this server, so it has to outlive m_program; cleanupTestCase
    // keeps that order.
    std::unique_ptr<ShopServer> m_server;
    std::unique_ptr<QTemporaryDir> m_sources;
    // Root of the file store. Paths are built by appending a folder name directly, so no separator
    // is added between the two.
    QString m_shop;
    // Becomes part of stored file names, as in files_demo_<user>_<id>.jpg, so expected names can
    // only be built after the demo tables have arrived.
    int m_userId = 0;
};

namespace {

// Ordered by ID and not by POS, so the list order shows up as a value in the last column instead
// of being hidden by the sort.
const char kFiles[] = "SELECT ID, BASE_ID, KIND_KEY, FILE_NAME, UPLOAD_OK, POS FROM FILES_DEMO WHERE ELEM_ID = %1 "
                      "ORDER BY ID";

} // namespace

// Order matters here: the server must listen before the program logs in, the shop folder is known
// only after the start, and the user id is read after the transfer. The key sets come last because
// they are written into the database of the running program.
void TestFilesControl::initTestCase()
{
    m_server = std::make_unique<ShopServer>();
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_program = std::make_unique<ProgramFixture>();
    m_program->withSystemTalk = false;
    QVERIFY(m_program->startOnServer(*m_server, ShopServer::demoLogin(), ShopServer::demoPassword(),
                                     QStringLiteral("Files")));
    m_shop = FMain->ShopFolder;
    // The transfer takes a widget as its owner; this one only lends its name and lives on the
    // stack until the transfer has ended.
    QWidget owner;
    owner.setObjectName(QStringLiteral("FDemoOwner"));
    QVERIFY(FServerGo->BeginTransfer(&owner));
    QVERIFY(FServerGo->GetTables(&owner, QStringLiteral("GET_DEMO"), QString(), 0));
    FServerGo->EndTransfer(&owner);
    m_userId = FServerGo->ServerUserId;
    QVERIFY(m_userId > 0);
    seedKeySets();
    m_sources = std::make_unique<QTemporaryDir>();
}

void TestFilesControl::cleanupTestCase()
{
    // The window goes first because it works on the program's data, then the program, then the
    // server it talks to. Left to the destructor, the members would go in reverse order of
    // declaration, which ends the server before the program.
    delete FFilesControl;
    FFilesControl = nullptr;
    m_program.reset();
    m_server.reset();
}

void TestFilesControl::init()
{
    // An answer left over from a test that stopped early would otherwise be taken by the first box
    // of the next one.
    ModalLayer::clearAnswers();
    ModalLayer::clearShown();
}

// Adds what the demo tables lack for these tests: three kinds for FILES_DEMO, two masks and one
// picture profile. Tests rely on the positions: mask index 1 is 'lost' and profile index 0 is
// 'thumb'.
void TestFilesControl::seedKeySets()
{
    // Mask 'lost' has id 5, and the row of CUT_FILES_KEY_VALUE with ELEM_ID 5 names gone.png,
    // which is not written to the store; failedPreviewStopsTheSave needs that. The profile's Width
    // 40 and KindKey kPicture are what groupRunGoesOnAfterAFailure expects on the finished files.
    const QStringList sql = {
        "INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) VALUES (1, 'FILES_DEMO', 'kBase', "
        "'Base', 1)",
        "INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) VALUES (2, 'FILES_DEMO', 'kPicture', "
        "'Picture', 2)",
        "INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) VALUES (3, 'FILES_DEMO', 'kDescr', "
        "'Description', 3)",
        "INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) VALUES (4, 'FILES_MASK', 'none', "
        "NULL, 1)",
        "INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) VALUES (5, 'FILES_MASK', 'lost', "
        "NULL, 2)",
        "INSERT INTO CUT_FILES_KEY_VALUE (ID, ELEM_ID, FILE_NAME, UPLOAD_TIME) VALUES (1, 5, 'gone.png', "
        "'2024-01-01 10:00:00')",
        "INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) VALUES (6, 'FILES_PROFILE', 'thumb', "
        "'<DIRERADORA><MASK File=\"\" Pos=\"0\" Alpha=\"0\"/><SHARPEN Alpha=\"1\"/><CANVAS Color=\"16777215\" "
        "Border=\"0\"/><JPEG Compress=\"75\" Width=\"40\" Hight=\"40\" Smart=\"True\"/><FILE KindKey=\"kPicture\"/>"
        "</DIRERADORA>', 1)"};
    for (const QString &s : sql)
        QVERIFY2(exec(s), qPrintable(s));
}

// Uses the program's own query object, so the statement text set here replaces whatever that query
// held before.
bool TestFilesControl::exec(const QString &sql) const
{
    DMMain->QAutoCommit->setSql(sql);
    return DMMain->QAutoCommit->exec();
}

// Returns one string per row with the cells joined by '|', for example "500|1" for ID 500 and POS
// 1. SQL null becomes the word NULL and so differs from an empty text. Callers split the string
// again, so a cell that held a '|' itself would shift the cells after it.
QStringList TestFilesControl::rows(const QString &sql) const
{
    FbQuery *q = DMMain->QSelect;
    q->setSql(sql);
    QStringList out;
    // A failed statement gives one recognisable row, so a comparison fails with a clear text and
    // an expected empty result cannot match it.
    if (!q->exec())
        return {QStringLiteral("<failed>")};
    for (; !q->eof(); q->next()) {
        QStringList cells;
        for (int i = 0; i < q->fieldCount(); ++i)
            cells << (q->value(i).isNull() ? QStringLiteral("NULL") : q->value(i).toString());
        out << cells.join(QLatin1Char('|'));
    }
    // The query is shared with the program and is closed once the cells have been copied out.
    q->close();
    return out;
}

// Gives the whole first row, so the statement should select a single column. No row at all gives
// an empty string, since QList::value returns a default for an index out of range.
QString TestFilesControl::value(const QString &sql) const
{
    return rows(sql).value(0);
}

// The file is closed by the destructor of f on return, so the bytes are on disk before the caller
// hands the path on. A name used twice is overwritten. Picture tests pass empty bytes just to get
// a path and then let QImage::save fill it.
QString TestFilesControl::makeFile(const QString &name, const QByteArray &bytes) const
{
    const QString path = m_sources->filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// The folder follows from the upload time alone, so the UPLOAD_TIME and FILE_NAME of a row are
// enough to find its stored file.
QString TestFilesControl::storePath(const QString &uploadTime, const QString &fileName) const
{
    return m_shop + FileStoreFolder(QDateTime::fromString(uploadTime, Qt::ISODate)) + QLatin1Char('/') + fileName;
}

// One plain colour without an alpha channel is enough, since the tests compare sizes and not
// pixels.
QImage TestFilesControl::sample(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// QAction::trigger does nothing on a disabled action, so the tests also use this to show that a
// blocked command has no effect.
void TestFilesControl::trigger(TFFilesControl *w, const char *action)
{
    w->action(QString::fromLatin1(action))->trigger();
}

// The open dialog takes the files as if they were typed into its name field.
void TestFilesControl::answerFileDialog(const QStringList &files)
{
    // The answer runs later, when the dialog opens, so the list is captured by copy. It must not
    // be empty, and its files must share one folder: the directory comes from the first file and
    // the others are given by name only.
    ModalLayer::pushDialogAnswer([files](QDialog *d) {
        auto *dialog = static_cast<QFileDialog *>(d);
        dialog->setDirectory(QFileInfo(files.first()).path());
        QStringList names;
        // Several names in one field are told apart by quotes, as in "first.png" "third.jpg";
        // without them the field would read as a single name.
        for (const QString &f : files)
            names << QLatin1Char('"') + QFileInfo(f).fileName() + QLatin1Char('"');
        // fileNameEdit is the name field inside Qt's own widget dialog; a native system dialog has
        // no such child.
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(names.join(QLatin1Char(' ')));
        return int(QDialog::Accepted);
    });
}

// ShowFilesControl blocks until the window closes, so the work is queued first and runs while the
// window is up. Boxes raised by the work, or by the closing Escape, take answers that the work
// itself has pushed.
void TestFilesControl::open(int elementId, const Work &work)
{
    ModalLayer::pushDialogAnswer([work](QDialog *d) {
        auto *w = static_cast<TFFilesControl *>(d);
        // A check that fails inside the work returns from the work only. The closing steps below
        // still run, so the modal window ends, and the caller goes on to its own checks.
        work(w);
        // Escape, as the user closes it; a window that stays open (a question cancelled) is closed for good.
        QTest::keyClick(w, Qt::Key_Escape);
        if (w->isVisible())
            w->reject();
        return w->result();
    });
    QVERIFY(ShowFilesControl(QStringLiteral("files_demo"), elementId, m_userId));
}

// Each row gives the bytes, whether they count as text, and the encoding they must be recognised
// as; the encoding is not looked at when the bytes are no text.
void TestFilesControl::textFilesKeepTheirBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("text");
    QTest::addColumn<int>("encoding");
    // Pure ASCII is valid both as UTF-8 and in the code page; the code page is expected.
    // textOutsideTheCodePageIsNotSaved builds on this.
    QTest::newRow("ASCII") << QByteArray("a\r\nb") << true << int(TextFileText::CodePage);
    // "Привет" with one byte per letter. CF would open a two-byte UTF-8 sequence, but F0 cannot
    // continue it, so the bytes are not valid UTF-8 and count as code page text.
    QTest::newRow("windows-1251") << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2") << true << int(TextFileText::CodePage);
    QTest::newRow("UTF-8") << QByteArray("Привет") << true << int(TextFileText::Utf8);
    // The literal is split because a hex escape takes every hex digit that follows: written in one
    // piece, the letter a would become part of \xBF.
    QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBF"
                                                       "a")
                                         << true << int(TextFileText::Utf8Bom);
    // The length is given because the text holds zero bytes: FF FE, then 61 00 and 62 00, six
    // bytes in all. Without it QByteArray would stop at the first zero.
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE"
                                          "a\0b\0",
                                          6)
                            << true << int(TextFileText::Utf16Le);
    QTest::newRow("bytes 0x98, undefined in windows-1251")
        << QByteArray("\x98\xcf") << true << int(TextFileText::CodePage);
    // The length 8 keeps the zero byte and the byte after it in the array; without it only
    // "GIF89a" would remain, which is plain ASCII.
    QTest::newRow("a NUL byte: no text") << QByteArray("GIF89a\0\x01", 8) << false << 0;
}

// Decodes the bytes and encodes the result with the encoding that was recognised; the bytes must
// come back unchanged, including line ends and the mark at the start.
void TestFilesControl::textFilesKeepTheirBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, text);
    QFETCH(int, encoding);
    TextFileText read;
    QCOMPARE(TextFileText::decode(bytes, "windows-1251", &read), text);
    // Bytes that are no text have no encoding to compare and nothing to write back.
    if (!text)
        return;
    QCOMPARE(int(read.encoding), encoding);
    QByteArray written;
    QString bad;
    const bool encoded = TextFileText::encode(read.text, read.encoding, "windows-1251", &written, &bad);
    // A byte the code page does not define cannot come back: the save says so instead of changing it.
    if (bytes.startsWith('\x98')) {
        QVERIFY(!encoded);
        // Decoding turned 0x98 into the replacement character U+FFFD, and encoding names exactly
        // that character as the one it cannot write.
        QCOMPARE(bad, QString(QChar(0xFFFD)));
        return;
    }
    QVERIFY(encoded);
    QCOMPARE(written, bytes);
}

// A lower-case "u_" in front is dropped and the rest is put in upper case, so u_files_store gives
// FILES_STORE. The upper-case U_ is part of the name and stays.
void TestFilesControl::kindKeySets_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("set");
    QTest::newRow("user frame goods") << "u_files_store"
                                      << "FILES_STORE";
    QTest::newRow("info") << "files_info"
                          << "FILES_INFO";
    QTest::newRow("upper-case U_ keeps its name") << "U_FILES_STORE"
                                                  << "U_FILES_STORE";
    QTest::newRow("order option values") << "files_order_option_value"
                                         << "FILES_ORDER_OPTION_VALUE";
}

void TestFilesControl::kindKeySets()
{
    QFETCH(QString, table);
    QFETCH(QString, set);
    QCOMPARE(FilesTables::KindKeySet(table), set);
}

// The accepted names are tables of the demo database. Among the refused ones, files_nothing has
// the right beginning but no table behind it, and the name with SQL starts with a valid table
// name, so a check of the beginning alone would not pass this test.
void TestFilesControl::onlyFilesTablesOpen_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("opens");
    for (const char *t : {"files_topic", "files_info", "files_info_value", "files_key_value", "files_advert_text",
                          "files_brand", "files_client_field", "files_order_option", "files_order_option_value",
                          "u_files_store", "u_files_info_value", "files_demo"})
        QTest::newRow(t) << QString::fromLatin1(t) << true;
    QTest::newRow("a table that is no files table") << "cut_key_value" << false;
    QTest::newRow("no such table") << "files_nothing" << false;
    QTest::newRow("SQL in the name") << "files_demo WHERE 1=1 --" << false;
    QTest::newRow("empty") << "" << false;
}

void TestFilesControl::onlyFilesTablesOpen()
{
    QFETCH(QString, table);
    QFETCH(bool, opens);
    QCOMPARE(FilesTables::IsFilesTable(DMMain->FIBDatabase, table), opens);
    if (!opens) {
        // The refusal raises a box, so its answer has to be waiting before the call. Accepted
        // names are only checked by IsFilesTable and open no window here.
        ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
        QVERIFY(!ShowFilesControl(table, 1, m_userId));
        QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("NotFilesTable")});
        QVERIFY(!ModalLayer::shownDialogs().contains(QStringLiteral("FFilesControl")));
    }
}

// Adds three files to a list that already holds row 500 and checks ids and positions twice, once
// while the window is open and once after it has closed.
void TestFilesControl::addedFilesComeLastWithConsecutiveIds()
{
    exec(QStringLiteral("DELETE FROM FILES_DEMO WHERE ELEM_ID = 5"));
    // Id 500 has to lie above the ids the generator hands out here, because the last comparison
    // sorts by ID and expects row 500 at the end.
    exec(QStringLiteral("INSERT INTO FILES_DEMO (ID, BASE_ID, ELEM_ID, KIND_KEY, FILE_NAME, UPLOAD_TIME, UPLOAD_OK, "
                        "POS) VALUES (500, 500, 5, 'kPicture', 'old.jpg', '2024-01-01 10:00:00', 0, 40)"));
    const QStringList files = {makeFile(QStringLiteral("first.png"), "one"),
                               makeFile(QStringLiteral("Второй.TXT"), "two"),
                               makeFile(QStringLiteral("third.jpg"), "three")};
    // A step of 0 reads the generator without advancing it. It must be read before the window
    // opens, since adding the files draws the ids that follow.
    const qint64 before = DMMain->GenId(QStringLiteral("GEN_FILES_DEMO_ID"), 0);
    int current = 0;
    QStringList positions;
    open(5, [&](TFFilesControl *w) {
        answerFileDialog(files);
        trigger(w, "AFileAdd");
        current = w->FDSFiles->asInt(QStringLiteral("ID"));
        positions = rows(QStringLiteral("SELECT ID, POS FROM FILES_DEMO WHERE ELEM_ID = 5 ORDER BY POS"));
    });
    const qint64 a = before + 1;
    // The file added last is the current row.
    QCOMPARE(current, int(a + 2));
    // With a generator at 10 the new ids are 11, 12 and 13 and their positions the same numbers,
    // while row 500 has gone from 40 to 1. After closing, the new rows stand at 2, 3 and 4.
    QCOMPARE(positions, (QStringList{QStringLiteral("500|1"), QStringLiteral("%1|%1").arg(a),
                                     QStringLiteral("%1|%1").arg(a + 1), QStringLiteral("%1|%1").arg(a + 2)}));
    // The rows listed before are renumbered in list order, the new ones keep their ids as positions until the
    // window renumbers the list again (here: when it closes).
    QCOMPARE(rows(QString::fromLatin1(kFiles).arg(5)),
             (QStringList{QStringLiteral("%1|NULL|kBase|files_demo_%2_%1.png|2|2").arg(a).arg(m_userId),
                          QStringLiteral("%1|NULL|kBase|files_demo_%2_%1.txt|2|3").arg(a + 1).arg(m_userId),
                          QStringLiteral("%1|NULL|kBase|files_demo_%2_%1.jpg|2|4").arg(a + 2).arg(m_userId),
                          QStringLiteral("500|500|kPicture|old.jpg|0|1")}));
    QCOMPARE(rows(QStringLiteral("SELECT REAL_NAME FROM FILES_DEMO WHERE ID = %1").arg(a + 1)),
             QStringList{QStringLiteral("Второй.TXT")});
    const QStringList stored =
        rows(QStringLiteral("SELECT UPLOAD_TIME, FILE_NAME FROM FILES_DEMO WHERE ID = %1").arg(a));
    const QStringList cells = stored.value(0).split(QLatin1Char('|'));
    // Looks for the copy in the folder derived from the row's own UPLOAD_TIME, so a wrong time in
    // the row fails here just like a wrong file.
    QFile copy(m_shop + FileStoreFolder(QDateTime::fromString(cells.value(0), Qt::ISODate)) + QLatin1Char('/') +
               cells.value(1));
    QVERIFY2(copy.open(QIODevice::ReadOnly), qPrintable(copy.fileName()));
    QCOMPARE(copy.readAll(), QByteArray("one"));
}

// Without a row, only the two actions that create one may be enabled; the rest need a current
// file.
void TestFilesControl::emptyListDisablesTheRowActions()
{
    exec(QStringLiteral("DELETE FROM FILES_DEMO WHERE ELEM_ID = 6"));
    QStringList enabled;
    open(6, [&](TFFilesControl *w) {
        for (const char *name : {"AFileDel", "AFileUp", "AFileDown", "AFileCopy", "ASaveLocalFile", "AGroupProfileSet",
                                 "AGroupProfileSetNew", "AFileAdd", "AFilePaste"})
            if (w->action(QString::fromLatin1(name))->isEnabled())
                enabled << QString::fromLatin1(name);
        // A disabled delete does nothing, not even ask.
        QTest::keyClick(w->grid()->view(), Qt::Key_Delete);
        // Text and picture pages have nothing to load: back to the list.
        ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
        // The change of page itself raises the load error, so the answer is queued first. The
        // window then puts the tab back to the list on its own.
        w->findChild<QTabWidget *>(QStringLiteral("PCFiles"))->setCurrentIndex(TFFilesControl::PageText);
        QCOMPARE(w->findChild<QTabWidget *>(QStringLiteral("PCFiles"))->currentIndex(), int(TFFilesControl::PageFiles));
    });
    QCOMPARE(enabled, (QStringList{QStringLiteral("AFileAdd"), QStringLiteral("AFilePaste")}));
    // A single key also proves that the Delete key above raised no question, since SureDelFile
    // would be listed as well.
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("FileLoadError")});
}

// The filter hides rows of kind kDescr only: of the two rows, 702 with a null kind stays visible,
// so the count goes 2, 1, 2. While the filter is on, moving a file up is disabled.
void TestFilesControl::kindFilterHidesDescriptionPictures()
{
    exec(QStringLiteral("DELETE FROM FILES_DEMO WHERE ELEM_ID = 7"));
    exec(QStringLiteral("INSERT INTO FILES_DEMO (ID, ELEM_ID, KIND_KEY, FILE_NAME, UPLOAD_TIME, POS) VALUES "
                        "(701, 7, 'kDescr', 'd.jpg', '2024-01-01 10:00:00', 1)"));
    exec(QStringLiteral("INSERT INTO FILES_DEMO (ID, ELEM_ID, KIND_KEY, FILE_NAME, UPLOAD_TIME, POS) VALUES "
                        "(702, 7, NULL, 'n.jpg', '2024-01-01 10:00:00', 2)"));
    QList<int> counts;
    QList<bool> movable;
    open(7, [&](TFFilesControl *w) {
        QAction *filter = w->action(QStringLiteral("AFilterKind"));
        counts << w->FDSFiles->recordCount();
        movable << w->action(QStringLiteral("AFileUp"))->isEnabled();
        filter->trigger();
        counts << w->FDSFiles->recordCount();
        movable << w->action(QStringLiteral("AFileUp"))->isEnabled();
        filter->trigger();
        counts << w->FDSFiles->recordCount();
        // Column 3 shows the text seeded for the key, not the stored key kDescr itself.
        QCOMPARE(w->grid()->view()->model()->index(0, 3).data().toString(), QStringLiteral("Description"));
    });
    QCOMPARE(counts, (QList<int>{2, 1, 2}));
    QCOMPARE(movable, (QList<bool>{true, false}));
}

// Answers the question first with No, which leaves the row, and then with Yes, which removes it.
// The copy in the store is still there afterwards.
void TestFilesControl::deleteKeepsTheStoredFile()
{
    exec(QStringLiteral("DELETE FROM FILES_DEMO WHERE ELEM_ID = 8"));
    const QString file = makeFile(QStringLiteral("keep.png"), "kept");
    QString stored;
    open(8, [&](TFFilesControl *w) {
        w->addFiles({file});
        // Taken before the delete, because the path is that of the current row.
        stored = w->currentLocalFile();
        ModalLayer::pushBoxAnswer(ModalLayer::IdNo);
        trigger(w, "AFileDel");
        QCOMPARE(w->FDSFiles->recordCount(), 1);
        ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
        trigger(w, "AFileDel");
        QCOMPARE(w->FDSFiles->recordCount(), 0);
    });
    QCOMPARE(ModalLayer::shownKeys(), (QStringList{QStringLiteral("SureDelFile"), QStringLiteral("SureDelFile")}));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM FILES_DEMO WHERE ELEM_ID = 8")), QStringLiteral("0"));
    QVERIFY(QFile::exists(stored));
}

// Starts with an empty clipboard, where pasting only raises a box, then pastes a picture, which is
// stored as a JPEG file and takes its REAL_NAME from the window's messages.
void TestFilesControl::pastedPictureBecomesAFile()
{
    exec(QStringLiteral("DELETE FROM FILES_DEMO WHERE ELEM_ID = 9"));
    QApplication::clipboard()->clear();
    QString stored;
    QString realName;
    open(9, [&](TFFilesControl *w) {
        ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
        trigger(w, "AFilePaste");
        QApplication::clipboard()->setImage(sample(30, 20, qRgb(10, 200, 30)));
        trigger(w, "AFilePaste");
        stored = w->currentLocalFile();
        // Read from the loaded messages instead of written out here, so the test holds in any
        // interface language.
        realName = LangText(w->LangMessages, QStringLiteral("FromClipboard"));
        // Copying it back puts the same picture on the clipboard.
        QApplication::clipboard()->clear();
        // The clipboard was cleared just before, so a picture found on it later can only come from
        // this action.
        trigger(w, "AFileCopy");
    });
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("CannotFilePast")});
    QCOMPARE(rows(QStringLiteral("SELECT REAL_NAME, KIND_KEY, UPLOAD_OK FROM FILES_DEMO WHERE ELEM_ID = 9")),
             QStringList{realName + QStringLiteral("|kBase|2")});
    QVERIFY(stored.endsWith(QStringLiteral(".jpg")));
    const QImage back(stored);
    QCOMPARE(back.size(), QSize(30, 20));
    QCOMPARE(QApplication::clipboard()->image().size(), QSize(30, 20));
}

// The saved bytes are the old ones plus the letter "и" in the file's own encoding: the single byte
// E8 in the code page, two bytes in UTF-8. The blank and the line end before it must survive as
// they are.
void TestFilesControl::textSaveWritesANewStoredFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("saved");
    // "Чай " in windows-1251, the shop's code page, stays in it; UTF-8 stays UTF-8, with its mark when it
    // had one.
    QTest::newRow("code page") << QByteArray("\xd7\xe0\xe9 \r\n") << QByteArray("\xd7\xe0\xe9 \r\n\xe8");
    QTest::newRow("UTF-8") << QByteArray("Чай \r\n") << QByteArray("Чай \r\nи");
    QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBFЧай \r\n") << QByteArray("\xEF\xBB\xBFЧай \r\nи");
}

// Saving an edited text keeps the file name but sets a new upload time. The folder depends on that
// time, so the new copy lands elsewhere and the one from 2023 keeps its bytes.
void TestFilesControl::textSaveWritesANewStoredFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, saved);
    exec(QStringLiteral("DELETE FROM FILES_DEMO WHERE ELEM_ID = 10"));
    // An old copy in an old folder: the save writes a new one and leaves it.
    const QString old = QStringLiteral("files_demo_%1_1000.htm").arg(m_userId);
    exec(QStringLiteral("INSERT INTO FILES_DEMO (ID, ELEM_ID, KIND_KEY, FILE_NAME, FILE_SIZE, UPLOAD_TIME, UPLOAD_OK, "
                        "POS) VALUES (1000, 10, 'kBase', '%1', %2, '2023-05-06 07:08:00', 2, 1)")
             .arg(old)
             .arg(bytes.size()));
    const QString oldPath = storePath(QStringLiteral("2023-05-06T07:08:00"), old);
    // QFile creates the file but not the folders above it.
    QDir().mkpath(QFileInfo(oldPath).path());
    QFile f(oldPath);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closed so that the bytes are on disk before the window loads them; f is opened again at the
    // end to read the old copy.
    f.close();
    QString lexer;
    int page = -1;
    open(10, [&](TFFilesControl *w) {
        auto *pages = w->findChild<QTabWidget *>(QStringLiteral("PCFiles"));
        pages->setCurrentIndex(TFFilesControl::PageText);
        QVERIFY(!w->textMemo()->isReadOnly());
        // Taken while the text page is open; the .htm extension must have selected the HTML lexer.
        lexer = SyntaxLexers::current(w->textMemo());
        w->textMemo()->append(QStringLiteral("и"));
        QVERIFY(w->textChanged());
        ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
        trigger(w, "ATxtSave");
        page = pages->currentIndex();
    });
    QCOMPARE(lexer, QStringLiteral("HTML documents"));
    QCOMPARE(page, int(TFFilesControl::PageFiles));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("TxtSaved")});
    const QStringList row =
        rows(QStringLiteral("SELECT UPLOAD_TIME, FILE_NAME, FILE_SIZE, UPLOAD_OK FROM FILES_DEMO WHERE ID = 1000"))
            .value(0)
            .split(QLatin1Char('|'));
    const QDateTime time = QDateTime::fromString(row.value(0), Qt::ISODate);
    // The upload time must be that of the save: two minutes allow for a slow run, and the seeded
    // date of 2023 cannot pass.
    QVERIFY(qAbs(time.secsTo(QDateTime::currentDateTime())) < 120);
    QCOMPARE(time.time().msec(), 0);
    // FILE_SIZE has to follow the saved bytes, which are one or two longer than before, and
    // UPLOAD_OK is 2 as for a newly added file.
    QCOMPARE(row.mid(1), (QStringList{old, QString::number(saved.size()), QStringLiteral("2")}));
    QFile newCopy(m_shop + FileStoreFolder(time) + QLatin1Char('/') + old);
    QVERIFY(newCopy.open(QIODevice::ReadOnly));
    QCOMPARE(newCopy.readAll(), saved);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), bytes);
}

// The file is pure ASCII and therefore counts as code page text, which has no bytes for the typed
// characters. The save is refused as a whole: the text stays marked as changed and the stored file
// is not touched.
void TestFilesControl::textOutsideTheCodePageIsNotSaved()
{
    exec(QStringLiteral("DELETE FROM FILES_DEMO WHERE ELEM_ID = 11"));
    const QString file = makeFile(QStringLiteral("plain.txt"), "ascii only\n");
    QString stored;
    open(11, [&](TFFilesControl *w) {
        w->addFiles({file});
        stored = w->currentLocalFile();
        w->findChild<QTabWidget *>(QStringLiteral("PCFiles"))->setCurrentIndex(TFFilesControl::PageText);
        QCOMPARE(SyntaxLexers::current(w->textMemo()), SyntaxLexers::plainText());
        w->textMemo()->append(QStringLiteral("日本"));
        ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
        trigger(w, "ATxtSave");
        QVERIFY(w->textChanged());
        // Closing now asks; No drops the text.
        ModalLayer::pushBoxAnswer(ModalLayer::IdNo);
    });
    QCOMPARE(ModalLayer::shownKeys(), (QStringList{QStringLiteral("TxtCodePageError"), QStringLiteral("SaveChanges")}));
    QFile f(stored);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("ascii only\n"));
}

// Rows 1 and 2 of element 1 stand for a picture and a text that the server already has. Neither
// the text page nor the picture page may change them, which the comparison of all columns before
// and after confirms.
void TestFilesControl::rowOnTheServerIsReadOnly()
{
    // Files of demo row 1 came from the server: tea.jpg and tea.txt, both with their server ids.
    bool readOnly = false;
    bool saveEnabled = true;
    bool note = false;
    QString text;
    QString before =
        rows(QStringLiteral("SELECT * FROM FILES_DEMO WHERE ELEM_ID = 1 ORDER BY ID")).join(QLatin1Char('\n'));
    open(1, [&](TFFilesControl *w) {
        w->FDSFiles->locate(QStringLiteral("ID"), {2});
        w->findChild<QTabWidget *>(QStringLiteral("PCFiles"))->setCurrentIndex(TFFilesControl::PageText);
        readOnly = w->textMemo()->isReadOnly();
        saveEnabled = w->action(QStringLiteral("ATxtSave"))->isEnabled();
        note = w->findChild<QLabel *>(QStringLiteral("LCanTXTEdit"))->isVisibleTo(w);
        text = w->textMemo()->text();
        // The action is disabled, so this must neither save nor raise a box.
        trigger(w, "ATxtSave");
        w->findChild<QTabWidget *>(QStringLiteral("PCFiles"))->setCurrentIndex(TFFilesControl::PageFiles);
        // Nor can a prepared picture replace a file on the server.
        w->FDSFiles->locate(QStringLiteral("ID"), {1});
        w->findChild<QTabWidget *>(QStringLiteral("PCFiles"))->setCurrentIndex(TFFilesControl::PageImage);
        // The picture does load, so the refusal below concerns saving and not reading the file.
        QVERIFY(!w->basePicture().isNull());
        ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
        trigger(w, "AImgSave");
    });
    QVERIFY(readOnly);
    QVERIFY(!saveEnabled);
    QVERIFY(note);
    QCOMPARE(text, QStringLiteral("about tea"));
    // One key only: leaving the text page asked nothing, since a read-only text cannot be changed.
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("BaseImgFileError")});
    QCOMPARE(rows(QStringLiteral("SELECT * FROM FILES_DEMO WHERE ELEM_ID = 1 ORDER BY ID")).join(QLatin1Char('\n')),
             before);
}

// The same question guards both ways out of a changed text. Cancel keeps the window open, and Yes
// on leaving the page saves.
void TestFilesControl::closingWithAnUnsavedTextAsks()
{
    exec(QStringLiteral("DELETE FROM FILES_DEMO WHERE ELEM_ID = 12"));
    const QString file = makeFile(QStringLiteral("page.css"), "p { }\n");
    QString stored;
    bool stayed = false;
    open(12, [&](TFFilesControl *w) {
        w->addFiles({file});
        stored = w->currentLocalFile();
        w->findChild<QTabWidget *>(QStringLiteral("PCFiles"))->setCurrentIndex(TFFilesControl::PageText);
        w->textMemo()->append(QStringLiteral("b { }\n"));
        ModalLayer::pushBoxAnswer(ModalLayer::IdCancel);
        QTest::keyClick(w, Qt::Key_Escape);
        stayed = w->isVisible();
        // Leaving the page asks the same; Yes saves.
        ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
        w->findChild<QTabWidget *>(QStringLiteral("PCFiles"))->setCurrentIndex(TFFilesControl::PageFiles);
    });
    QVERIFY(stayed);
    // Two questions for three attempts to leave: the Escape sent by open() finds the text already
    // saved. Unlike ATxtSave, saving through the question does not add the TxtSaved box.
    QCOMPARE(ModalLayer::shownKeys(), (QStringList{QStringLiteral("SaveChanges"), QStringLiteral("SaveChanges")}));
    const QStringList row = rows(QStringLiteral("SELECT UPLOAD_TIME, FILE_NAME FROM FILES_DEMO WHERE ELEM_ID = 12"))
                                .value(0)
                                .split(QLatin1Char('|'));
    QFile saved(m_shop + FileStoreFolder(QDateTime::fromString(row.value(0), Qt::ISODate)) + QLatin1Char('/') +
                row.value(1));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("p { }\nb { }\n"));
}

// The file holds one letter and is no picture, yet no error appears: the profile page works on the
// text in FORMAT_XML.
void TestFilesControl::profileTextSave()
{
    exec(QStringLiteral("DELETE FROM FILES_DEMO WHERE ELEM_ID = 13"));
    const QString file = makeFile(QStringLiteral("p.png"), "x");
    open(13, [&](TFFilesControl *w) {
        w->addFiles({file});
        w->findChild<QTabWidget *>(QStringLiteral("PCFiles"))->setCurrentIndex(TFFilesControl::PageFormat);
        QVERIFY(!w->formatChanged());
        w->formatMemo()->setText(QStringLiteral("<DIRERADORA/>"));
        QVERIFY(w->formatChanged());
        ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
        trigger(w, "AFormatSave");
        // The text counts as unchanged again after the save, so closing the window raises no
        // question.
        QVERIFY(!w->formatChanged());
    });
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("FormatSaved")});
    QCOMPARE(value(QStringLiteral("SELECT FORMAT_XML FROM FILES_DEMO WHERE ELEM_ID = 13")),
             QStringLiteral("<DIRERADORA/>"));
}

// Takes the stored file of row 1 away and sets its state to 0, then lets the window fetch it. The
// file must be back with the size in FILE_SIZE and the state must be 1, both in the open list and
// in the database.
void TestFilesControl::downloadFetchesMissingFiles()
{
    const QStringList row =
        rows(QStringLiteral("SELECT UPLOAD_TIME, FILE_NAME, FILE_SIZE FROM FILES_DEMO WHERE ID = 1"))
            .value(0)
            .split(QLatin1Char('|'));
    const QString path =
        m_shop + FileStoreFolder(QDateTime::fromString(row.value(0), Qt::ISODate)) + QLatin1Char('/') + row.value(1);
    QVERIFY(QFile::remove(path));
    exec(QStringLiteral("UPDATE FILES_DEMO SET UPLOAD_OK = 0 WHERE ID = 1"));
    int state = -1;
    open(1, [&](TFFilesControl *w) {
        // Stands on a row other than the one being fetched, so that a move of the current row
        // would show.
        w->FDSFiles->locate(QStringLiteral("ID"), {2});
        trigger(w, "ADownloadFiles");
        // The same row stays current.
        QCOMPARE(w->FDSFiles->asInt(QStringLiteral("ID")), 2);
        w->FDSFiles->locate(QStringLiteral("ID"), {1});
        state = w->FDSFiles->asInt(QStringLiteral("UPLOAD_OK"));
    });
    QCOMPARE(state, 1);
    QCOMPARE(value(QStringLiteral("SELECT UPLOAD_OK FROM FILES_DEMO WHERE ID = 1")), QStringLiteral("1"));
    // The server's picture is a real one.
    const QImage picture(path);
    QCOMPARE(picture.size(), QSize(1024, 768));
    QCOMPARE(QFileInfo(path).size(), row.value(2).toLongLong());
    QVERIFY(ModalLayer::shownKeys().isEmpty());
}

// Makes a prepared picture from a base file and checks the new row, the stored picture and the
// settings written as its profile.
void TestFilesControl::copySaveMakesAPreparedFile()
{
    exec(QStringLiteral("DELETE FROM FILES_DEMO WHERE ELEM_ID = 14"));
    const QString file = makeFile(QStringLiteral("photo.png"), QByteArray());
    QVERIFY(sample(400, 200, qRgb(200, 30, 40)).save(file));
    qint64 baseId = 0;
    QString madeFrom;
    QString format;
    open(14, [&](TFFilesControl *w) {
        w->addFiles({file});
        // Kept before the copy is saved, because afterwards the prepared file is the current row;
        // FORMAT_XML is read from it below.
        baseId = w->FDSFiles->value(QStringLiteral("ID")).toLongLong();
        w->FDSFiles->edit();
        w->FDSFiles->setValue(QStringLiteral("REAL_NAME"), QStringLiteral("Фото"));
        // The new name must be in the row before the copy is made, since the name of the prepared
        // file is built from it.
        w->FDSFiles->post();
        w->findChild<QTabWidget *>(QStringLiteral("PCFiles"))->setCurrentIndex(TFFilesControl::PageImage);
        QCOMPARE(w->basePicture().size(), QSize(400, 200));
        QVERIFY(w->previewOk());
        // The frame fields follow the frame only: they look read-only, the final size does not.
        const auto base = [w](const char *name) {
            return w->findChild<QWidget *>(QLatin1String(name))->palette().color(QPalette::Base);
        };
        QCOMPARE(base("DBEImgBaseX"), w->palette().color(QPalette::Window));
        QCOMPARE(base("DBEBaseFileName"), w->palette().color(QPalette::Window));
        QCOMPARE(base("DBEImgFinalW"), w->palette().color(QPalette::Base));
        w->findChild<QSpinBox *>(QStringLiteral("DBEImgFinalW"))->setValue(150);
        w->findChild<QSpinBox *>(QStringLiteral("DBEImgFinalH"))->setValue(150);
        w->findChild<QSpinBox *>(QStringLiteral("DBEImgBorder"))->setValue(10);
        w->findChild<DBComboBox *>(QStringLiteral("DBCBKindKey"))->setValue(QStringLiteral("kPicture"));
        trigger(w, "AImgCopySave");
        QCOMPARE(w->findChild<QTabWidget *>(QStringLiteral("PCFiles"))->currentIndex(), int(TFFilesControl::PageFiles));
        madeFrom = LangText(w->LangMessages, QStringLiteral("ImgMakeFrom"));
        format = w->FDSFiles->asString(QStringLiteral("FORMAT_XML"));
    });
    QVERIFY(ModalLayer::shownKeys().isEmpty());
    const QStringList made =
        rows(QStringLiteral("SELECT ID, REAL_NAME, KIND_KEY, PARENT_ID, UPLOAD_OK, BASE_ID, FILE_NAME, UPLOAD_TIME "
                            "FROM FILES_DEMO WHERE ELEM_ID = 14 AND PARENT_ID IS NOT NULL"))
            .value(0)
            .split(QLatin1Char('|'));
    // The prepared row points to its base through PARENT_ID and has no BASE_ID, as it is not on
    // the server yet.
    QCOMPARE(made.mid(1, 5), (QStringList{madeFrom + QStringLiteral(" Фото"), QStringLiteral("kPicture"),
                                          QString::number(baseId), QStringLiteral("2"), QStringLiteral("NULL")}));
    QCOMPARE(made.value(6), QStringLiteral("files_demo_%1_%2.jpg").arg(m_userId).arg(made.value(0)));
    const QImage picture(m_shop + FileStoreFolder(QDateTime::fromString(made.value(7), Qt::ISODate)) +
                         QLatin1Char('/') + made.value(6));
    // The limits of 150 by 150 keep the proportions: 400 shrinks to 150, a factor of 0.375, so 200
    // becomes 75. The border of 10 does not enlarge the result.
    QCOMPARE(picture.size(), QSize(150, 75));
    PictureSettings read;
    QVERIFY(LoadFormatXML(format, read));
    // The frame covers the whole source, 0, 0 to 400, 200, because the test did not move it.
    QCOMPARE(QList<int>({read.left, read.top, read.right, read.bottom, read.finalWidth, read.border}),
             QList<int>({0, 0, 400, 200, 150, 10}));
}

// The format kept here is the profile in FORMAT_XML and not the file type: replacing the base
// turns shot.png into a .jpg file, while its profile stays empty. A prepared file gets the new
// settings written to its profile.
void TestFilesControl::replaceKeepsTheBaseFormatAndRewritesThePrepared()
{
    exec(QStringLiteral("DELETE FROM FILES_DEMO WHERE ELEM_ID = 15"));
    const QString file = makeFile(QStringLiteral("shot.png"), QByteArray());
    QVERIFY(sample(300, 300, qRgb(20, 30, 200)).save(file));
    qint64 prepared = 0;
    QString oldCopy;
    open(15, [&](TFFilesControl *w) {
        auto *pages = w->findChild<QTabWidget *>(QStringLiteral("PCFiles"));
        w->addFiles({file});
        // Remembered before any replacement, as the row later points to another file.
        oldCopy = w->currentLocalFile();
        pages->setCurrentIndex(TFFilesControl::PageImage);
        w->findChild<QSpinBox *>(QStringLiteral("DBEImgFinalW"))->setValue(60);
        w->findChild<QSpinBox *>(QStringLiteral("DBEImgFinalH"))->setValue(60);
        trigger(w, "AImgCopySave");
        prepared = w->FDSFiles->value(QStringLiteral("ID")).toLongLong();
        // The prepared file is edited from its settings, then replaced: its profile follows.
        pages->setCurrentIndex(TFFilesControl::PageImage);
        // The 60 must come from the profile saved with the copy, which shows that a prepared file
        // reopens with its own settings.
        QCOMPARE(w->findChild<QSpinBox *>(QStringLiteral("DBEImgFinalW"))->value(), 60);
        w->findChild<QSpinBox *>(QStringLiteral("DBEImgFinalW"))->setValue(30);
        w->findChild<QSpinBox *>(QStringLiteral("DBEImgFinalH"))->setValue(30);
        trigger(w, "AImgSave");
        // The base file itself: replaced, its (empty) profile untouched.
        w->FDSFiles->first();
        pages->setCurrentIndex(TFFilesControl::PageImage);
        w->findChild<QSpinBox *>(QStringLiteral("DBEImgFinalW"))->setValue(20);
        w->findChild<QSpinBox *>(QStringLiteral("DBEImgFinalH"))->setValue(20);
        trigger(w, "AImgSave");
    });
    QVERIFY(ModalLayer::shownKeys().isEmpty());
    PictureSettings read;
    QVERIFY(
        LoadFormatXML(value(QStringLiteral("SELECT FORMAT_XML FROM FILES_DEMO WHERE ID = %1").arg(prepared)), read));
    QCOMPARE(read.finalWidth, 30);
    // Without a PARENT_ID the row is the base file; the prepared file of the same element is left
    // out.
    const QStringList base = rows(QStringLiteral("SELECT FILE_NAME, FORMAT_XML, UPLOAD_OK, UPLOAD_TIME FROM FILES_DEMO "
                                                 "WHERE ELEM_ID = 15 AND PARENT_ID IS NULL"))
                                 .value(0)
                                 .split(QLatin1Char('|'));
    QVERIFY2(base.value(0).endsWith(QStringLiteral(".jpg")), qPrintable(base.value(0)));
    QVERIFY(base.value(1) == QLatin1String("NULL") || base.value(1).isEmpty());
    QCOMPARE(base.value(2), QStringLiteral("2"));
    const QImage replaced(m_shop + FileStoreFolder(QDateTime::fromString(base.value(3), Qt::ISODate)) +
                          QLatin1Char('/') + base.value(0));
    QCOMPARE(replaced.size(), QSize(20, 20));
    // The old copy stays where it was.
    QVERIFY(QFile::exists(oldCopy));
    // No temporary .part file may remain anywhere under the store after the three saves.
    QDirIterator parts(m_shop + QStringLiteral("files"), {QStringLiteral("*.part")}, QDir::Files,
                       QDirIterator::Subdirectories);
    QVERIFY(!parts.hasNext());
}

// A mask whose picture cannot be found makes the preview fail, and both ways of saving must then
// stop without touching the row or adding one.
void TestFilesControl::failedPreviewStopsTheSave()
{
    exec(QStringLiteral("DELETE FROM FILES_DEMO WHERE ELEM_ID = 16"));
    const QString file = makeFile(QStringLiteral("m.png"), QByteArray());
    QVERIFY(sample(100, 100, qRgb(1, 2, 3)).save(file));
    QString before;
    bool stale = true;
    int rowsAfter = 0;
    open(16, [&](TFFilesControl *w) {
        w->addFiles({file});
        w->findChild<QTabWidget *>(QStringLiteral("PCFiles"))->setCurrentIndex(TFFilesControl::PageImage);
        QVERIFY(w->previewOk());
        // Taken after the page has been opened, so that only the effect of the two save attempts
        // is compared.
        before = rows(QStringLiteral("SELECT * FROM FILES_DEMO WHERE ELEM_ID = 16")).join(QLatin1Char('\n'));
        // The mask whose picture is missing.
        auto *mask = w->findChild<DBComboBox *>(QStringLiteral("DBCBFilesMask"));
        QCOMPARE(mask->count(), 2);
        mask->setCurrentIndex(1);
        // One answer for each of the two save attempts below; each raises its own MaskError.
        ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
        ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
        trigger(w, "AImgSave");
        // A preview file left from the earlier good preview must be gone, so that it cannot be
        // taken for the result of the failed one.
        stale = QFile::exists(w->previewFile());
        trigger(w, "AImgCopySave");
        QVERIFY(!w->previewOk());
        // The actions are back for the next try.
        QVERIFY(w->action(QStringLiteral("AImgSave"))->isEnabled());
        rowsAfter = w->FDSFiles->recordCount();
    });
    QCOMPARE(ModalLayer::shownKeys(), (QStringList{QStringLiteral("MaskError"), QStringLiteral("MaskError")}));
    QVERIFY(!stale);
    QCOMPARE(rowsAfter, 1);
    QCOMPARE(rows(QStringLiteral("SELECT * FROM FILES_DEMO WHERE ELEM_ID = 16")).join(QLatin1Char('\n')), before);
}

// Runs one profile over three selected files, of which the middle one must fail. The files before
// and after it are still converted, and the errors arrive together in one box at the end.
void TestFilesControl::groupRunGoesOnAfterAFailure()
{
    exec(QStringLiteral("DELETE FROM FILES_DEMO WHERE ELEM_ID = 17"));
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        files << makeFile(QStringLiteral("g%1.png").arg(i), QByteArray());
        QVERIFY(sample(80 + i * 10, 80, qRgb(50 * i, 100, 150)).save(files.last()));
    }
    QList<qint64> ids;
    bool progressHidden = false;
    open(17, [&](TFFilesControl *w) {
        w->addFiles(files);
        for (int row = 0; row < 3; ++row)
            ids << w->FDSFiles->valueAt(row, w->FDSFiles->fieldIndex(QStringLiteral("ID"))).toLongLong();
        // The second is on the server already.
        w->FDSFiles->setCurrentRow(1);
        w->FDSFiles->edit();
        // A BASE_ID marks the file as being on the server, where a prepared picture may not
        // replace it; any number would do.
        w->FDSFiles->setValue(QStringLiteral("BASE_ID"), 777);
        w->FDSFiles->post();
        w->grid()->selectAllRows();
        auto *profile = w->findChild<DBComboBox *>(QStringLiteral("DBCBGroupProfileSet"));
        profile->setCurrentIndex(0);
        QVERIFY(w->action(QStringLiteral("AGroupProfileSet"))->isEnabled());
        ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
        trigger(w, "AGroupProfileSet");
        progressHidden = !w->findChild<QProgressBar *>(QStringLiteral("PBGroup"))->isVisibleTo(w);
    });
    QVERIFY(progressHidden);
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("GroupProfileErrors")});
    // The message names the failed file by its own name and leaves out the first, which was
    // converted.
    QVERIFY(ModalLayer::shownBoxes().value(0).text.contains(QStringLiteral("g1.png")));
    QVERIFY(!ModalLayer::shownBoxes().value(0).text.contains(QStringLiteral("g0.png")));
    const QStringList after = rows(
        QStringLiteral("SELECT ID, KIND_KEY, FILE_NAME, UPLOAD_TIME FROM FILES_DEMO WHERE ELEM_ID = 17 ORDER BY ID"));
    QCOMPARE(after.size(), 3);
    // Sorted by ID, the rows stand in the order the files were added, so index 1 is the file that
    // failed.
    for (int i : {0, 2}) {
        const QStringList cells = after[i].split(QLatin1Char('|'));
        QCOMPARE(cells.value(1), QStringLiteral("kPicture"));
        QVERIFY(cells.value(2).endsWith(QStringLiteral(".jpg")));
        const QImage made(m_shop + FileStoreFolder(QDateTime::fromString(cells.value(3), Qt::ISODate)) +
                          QLatin1Char('/') + cells.value(2));
        // The sources are 80 and 100 wide; both must come out at the profile's Width of 40.
        QCOMPARE(made.width(), 40);
    }
    QCOMPARE(after[1].split(QLatin1Char('|')).value(1), QStringLiteral("kBase"));
}

// The preview shows pane 0 for the picture and pane 1 for the text. Closing it with its own close
// box also unchecks the action, and the choice holds when the window is opened again, so a later
// test would start without the preview.
void TestFilesControl::previewFollowsTheListAndItsCloseBox()
{
    // The starting values match no expected result, so work that never ran cannot pass.
    int pane = -2;
    int textPane = -2;
    bool shownAgain = true;
    open(1, [&](TFFilesControl *w) {
        // Wanted at creation: on at the first show.
        QVERIFY(w->previewShown());
        w->FDSFiles->locate(QStringLiteral("ID"), {1});
        // The pane may change only after further events have been handled, so the test waits, for
        // five seconds at most, instead of looking once.
        QVERIFY(QTest::qWaitFor([&]() { return w->preview()->shownPane() == 0; }, 5000));
        pane = w->preview()->shownPane();
        w->FDSFiles->locate(QStringLiteral("ID"), {2});
        QVERIFY(QTest::qWaitFor([&]() { return w->preview()->shownPane() == 1; }, 5000));
        textPane = w->preview()->shownPane();
        w->preview()->close();
        QVERIFY(!w->previewShown());
        QVERIFY(!w->action(QStringLiteral("AFilePreview"))->isChecked());
    });
    open(1, [&](TFFilesControl *w) { shownAgain = w->previewShown(); });
    QCOMPARE(pane, 0);
    QCOMPARE(textPane, 1);
    QVERIFY(!shownAgain);
}

int main(int argc, char *argv[])
{
    // Written out instead of using a Qt Test macro, because this call has to come before the
    // QApplication is created.
    EmbeddedBrowser::prepareProcess();
    QApplication app(argc, argv);
    // Created after the application and therefore destroyed before it.
    TestFilesControl test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filescontrol.moc"
