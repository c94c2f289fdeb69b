/*
 * Runs QtTest cases against shop servers started for the occasion and checks that refused, broken
 * or oversized requests leave tables, files, locks and worker processes as they were. Requests
 * travel two ways: through the fixture's gateway, whose message boxes take answers queued
 * beforehand, and by hand through postTo(), which returns the server's raw answer. init() decides
 * whether a test row gets a new server or keeps the one of the row before. The same executable
 * also plays two child roles, picked by an environment variable in main(), which report to the
 * parent test in single lines on stdout. An answer has to be pushed before the call that shows its
 * box, and the shown boxes are compared afterwards.
 */
#include "GatewayFixture.h"

#include "exchange/TMsMultiPartFormDataStream.h"
#include "exchange/XmlElement.h"
#include "platform/net/HttpPost.h"
#include "platform/ui/ModalLayer.h"
#include "platform/zip/ZipArchive.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <thread>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <utime.h>
#include <zlib.h>

using ModalLayer::IdCancel;
using ModalLayer::IdNo;
using ModalLayer::IdOk;

namespace {

// The demo set is downloaded under this operation and sent back under kPut; kPut is also the name
// under which its lock stands in table_locks.
const QString kGet = QStringLiteral("GET_DEMO");
const QString kPut = QStringLiteral("PUT_DEMO");
// A refusal because of a held set carries this name in AnswerText and at the start of the box
// text, so tests compare against it to prove that the holder was named.
const QString kAdminName = QStringLiteral("Administrator");

// Writes the lowest byte first, as zip headers need: 0x04034b50 in 4 bytes becomes 50 4b 03 04,
// which is "PK" and two marker bytes. Bits above the given width are dropped without notice, so
// the caller picks a width that holds the value.
void appendLe(QByteArray &out, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// An archive of one entry of mb megabytes of blanks that really unpacks to that size: a megabyte deflated
// after a full flush comes out the same every time, so the stream is that piece mb times over.
QByteArray blankArchive(const QByteArray &entry, qint64 mb)
{
    // One megabyte, 1048576 bytes, is the unit of the whole archive: it is compressed once and its
    // CRC is taken once, however large mb is.
    const QByteArray chunk(1 << 20, ' ');
    // Zeroing the structure leaves the allocator pointers null, which tells zlib to use its own.
    z_stream z{};
    // Negative window bits ask for a raw deflate stream without the zlib header and checksum; a
    // zip entry holds its data in that form and keeps the CRC in the headers.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray piece(1 << 16, Qt::Uninitialized);
    // zlib declares its input pointer without const, but deflate() does not write to the input.
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(chunk.constData()));
    z.avail_in = uInt(chunk.size());
    z.next_out = reinterpret_cast<Bytef *>(piece.data());
    z.avail_out = uInt(piece.size());
    // A full flush ends the output on a byte boundary and forgets the earlier data, so no copy of
    // the piece refers back to what stands before it. That is what makes plain repetition a valid
    // stream.
    deflate(&z, Z_FULL_FLUSH);
    piece.resize(piece.size() - int(z.avail_out));
    // The stream still needs a closing block. It is produced with no input left and goes once
    // after the last copy; without it an unpacker would find no end of the data.
    QByteArray end(64, Qt::Uninitialized);
    z.next_out = reinterpret_cast<Bytef *>(end.data());
    z.avail_out = uInt(end.size());
    deflate(&z, Z_FINISH);
    end.resize(end.size() - int(z.avail_out));
    deflateEnd(&z);
    const uLong chunkCrc = crc32(0, reinterpret_cast<const Bytef *>(chunk.constData()), uInt(chunk.size()));
    // With a null buffer crc32() returns its starting value, the CRC of no data.
    uLong crc = crc32(0, nullptr, 0);
    // The CRC of two joined blocks follows from their two CRCs and the length of the second, so
    // 2048 megabytes take 2048 cheap steps instead of a pass over all the bytes.
    for (qint64 i = 0; i < mb; ++i)
        crc = crc32_combine(crc, chunkCrc, chunk.size());
    const QByteArray packed = piece.repeated(qsizetype(mb)) + end;

    // The size has to fit the 4-byte field below: 2048 megabytes give 2147483648, which fits as an
    // unsigned number, while 4096 would be cut to 0.
    const quint64 size = quint64(mb) << 20;
    // These 26 bytes stand word for word in both the local header and the directory record, so
    // they are built once and added twice. Their sizes and CRC are final here, which is why the
    // data is packed first.
    QByteArray head;
    appendLe(head, 20, 2); // version needed
    appendLe(head, 0, 2);  // flags
    appendLe(head, 8, 2);  // deflated
    appendLe(head, 0, 4);  // time and date
    appendLe(head, crc, 4);
    appendLe(head, quint64(packed.size()), 4);
    appendLe(head, size, 4);
    // The length of the entry name is followed by the length of the extra field, which is empty.
    appendLe(head, quint64(entry.size()), 2);
    appendLe(head, 0, 2);
    QByteArray zip;
    appendLe(zip, 0x04034b50, 4);
    zip += head + entry + packed;
    // The end record must give the place where the directory starts, so it is taken before the
    // directory is written.
    const quint64 directory = quint64(zip.size());
    // A directory record is the shared head with a version field before it and more fields after
    // it; the entry name comes last.
    appendLe(zip, 0x02014b50, 4);
    appendLe(zip, 20, 2); // made by
    zip += head;
    appendLe(zip, 0, 2 + 2 + 2 + 4); // comment, disk, internal and external attributes
    // The archive begins with the local header, so its offset is 0.
    appendLe(zip, 0, 4);             // offset of the entry
    zip += entry;
    const quint64 directorySize = quint64(zip.size()) - directory;
    // The end record: two disk numbers, the count of entries on this disk and in total (1 and 1),
    // the size and the place of the directory, and an empty comment. Unpackers look for this
    // record to find the directory.
    appendLe(zip, 0x06054b50, 4);
    appendLe(zip, 0, 4);
    appendLe(zip, 1, 2);
    appendLe(zip, 1, 2);
    appendLe(zip, directorySize, 4);
    appendLe(zip, directory, 4);
    appendLe(zip, 0, 2);
    return zip;
}

// A part to attach to a handmade request. The name is that of the form field, such as "xml_file"
// or "data_file"; the bytes go out as given and need not be a zip, though postTo() labels them as
// one.
struct FilePart
{
    QByteArray name;
    QByteArray bytes;
};

// A request made by hand to one of the server's scripts, the way no program of ours would make it: its
// options, its parameters ("name=value" lines, zipped as the client zips them) and its parts.
QByteArray postTo(const QString &baseUrl, const char *script, const QByteArray &login, const QByteArray &password,
                  const QByteArray &command, const QByteArray &options, const QList<QByteArray> &params = {},
                  const QList<FilePart> &files = {}, int timeoutMs = 60000)
{
    // The login, the hashed password, the command and its options go first as text parts; archives
    // follow in the order given.
    TMsMultiPartFormDataStream body;
    body.AppendTextPart("login", login);
    // The password travels as the hex text of its MD5, so callers pass it in plain form.
    body.AppendTextPart("pass", QCryptographicHash::hash(password, QCryptographicHash::Md5).toHex());
    body.AppendTextPart("command", command);
    body.AppendTextPart("command_options", options);
    // With an empty list no "string_file" part is sent at all. Otherwise the values are joined by
    // '&' as they are, so a value that may hold '&' or '=' has to be percent-encoded by the
    // caller.
    if (!params.isEmpty()) {
        QByteArray zipped;
        ZipArchive::pack({{QStringLiteral("SomeData.txt"), params.join('&')}}, &zipped);
        body.AppendStreamPart("string_file", "TempZipFile.zip", zipped, "application/zip");
    }
    for (const FilePart &f : files)
        body.AppendStreamPart(f.name, "TempZipFile.zip", f.bytes, "application/zip");
    // The body is closed once all parts are in and before its bytes are handed to the post.
    body.CloseBody();
    HttpPost http;
    http.setUrl(baseUrl + QStringLiteral("/system/core/") + QLatin1String(script));
    http.setContentType(body.ContentType);
    http.setSocketTimeout(timeoutMs);
    // A failed post gives a text no server sends as an answer, so a comparison fails with a
    // readable reason and an empty answer stays distinct from none.
    return http.post(body.data()) ? http.answer() : QByteArray("<no answer>");
}

// The same, to sc_table.php under the restore's operation.
QByteArray postByHand(const QString &baseUrl, const QByteArray &login, const QByteArray &password,
                      const QByteArray &command, const QList<FilePart> &files, int timeoutMs = 60000)
{
    // Nothing goes in as parameters here, so a test that wants to shape "string_file" itself can
    // pass it among the files.
    return postTo(baseUrl, "sc_table.php", login, password, command, "for_command=SHOP_UPLOAD", {}, files, timeoutMs);
}

// The entry names of a ZIP_FILE answer, sorted; the answer itself when it is none.
QStringList zipFileNames(const QByteArray &answer)
{
    // The 8 letters of "ZIP_FILE" precede the archive and are cut off before unpacking. When the
    // answer is something else, its first 200 bytes become the one list item, so a failing
    // comparison shows them.
    QList<ZipEntry> entries;
    if (!answer.startsWith("ZIP_FILE") || !ZipArchive::unpack(answer.mid(8), &entries))
        return {QString::fromUtf8(answer.left(200))};
    QStringList names;
    for (const ZipEntry &e : entries)
        names << e.name;
    // Sorting frees the tests from the order in which the server packs the files. An archive
    // without entries gives an empty list, which is how "none of the files" is expected.
    names.sort();
    return names;
}

// Whether the server answers a plain request as it should, within the time given.
bool answersWithin(const ShopServer &server, int ms)
{
    // The deadline is looked at between tries, and a try may itself wait up to 2 seconds, so the
    // call can last somewhat longer than ms.
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        // The short timeout keeps one stuck connection from using up the whole time; a failed or
        // wrong answer simply leads to another try after 100 ms.
        if (postByHand(server.baseUrl(), "admin", "admin", "TEST_ECHO", {}, 2000).startsWith("RETURN_VALUE:<ECHO"))
            return true;
        QThread::msleep(100);
    }
    return false;
}

// Polls a condition every 50 ms. The condition is tested before the deadline, so it runs at least
// once even when ms is 0. It may run many times, which matters when it has effects, as the post in
// chatRateBoundPerSender() has.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

// This program again, in one of the roles below, ended when the test ends.
void startRole(QProcess &p, const QString &role, const QProcessEnvironment &extra = {})
{
    // The child gets the whole environment of this process, then its role, then the extra values,
    // which win over equal names. main() reads the role and leaves the tests out.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KSHOP_GUARD_ROLE"), role);
    for (const QString &name : extra.keys())
        env.insert(name, extra.value(name));
    p.setProcessEnvironment(env);
    // The child's error output shows up in that of the test, while its stdout stays a pipe that
    // readLine() reads.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // This runs in the child before the program is loaded. The kernel then kills the child when
    // its parent goes, so a role does not outlive a test program that crashed or was killed.
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    p.start(QCoreApplication::applicationFilePath(), {});
    // The result is not looked at here: a child that did not start has no line to give, so the
    // caller's readLine() returns an empty text and its comparison fails.
    p.waitForStarted(10000);
}

// Gives the next full line of a child without its line end, or an empty text when the time runs
// out or the child ends without one.
QString readLine(QProcess &p, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!p.canReadLine() && !deadline.hasExpired() && p.state() == QProcess::Running)
        p.waitForReadyRead(100);
    // Looked at again after the loop, so a line the child wrote just before it ended still counts.
    return p.canReadLine() ? QString::fromUtf8(p.readLine()).trimmed() : QString();
}

// Stdout is a pipe here and therefore buffered in blocks. Without the flush the parent would wait
// for READY until the child ended.
void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Role "holder": a test process that starts a server and then stays until it is killed.
int holdAServer()
{
    ShopServer server;
    // The folder is told before the start, not after it: serverEndsWithItsTest() uses it to find
    // the server's processes while they are still coming up.
    say(QStringLiteral("STARTING ") + server.dataFolder());
    if (!server.start())
        return 2;
    say(QStringLiteral("READY"));
    // A limit on the stay, so a holder nobody kills ends by itself after a minute.
    QThread::sleep(60);
    return 0;
}

// Role "reader": downloads the demo set again and again from the server at KSHOP_GUARD_URL until the file
// KSHOP_GUARD_STOP appears, then tells how many downloads went through and what the first failure said.
int readTheDemoSet()
{
    // The fixture is given the address of the running test's server, so both processes work on the
    // same one.
    GatewayFixture f;
    QString error;
    if (!f.start(&error, qEnvironmentVariable("KSHOP_GUARD_URL"))) {
        say(QStringLiteral("FAILED ") + error);
        return 2;
    }
    f.login(QStringLiteral("reader"), QStringLiteral("reader"));
    // Boxes are answered from the queue, since nobody sits at this process to press a button.
    ModalLayer::setAnswering(true);
    say(QStringLiteral("READY"));
    const QString stop = qEnvironmentVariable("KSHOP_GUARD_STOP");
    int done = 0;
    int failed = 0;
    QString first;
    // Two minutes end the loop even if the stop file never appears.
    QDeadlineTimer deadline(120000);
    while (!QFile::exists(stop) && !deadline.hasExpired()) {
        // Each round starts with an empty list of boxes, so a box found after a failure belongs to
        // this download, and unused answers do not pile up.
        ModalLayer::clearAnswers();
        ModalLayer::clearShown();
        for (int i = 0; i < 4; ++i)
            ModalLayer::pushBoxAnswer(IdNo);
        // GetTables() runs only when the transfer began; the transfer is ended either way before
        // the result is counted.
        const bool ok = f.gateway->BeginTransfer(nullptr) && f.gateway->GetTables(nullptr, kGet, QString(), 0);
        f.gateway->EndTransfer(nullptr);
        if (ok) {
            ++done;
        } else if (++failed == 1) {
            // Only the first failure is kept. A shown box tells more than the bare answer, so
            // AnswerText is used when there was none.
            const QList<ModalLayer::ShownBox> boxes = ModalLayer::shownBoxes();
            first =
                boxes.isEmpty() ? f.gateway->AnswerText : boxes.first().key + QStringLiteral(": ") + boxes.first().text;
        }
    }
    // simplified() turns line breaks into spaces, because the parent reads a single line. With no
    // failure the text ends after the second number, for example "DONE 12 0", which still splits
    // into three words.
    say(QStringLiteral("DONE %1 %2 %3").arg(done).arg(failed).arg(first.simplified()));
    return 0;
}

} // namespace

// QtTest runs the slots in the order they are declared, once for each row of the _data slot of the
// same name, with init() before and cleanup() after each row. The fixture may live on from row to
// row; the private helpers all work on that fixture and on whoever is logged in to it.
class TestServerGuard : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cleanupTestCase();
    void brokenUploadLeavesTheServerSetAsItWas_data();
    void brokenUploadLeavesTheServerSetAsItWas();
    void commandsOutsideTheOperationRefused_data();
    void commandsOutsideTheOperationRefused();
    void guardedRowsCheckedOnEveryCommand();
    void rowUploadIntoAHeldSetRefused();
    void hostileZippedParts_data();
    void hostileZippedParts();
    void oversizeBodyAnsweredWithAnErrorKeyword();
    void errorTextsStayInTheLog_data();
    void errorTextsStayInTheLog();
    void deadWorkersReplaced();
    void readerAndWriterOnOneServer();
    void writesWaitWhileAnotherUserChats();
    void filesGivenOnlyFromReadableSets();
    void releaseDropsTheHoldersKeptDocuments_data();
    void releaseDropsTheHoldersKeptDocuments();
    void quickTopicCommandsWaitForAHeldTopicSet();
    void topicChoicesTakeOnlyTopicIds_data();
    void topicChoicesTakeOnlyTopicIds();
    void chatRateBoundPerSender();
    void restoreArchivesTakeTheRequestBounds_data();
    void restoreArchivesTakeTheRequestBounds();
    void everyOperationHasCaptionsInBothLanguages();
    void serverEndsWithItsTest_data();
    void serverEndsWithItsTest();

private:
    // Downloads the demo set under kGet and takes the lock of kPut for the user logged in at the
    // moment.
    bool checkOut(QWidget *form) { return CheckOutTableSet(f->services(), form, kGet, kPut, m_userId, 0); }
    // Builds one body of a command on a server table and sends it under the operation.
    bool putCommand(const QString &operation, const QString &command, const QString &table,
                    const QList<QList<QPair<QString, QString>>> &rows = {},
                    const QList<QPair<QString, QString>> &attributes = {});
    // One command of a script through the gateway, its parameters as "name=value" lines; an XML body of one
    // command when xmlCommand is given.
    bool runScript(const QString &script, const QString &command, const QStringList &params,
                   const QString &xmlCommand = QString(), const QString &table = QString(),
                   const QList<QList<QPair<QString, QString>>> &rows = {});
    // Takes the lock of an operation when take is true and gives it back when false, in a transfer
    // of its own.
    bool lock(const QString &operation, bool take);
    // One text per row with the columns joined by '|', ordered by id, so that lists taken before
    // and after a request can be compared whole.
    QStringList serverRows(const QString &table) const
    {
        return f->server.query(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table));
    }

    // Held by pointer so that init() can throw away a used server and start another.
    std::unique_ptr<GatewayFixture> f;
    // The test function whose server f holds; init() compares it to tell a further row from a new
    // function.
    QByteArray m_function;
    int m_userId = 0;
};

// Starts a new server unless this is a further row of one of the listed functions. A test that
// changes the server's data must stay out of that list, or its next row would begin with the
// changes.
void TestServerGuard::init()
{
    // The rows of a case table that leave the server as they found it share one server.
    static const QList<QByteArray> sharing = {"commandsOutsideTheOperationRefused", "hostileZippedParts",
                                              "errorTextsStayInTheLog", "serverEndsWithItsTest"};
    const QByteArray function = QTest::currentTestFunction();
    // The name is the same for all rows of a function, so its first row gets a new server and the
    // rest reuse it.
    if (!f || function != m_function || !sharing.contains(function)) {
        f = std::make_unique<GatewayFixture>();
        QString error;
        // A failed start returns here, before m_function is set, so the next row tries again with
        // a new fixture.
        QVERIFY2(f->start(&error), qPrintable(error));
    }
    m_function = function;
    // Tests compare the whole list of shown boxes, so neither boxes nor unused answers of the row
    // before may remain.
    ModalLayer::clearAnswers();
    ModalLayer::clearShown();
    ModalLayer::setAnswering(true);
    m_userId = 0;
}

void TestServerGuard::cleanup()
{
    // A failed check returns from the middle of a test and can leave its transfer open. It is
    // ended here, because the next row may go on with the same gateway.
    ModalLayer::setAnswering(false);
    if (f->gateway->transferRunning())
        f->gateway->EndTransfer(nullptr);
}

void TestServerGuard::cleanupTestCase()
{
    // init() drops a fixture only when it makes the next one, so the last one is dropped here.
    f.reset();
}

bool TestServerGuard::putCommand(const QString &operation, const QString &command, const QString &table,
                                 const QList<QList<QPair<QString, QString>>> &rows,
                                 const QList<QPair<QString, QString>> &attributes)
{
    // When the transfer does not begin there is nothing to end, so the early return skips
    // EndTransfer().
    if (!f->gateway->BeginTransfer(nullptr))
        return false;
    f->gateway->SelectScript(QStringLiteral("sc_table.php"));
    f->gateway->BeginXml();
    XmlElement *c = f->gateway->AddCommand(command, table);
    // Attributes of the command itself, such as ID for Delete; the values of table rows go into
    // ROW children instead.
    for (const auto &a : attributes)
        c->setAttribute(a.first, a.second);
    for (const auto &row : rows) {
        XmlElement *r = c->appendChild(QStringLiteral("ROW"));
        for (const auto &a : row)
            r->setAttribute(a.first, a.second);
    }
    f->gateway->EndXml();
    // The operation named here is the one whose rights the server is asked to apply to the
    // command, which lets a test pair a command with an operation that does not cover it.
    f->gateway->Options = QStringLiteral("for_command=") + operation;
    // The result is kept until the transfer is closed, so a refusal closes it as well.
    const bool ok = f->gateway->RunCommand(QStringLiteral("PUT_TABLES"), 0);
    f->gateway->EndTransfer(nullptr);
    return ok;
}

bool TestServerGuard::runScript(const QString &script, const QString &command, const QStringList &params,
                                const QString &xmlCommand, const QString &table,
                                const QList<QList<QPair<QString, QString>>> &rows)
{
    if (!f->gateway->BeginTransfer(nullptr))
        return false;
    f->gateway->SelectScript(script);
    // The gateway keeps its options and parameters between calls. Without clearing, "for_command"
    // set by putCommand() would go out with this command too.
    f->gateway->Options.clear();
    f->gateway->ClearParams();
    // The text is cut at the first '=', so "name=a=b" gives the value "a=b", and "3=" gives a
    // parameter called 3 with an empty value.
    for (const QString &p : params)
        f->gateway->AddParam(p.section(QLatin1Char('='), 0, 0), p.section(QLatin1Char('='), 1));
    // Commands that need no XML body send their parameters alone.
    if (!xmlCommand.isEmpty()) {
        f->gateway->BeginXml();
        XmlElement *c = f->gateway->AddCommand(xmlCommand, table);
        for (const auto &row : rows) {
            XmlElement *r = c->appendChild(QStringLiteral("ROW"));
            for (const auto &a : row)
                r->setAttribute(a.first, a.second);
        }
        f->gateway->EndXml();
    }
    const bool ok = f->gateway->RunCommand(command, 0);
    f->gateway->EndTransfer(nullptr);
    return ok;
}

bool TestServerGuard::lock(const QString &operation, bool take)
{
    if (!f->gateway->BeginTransfer(nullptr))
        return false;
    // AnswerText stays readable after the transfer, so a caller can still see who holds a refused
    // set.
    const bool ok = take ? f->gateway->LockTables(operation, 0) : f->gateway->UnlockTables(operation, 0);
    f->gateway->EndTransfer(nullptr);
    return ok;
}

void TestServerGuard::brokenUploadLeavesTheServerSetAsItWas_data()
{
    // The first three columns set up the server's switch, nullNameAt makes one local row
    // unacceptable, and shown is the key of the first box expected.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("skip");
    QTest::addColumn<int>("nullNameAt");
    QTest::addColumn<QString>("shown");
    // Three documents of 500 rows follow WANT_PUT_TABLES.
    QTest::newRow("error answer to the last document") << "keyword"
                                                       << "PHP_ERROR:broken" << 3 << -1 << "PHPError";
    // Skipping 2 requests lets WANT_PUT_TABLES and the first document through and hits the second;
    // the 3 of the row above lets two documents through.
    QTest::newRow("connection lost at the second document") << "empty"
                                                            << "" << 2 << -1 << "NoAnswer";
    // No switch is needed here: row 1400 lies among rows 1001 to 1500, the third document, so two
    // good documents arrive before the bad one.
    QTest::newRow("row refused in the last document") << "none"
                                                      << "" << 0 << 1400 << "SqlError";
}

void TestServerGuard::brokenUploadLeavesTheServerSetAsItWas()
{
    QFETCH(QString, mode);
    QFETCH(QString, value);
    QFETCH(int, skip);
    QFETCH(int, nullNameAt);
    QFETCH(QString, shown);
    // The check-out takes the lock that both uploads below run under.
    QVERIFY(checkOut(f->form.get()));
    const QStringList demoBefore = serverRows(QStringLiteral("demo"));
    const QStringList filesBefore = serverRows(QStringLiteral("files_demo"));
    QCOMPARE(demoBefore.size(), 3);
    // With 500 rows to a document the 1500 rows below make exactly the three documents the skip
    // values count on.
    f->settings.WriteShopIni(QStringLiteral("DataTransfer"), QStringLiteral("MaxPostInstr"), QStringLiteral("500"));
    QVERIFY(f->fillDemo(1500, nullNameAt));
    QVERIFY(f->server.setSwitch(mode, value, 1, 0, skip));
    // Two boxes follow a broken upload, the failure itself and the warning about the incomplete
    // upload, so two answers are queued.
    ModalLayer::pushBoxAnswer(IdOk);
    ModalLayer::pushBoxAnswer(IdOk);
    QVERIFY(!CheckInTableSet(f->services(), f->form.get(), kPut, TFServerGo::ReleaseLocks));
    // The client cannot tell a server that keeps the parts from one that does not: it warns all the same.
    QCOMPARE(ModalLayer::shownKeys(), (QStringList{shown, QStringLiteral("IncompleteUpload")}));
    // The switch has to be off before the second upload.
    QVERIFY(f->server.clearSwitch());
    // Nothing of the server's set is lost, nor is half of the upload there.
    QCOMPARE(serverRows(QStringLiteral("demo")), demoBefore);
    QCOMPARE(serverRows(QStringLiteral("files_demo")), filesBefore);

    // Sent again, smaller: exactly the new rows, nothing left over from the broken upload.
    QVERIFY(f->fillDemo(700));
    // This goes through without a new check-out, so the failed attempt must have left the lock
    // with its holder despite ReleaseLocks.
    QVERIFY(CheckInTableSet(f->services(), f->form.get(), kPut, TFServerGo::ReleaseLocks));
    // The count together with the lowest and highest id shows that ids 1 to 700 are there and none
    // of the ids up to 1500 from the broken upload.
    QCOMPARE(f->server.query(QStringLiteral("SELECT COUNT(*), MIN(id), MAX(id) FROM demo")),
             QStringList{QStringLiteral("700|1|700")});
    QCOMPARE(f->server.query(QStringLiteral("SELECT name FROM demo WHERE id = 700")), QStringList{"row 700"});
    QCOMPARE(f->server.query(QStringLiteral("SELECT id, elem_id, file_name FROM files_demo ORDER BY id")),
             (QStringList{"1|1|files_demo_1_1.jpg", "2|1|files_demo_1_2.txt", "3|3|files_demo_1_3.pdf"}));
}

void TestServerGuard::commandsOutsideTheOperationRefused_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("withRow");
    // The holder of this operation may change certain rows of the table, so commands that act on
    // the table as a whole, or write rows past that check, must be refused.
    const QString keys = QStringLiteral("UPDATE_USER_KEY");
    for (const char *command : {"Init", "Import", "Insert"})
        QTest::addRow("%s under the key values' row rights", command) << keys << command << "user_key_value" << true;
    // These commands carry no rows.
    for (const char *command : {"Clear", "Generator", "ClearDependent", "Unlock"})
        QTest::addRow("%s under the key values' row rights", command) << keys << command << "user_key_value" << false;
    // The other way round from the rows below: an operation for single rows does not allow
    // emptying the table, and one for the whole set does not allow changing single rows.
    QTest::newRow("Clear under the demo row uploads") << "UPDATE_DEMO"
                                                      << "Clear"
                                                      << "demo" << false;
    QTest::newRow("Update under the demo set upload") << "PUT_DEMO"
                                                      << "Update"
                                                      << "demo" << true;
    QTest::newRow("Delete under the demo set upload") << "PUT_DEMO"
                                                      << "Delete"
                                                      << "demo" << false;
    QTest::newRow("InsertAutoGen under the demo set upload") << "PUT_DEMO"
                                                             << "InsertAutoGen"
                                                             << "demo" << true;
}

void TestServerGuard::commandsOutsideTheOperationRefused()
{
    QFETCH(QString, operation);
    QFETCH(QString, command);
    QFETCH(QString, table);
    QFETCH(bool, withRow);
    // The manager may change two contact values and edit the demo set, which it holds now.
    f->login(ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    // These rows share a server and nothing gives the lock back, so from the second row on the
    // manager checks out a set he already holds.
    QVERIFY(checkOut(f->form.get()));
    const QStringList rowsBefore = serverRows(table);
    // A refused command must not move the id counters either; the Generator row asks for 1000.
    const QStringList generatorsBefore = f->server.query(QStringLiteral("SELECT * FROM generators ORDER BY 1"));
    QList<QList<QPair<QString, QString>>> rows;
    if (withRow)
        rows = {{{"id", "1"}, {"user_key_id", "2"}, {"code", "X"}, {"name", "x"}, {"value_txt", "x"}}};
    QList<QPair<QString, QString>> attributes;
    // Generator and Delete take their argument as an attribute of the command rather than as a
    // row.
    if (command == QLatin1String("Generator"))
        attributes = {{"GenValue", "1000"}};
    if (command == QLatin1String("Delete"))
        attributes = {{"ID", "1"}};
    ModalLayer::pushBoxAnswer(IdOk);
    // A single box is expected, so one answer is queued, and the refusal must be AccessDenied
    // rather than some other failure.
    QVERIFY(!putCommand(operation, command, table, rows, attributes));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("AccessDenied")});
    QCOMPARE(serverRows(table), rowsBefore);
    QCOMPARE(f->server.query(QStringLiteral("SELECT * FROM generators ORDER BY 1")), generatorsBefore);
    // The lock is still the manager's: Unlock under another operation released nothing.
    QCOMPARE(f->server.query(QStringLiteral("SELECT user_id FROM table_locks WHERE name = 'PUT_DEMO'")),
             QStringList{QStringLiteral("2")});
}

// The rights of this operation depend on the group a row belongs to, given by user_key_id. Both
// the group a row is in and the one it would be moved to count, so the test tries a move, a
// foreign insert and two allowed changes.
void TestServerGuard::guardedRowsCheckedOnEveryCommand()
{
    const QString op = QStringLiteral("UPDATE_USER_KEY");
    const QString table = QStringLiteral("user_key_value");
    f->login(ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    const QStringList before = serverRows(table);
    // A contact value may not be moved into the delivery terms, nor a value added to the prices.
    ModalLayer::pushBoxAnswer(IdOk);
    // Row 1 is a contact value, group 2, which the manager may edit; the new group 3 is what makes
    // the change forbidden.
    QVERIFY(!putCommand(op, QStringLiteral("Update"), table, {{{"id", "1"}, {"user_key_id", "3"}}}));
    ModalLayer::pushBoxAnswer(IdOk);
    QVERIFY(!putCommand(op, QStringLiteral("InsertAutoGen"), table,
                        {{{"id", "-1"}, {"user_key_id", "4"}, {"code", "RATE"}, {"name", "Rate"}}}));
    // Both refusals are checked together with the unchanged table before the allowed changes
    // begin.
    QCOMPARE(ModalLayer::shownKeys(), (QStringList{"AccessDenied", "AccessDenied"}));
    QCOMPARE(serverRows(table), before);
    // A contact value may be added and changed within the contacts.
    QVERIFY(putCommand(op, QStringLiteral("InsertAutoGen"), table,
                       {{{"id", "-1"}, {"user_key_id", "2"}, {"code", "FAX"}, {"name", "Fax"}}}));
    // Without user_key_id the row stays in its group, so the change is allowed.
    QVERIFY(putCommand(op, QStringLiteral("Update"), table, {{{"id", "1"}, {"value_txt", "+7 495 111-11-11"}}}));
    // The client sends -1 as the id and the server gives the next number, 7, so the condition
    // finds just the added row.
    QCOMPARE(f->server.query(QStringLiteral("SELECT id, user_key_id, code FROM user_key_value WHERE id > 6")),
             QStringList{QStringLiteral("7|2|FAX")});
    QCOMPARE(f->server.query(QStringLiteral("SELECT value_txt FROM user_key_value WHERE id = 1")),
             QStringList{QStringLiteral("+7 495 111-11-11")});
}

void TestServerGuard::rowUploadIntoAHeldSetRefused()
{
    // The administrator takes the set here and keeps it until CancelTableSet() below.
    QVERIFY(checkOut(f->form.get()));
    const QStringList demoBefore = serverRows(QStringLiteral("demo"));
    // The same path is used twice: under the shop's folder for the local file to be sent, and
    // under the server's data folder for the file that must not be overwritten.
    const QString file = QStringLiteral("files/2024/03_05/13_05/files_demo_1_2.txt");
    QVERIFY(f->exec(QStringLiteral("INSERT INTO DEMO_WORK (ID, BASE_ID, NAME, PRICE, WAS_UPDATE) VALUES "
                                   "(1, 1, 'overwritten', 1, 1)")));
    // The three local rows differ in their marks: the first is flagged as changed, this one has no
    // BASE_ID and so is new, and the third is flagged for deletion. Each of the three row uploads
    // thus has something to send.
    QVERIFY(f->exec(QStringLiteral("INSERT INTO DEMO_WORK (ID, NAME, PRICE) VALUES (2, 'added', 1)")));
    QVERIFY(f->exec(QStringLiteral("INSERT INTO DEMO_WORK (ID, BASE_ID, NAME, WILL_DELETE) VALUES (3, 3, 'x', 1)")));
    QDir(f->shop.path()).mkpath(QFileInfo(file).path());
    QFile local(f->shop.filePath(file));
    QVERIFY(local.open(QIODevice::WriteOnly) && local.write("overwritten") > 0);
    // Closing writes the buffered text to disk, so the upload finds the whole file.
    local.close();

    // Another user, while the administrator holds the set: every row upload into its tables and every
    // file upload under them is refused, naming who holds it.
    f->login(ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    const QString op = QStringLiteral("UPDATE_DEMO");
    QVERIFY(f->gateway->BeginTransfer(nullptr));
    // One answer for each of the three row uploads and the file upload; the lock below gets its
    // own, IdCancel.
    for (int i = 0; i < 4; ++i)
        ModalLayer::pushBoxAnswer(IdOk);
    QVERIFY(!f->gateway->PutUpdatedRows(op, QStringLiteral("V_DEMO_WORK_UPDATE"), QStringLiteral("demo"), 0));
    // For a held set the answer's text is just the holder's name, from which the client builds the
    // box text checked below.
    QCOMPARE(f->gateway->AnswerText, kAdminName);
    QVERIFY(!f->gateway->PutInsertedRows(op, QStringLiteral("V_DEMO_WORK_INSERT"), QStringLiteral("demo"), 0));
    QVERIFY(!f->gateway->PutDeletedRows(op, QStringLiteral("V_DEMO_WORK_DELETE"), QStringLiteral("demo"), 0));
    QVERIFY(!f->gateway->UploadFolderFiles(op, 0));
    QCOMPARE(f->gateway->AnswerText, kAdminName);
    ModalLayer::pushBoxAnswer(IdCancel);
    QVERIFY(!f->gateway->LockTables(op, 0));
    f->gateway->EndTransfer(nullptr);
    // Five refusals in one transfer give five boxes: updated, inserted and deleted rows, files and
    // the lock.
    QCOMPARE(ModalLayer::shownKeys(),
             (QStringList{"TablesBusyFull", "TablesBusyFull", "TablesBusyFull", "TablesBusyFull", "TablesBusyFull"}));
    QCOMPARE(ModalLayer::shownBoxes().last().text,
             kAdminName + QStringLiteral(" is editing this data right now. Try again later."));
    QCOMPARE(serverRows(QStringLiteral("demo")), demoBefore);
    // The stored file is read from disk directly, since the refusal of an upload says nothing yet
    // about what was written.
    QFile stored(f->server.dataFolder() + QLatin1Char('/') + file);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), QByteArray("about tea"));

    // Once the set is given back the same uploads go through.
    f->login(ShopServer::demoLogin(), ShopServer::demoPassword());
    // The lock belongs to the administrator, so he has to be logged in again to give it back.
    QVERIFY(CancelTableSet(f->services(), f->form.get(), kPut));
    f->login(ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    QVERIFY(f->gateway->BeginTransfer(nullptr));
    // The manager takes no lock himself: a row upload needs the set to be free of other holders,
    // not to be checked out by the sender.
    QVERIFY(f->gateway->PutUpdatedRows(op, QStringLiteral("V_DEMO_WORK_UPDATE"), QStringLiteral("demo"), 0));
    f->gateway->EndTransfer(nullptr);
    QCOMPARE(f->server.query(QStringLiteral("SELECT name FROM demo WHERE id = 1")), QStringList{"overwritten"});
}

void TestServerGuard::hostileZippedParts_data()
{
    // The login also serves as the password. The part is the form field that carries the archive,
    // and times is how often the request is sent.
    QTest::addColumn<QByteArray>("login");
    QTest::addColumn<QByteArray>("part");
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<int>("megabytes");
    QTest::addColumn<int>("times");
    QTest::addColumn<QByteArray>("answer");
    // Four of these used to end every worker of the server for good.
    QTest::newRow("2 GB body, unknown login")
        << QByteArray("nobody") << QByteArray("xml_file") << QByteArray("SomeData.xml") << 2048 << 4
        << QByteArray("WRONG_PASSWORD");
    // The same size is tried in three different parts, since the XML body, the parameters and the
    // files are each unpacked on their own account.
    QTest::newRow("600 MB body") << QByteArray("admin") << QByteArray("xml_file") << QByteArray("SomeData.xml") << 600
                                 << 1 << QByteArray("SECURITY_LIMIT");
    QTest::newRow("600 MB parameters") << QByteArray("admin") << QByteArray("string_file") << QByteArray("SomeData.txt")
                                       << 600 << 1 << QByteArray("SECURITY_LIMIT");
    QTest::newRow("600 MB file") << QByteArray("admin") << QByteArray("zip_files") << QByteArray("2025/a.bin") << 600
                                 << 1 << QByteArray("SECURITY_LIMIT");
}

void TestServerGuard::hostileZippedParts()
{
    QFETCH(QByteArray, login);
    QFETCH(QByteArray, part);
    QFETCH(QByteArray, entry);
    QFETCH(int, megabytes);
    QFETCH(int, times);
    QFETCH(QByteArray, answer);
    const QByteArray archive = blankArchive(entry, megabytes);
    // Less than 2 KB of packed data for each megabyte: 600 megabytes stay under 1228800 bytes. The
    // request itself is small, so the refusal is due to the unpacked size.
    QVERIFY(archive.size() < megabytes * 2048);
    // Files are taken by UPLOAD_FILES, while a body or parameters can go to any command, here the
    // plain echo.
    const QByteArray command = part == "zip_files" ? "UPLOAD_FILES" : "TEST_ECHO";
    for (int i = 0; i < times; ++i)
        QCOMPARE(postByHand(f->server.baseUrl(), login, login, command, {{part, archive}}), answer);
    // A right answer is not enough: the server must still serve others, with its four workers in
    // place and nothing of the refused file written.
    QVERIFY(answersWithin(f->server, 5000));
    QCOMPARE(f->server.workers().size(), 4);
    QVERIFY(!QFile::exists(f->server.dataFolder() + QStringLiteral("/files/2025/a.bin")));
}

void TestServerGuard::oversizeBodyAnsweredWithAnErrorKeyword()
{
    // A second server of its own, because the body limit is set for the whole server; it is given
    // before the start, when the new process takes its environment.
    ShopServer small;
    small.setEnvironment(QStringLiteral("KSHOP_SERVER_POST_MAX"), QStringLiteral("1M"));
    QVERIFY2(small.start(), qPrintable(small.error()));
    // 614400 bytes lie under the limit of 1 MB. This shows that the refusal below comes from the
    // size and not from the kind of request.
    const QByteArray plain(600 * 1024, 'x');
    QCOMPARE(postByHand(small.baseUrl(), "admin", "admin", "UPLOAD_FILES", {{"data_file", plain}}),
             QByteArray("QUERY_EXECUTE"));
    // 3145728 bytes lie over the limit. The unknown login gets the same answer as the
    // administrator, not WRONG_PASSWORD, so the size is judged ahead of the login.
    const QByteArray big(3 * 1024 * 1024, 'x');
    for (const QByteArray &login : {QByteArray("admin"), QByteArray("nobody")})
        QCOMPARE(postByHand(small.baseUrl(), login, login, "TEST_ECHO", {{"data_file", big}}),
                 QByteArray("SECURITY_LIMIT"));
}

void TestServerGuard::errorTextsStayInTheLog_data()
{
    // kind tells the server's test command how to fail; logged is a piece of the message that must
    // reach the log and must not reach the client.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("logged");
    QTest::newRow("warning") << "warning"
                             << "kshop-no-such-file";
    QTest::newRow("exception") << "exception"
                               << "kshop-thrown-on-purpose";
    // PHP's own message when a script uses up its memory. Such an error ends the script, so the
    // answer cannot come from an ordinary exception handler.
    QTest::newRow("fatal error") << "fatal"
                                 << "Allowed memory size";
}

void TestServerGuard::errorTextsStayInTheLog()
{
    QFETCH(QString, kind);
    QFETCH(QString, logged);
    QVERIFY(f->gateway->BeginTransfer(nullptr));
    f->gateway->SelectScript(QStringLiteral("sc_table.php"));
    f->gateway->AddParam(QStringLiteral("kind"), kind);
    ModalLayer::pushBoxAnswer(IdOk);
    QVERIFY(!f->gateway->RunCommand(QStringLiteral("TEST_FAIL"), 0));
    f->gateway->EndTransfer(nullptr);
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("PHPError")});
    // Taken after the transfer is closed, and checked as a whole for the message, both folders and
    // the usual traces of a PHP error, a file name and a line number.
    const QString answer = f->gateway->AnswerText;
    for (const QString &secret : {logged, QStringLiteral(KSHOP_SOURCE_DIR), f->server.dataFolder(),
                                  QStringLiteral(".php"), QStringLiteral("line")})
        QVERIFY2(!answer.contains(secret), qPrintable(answer));
    // The log may be written a little later than the answer arrives, so it is polled. Each row
    // looks for a different text, so an entry left by an earlier row on the shared server does not
    // count.
    QVERIFY2(waitFor([&] { return f->server.log().contains(logged); }, 5000), qPrintable(f->server.log()));
    QVERIFY(answersWithin(f->server, 5000));
    QCOMPARE(f->server.workers().size(), 4);
}

void TestServerGuard::deadWorkersReplaced()
{
    // The process ids are remembered, because the count alone cannot tell a replaced worker from
    // one that never died.
    const QList<qint64> first = f->server.workers();
    QCOMPARE(first.size(), 4);
    ::kill(pid_t(first.first()), SIGKILL);
    // Four workers could also mean that the killed one is still listed, so its id must be gone as
    // well.
    QVERIFY(waitFor([&] { return f->server.workers().size() == 4 && !f->server.workers().contains(first.first()); },
                    15000));
    QVERIFY(answersWithin(f->server, 5000));
    // Every worker at once.
    const QList<qint64> second = f->server.workers();
    for (qint64 pid : second)
        ::kill(pid_t(pid), SIGKILL);
    // With all four gone no process is left to answer, so the time given is longer than after a
    // single loss.
    QVERIFY(answersWithin(f->server, 15000));
    QVERIFY(waitFor([&] { return f->server.workers().size() == 4; }, 5000));
    for (qint64 pid : second)
        QVERIFY(!f->server.workers().contains(pid));
}

void TestServerGuard::readerAndWriterOnOneServer()
{
    QVERIFY(checkOut(f->form.get()));
    // 50000 rows are what the server must hold after the last upload, whatever the reader does
    // meanwhile.
    QVERIFY(f->fillDemo(50000));
    // The stop file lives in a folder of its own that goes away with the test.
    QTemporaryDir control;
    QProcessEnvironment env;
    env.insert(QStringLiteral("KSHOP_GUARD_URL"), f->server.baseUrl());
    env.insert(QStringLiteral("KSHOP_GUARD_STOP"), control.filePath(QStringLiteral("stop")));
    QProcess reader;
    startRole(reader, QStringLiteral("reader"), env);
    // READY comes after the reader has logged in, so the uploads do not start before he is able to
    // download.
    QCOMPARE(readLine(reader, 20000), QStringLiteral("READY"));
    // The writer sends the set three times while the reader downloads it.
    for (int run = 0; run < 3; ++run) {
        // One answer is kept ready in each run, though no box is expected, as the check after the
        // loop shows.
        ModalLayer::pushBoxAnswer(IdOk);
        // Flag 0 in place of ReleaseLocks keeps the lock, so the next run can send again without a
        // new check-out.
        QVERIFY2(CheckInTableSet(f->services(), f->form.get(), kPut, 0),
                 qPrintable(ModalLayer::shownBoxes().isEmpty() ? QString() : ModalLayer::shownBoxes().first().text));
    }
    QVERIFY(ModalLayer::shownKeys().isEmpty());
    // The reader looks for the file's existence alone, so an empty one is enough. He sees it
    // between two downloads, hence the long wait for his last line.
    QFile(control.filePath(QStringLiteral("stop"))).open(QIODevice::WriteOnly);
    const QStringList done = readLine(reader, 60000).split(QLatin1Char(' '));
    QVERIFY(reader.waitForFinished(10000));
    QVERIFY2(done.size() >= 3 && done.first() == QLatin1String("DONE"), qPrintable(done.join(' ')));
    // At least one download must have gone through, or the absence of failures would prove
    // nothing.
    QVERIFY2(done.at(1).toInt() > 0, qPrintable(done.join(' ')));
    QVERIFY2(done.at(2) == QLatin1String("0"), qPrintable(done.join(' ')));
    QCOMPARE(f->server.query(QStringLiteral("SELECT COUNT(*) FROM demo")), QStringList{"50000"});
}

void TestServerGuard::writesWaitWhileAnotherUserChats()
{
    // The reader chats as fast as he can, every post a write, while the administrator changes the topic tree
    // and imports goods: each of those waits for the chat's writes instead of failing.
    QCOMPARE(f->server.query(QStringLiteral("UPDATE server_settings SET value = '1000000' "
                                            "WHERE name = 'chat_rate_messages'")),
             QStringList{});
    // The chatting thread works with this copy and its own requests through postTo(); it does not
    // touch the gateway, which the main thread uses meanwhile.
    const QString url = f->server.baseUrl();
    // Both this flag and the counter are used by two threads at once, so they are atomic.
    std::atomic<bool> stop{false};
    std::atomic<int> posted{0};
    QByteArray refusal;
    // Each post waits for its answer before the next one goes out, so the thread keeps one write
    // at a time on its way. QUERY_EXECUTE marks an accepted post, and nothing else is counted.
    std::thread chatter([&] {
        for (int i = 0; !stop; ++i) {
            const QByteArray a = postTo(url, "sc_systalk.php", "reader", "reader", "POST_USER_CHAT",
                                        "mess_text=" + QByteArray::number(i) + "&to_user=NULL");
            if (a == "QUERY_EXECUTE")
                ++posted;
            else if (refusal.isEmpty())
                refusal = a;
        }
    });
    // A failed check returns early, and destroying a thread that was not joined ends the whole
    // program. The guard joins on every way out, before the flag and the counter it relies on are
    // gone.
    const auto joined = qScopeGuard([&] {
        stop = true;
        chatter.join();
    });
    // The rounds start once the first post has been accepted, so writes are known to be arriving.
    QVERIFY(waitFor([&] { return posted > 0; }, 10000));
    for (int i = 0; i < 400; ++i)
        ModalLayer::pushBoxAnswer(IdOk);
    const int before = posted;
    int failed = 0;
    for (int i = 1; i <= 40; ++i) {
        bool ok = lock(QStringLiteral("ADD_FAST_TOPIC"), true);
        ok = ok && runScript(QStringLiteral("sc_universal.php"), QStringLiteral("ADD_FAST_TOPIC"),
                             {QStringLiteral("parent_id=1"), QStringLiteral("name=Раздел %1").arg(i)});
        // The lock is given back first and the result joined afterwards. The other order would
        // skip the unlock after a failure and leave the lock in the way of the next round.
        ok = lock(QStringLiteral("ADD_FAST_TOPIC"), false) && ok;
        QList<QList<QPair<QString, QString>>> rows;
        for (int n = 1; n <= 25; ++n) {
            // The code holds the round and the row, so all 40 times 25 goods differ and the 1000
            // counted below show that no import was lost.
            const QString code = QStringLiteral("IMP-%1-%2").arg(i).arg(n);
            rows.append({{"id", QString::number(n)}, {"code_shop", code}, {"name", code}, {"price", "10"}});
        }
        // The import runs even if the topic step failed, so a round can fail for either reason but
        // counts once.
        ok = runScript(QStringLiteral("sc_data_exchange.php"), QStringLiteral("IMPORT_UPDATE_STORE"),
                       {QStringLiteral("code_type=code_shop"), QStringLiteral("provider=0"),
                        QStringLiteral("topic_id=2"), QStringLiteral("not_update=")},
                       QStringLiteral("Import"), QStringLiteral("store"), rows) &&
             ok;
        failed += !ok;
    }
    const int during = posted - before;
    const QList<ModalLayer::ShownBox> boxes = ModalLayer::shownBoxes();
    // The text of the first box goes into the message, so a failed run tells what the server
    // refused.
    QVERIFY2(
        failed == 0 && boxes.isEmpty(),
        qPrintable(QStringLiteral("%1 failed; %2").arg(failed).arg(boxes.isEmpty() ? QString() : boxes.first().text)));
    // 40 posts in 40 rounds, one for each on average, show that both users were really writing at
    // the same time.
    QVERIFY2(during >= 40, qPrintable(QStringLiteral("%1 posts, %2").arg(during).arg(QString::fromUtf8(refusal))));
    QCOMPARE(f->server.query(QStringLiteral("SELECT COUNT(*) FROM topic WHERE name LIKE 'Раздел %'")),
             QStringList{QStringLiteral("40")});
    QCOMPARE(f->server.query(QStringLiteral("SELECT COUNT(*) FROM store WHERE code_shop LIKE 'IMP-%'")),
             QStringList{QStringLiteral("1000")});
    // Each round took a lock and gave it back, so none may remain.
    QCOMPARE(f->server.query(QStringLiteral("SELECT COUNT(*) FROM table_locks")), QStringList{QStringLiteral("0")});
}

void TestServerGuard::filesGivenOnlyFromReadableSets()
{
    // This file belongs to row 1 of files_demo with elem_id 1, the one below to row 3 with elem_id
    // 3; the narrowed select further down tells them apart by that.
    const QByteArray tea = "files/2024/03_05/13_05/files_demo_1_1.jpg";
    const QByteArray sugar = "files/2024/01_02/08_30/files_demo_1_3.pdf";
    // In the store but in no files table, and in the folder of another time than its row's.
    const QString data = f->server.dataFolder();
    QVERIFY(QDir().mkpath(data + QStringLiteral("/files/2024/03_05/13_06")));
    // The second planted file has the name of a real one but lies in the folder of minute 06
    // instead of 05, so a check by name alone would let it through.
    for (const char *planted : {"/files/2024/03_05/13_05/secret.txt", "/files/2024/03_05/13_06/files_demo_1_1.jpg"}) {
        QFile file(data + QLatin1String(planted));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("not for you") > 0);
    }
    // Parameters are called file1, file2 and so on. Percent-encoding turns the slashes, and any
    // '&' or '=', into codes, so a path cannot break the joined parameter text. The login doubles
    // as the password.
    const auto download = [&](const QByteArray &login, const QList<QByteArray> &paths) {
        QList<QByteArray> params;
        for (int i = 0; i < paths.size(); ++i)
            params << "file" + QByteArray::number(i + 1) + '=' + paths.at(i).toPercentEncoding();
        return zipFileNames(postTo(f->server.baseUrl(), "sc_table.php", login, login, "DOWNLOAD_FILES", "", params));
    };
    // Two files that may be read and two that may not are asked for together. The last path leaves
    // out "files/", so the other way of writing a path is tried too.
    const QList<QByteArray> asked = {tea, sugar, "files/2024/03_05/13_05/secret.txt",
                                     "2024/03_05/13_06/files_demo_1_1.jpg"};
    // The reader reads the demo set: its files come, the others are left out as if they were not there.
    QCOMPARE(download("reader", asked), (QStringList{QString::fromLatin1(sugar), QString::fromLatin1(tea)}));
    // The administrator gets the same two: his rights do not open files that no row of a files
    // table names.
    QCOMPARE(download("admin", asked), (QStringList{QString::fromLatin1(sugar), QString::fromLatin1(tea)}));
    // A set that gives only some of a files table's rows gives only their files.
    QCOMPARE(f->server.query(QStringLiteral("UPDATE oper_table_source SET select_sql = "
                                            "'SELECT files_demo.*, files_demo.id AS base_id FROM files_demo "
                                            "WHERE elem_id = 1' WHERE command = 'GET_DEMO'")),
             QStringList{});
    // The condition elem_id = 1 keeps the row of the first file and drops that of the second, and
    // the download follows it.
    QCOMPARE(download("reader", asked), QStringList{QString::fromLatin1(tea)});
    // Without the right to read the demo set, none of its files.
    QCOMPARE(f->server.query(QStringLiteral("DELETE FROM oper_right WHERE user_id = 3 AND oper_id = "
                                            "(SELECT id FROM operation WHERE command = 'GET_DEMO')")),
             QStringList{});
    // The empty list stands for an archive without entries; an error answer would have given its
    // text as one item.
    QCOMPARE(download("reader", asked), QStringList{});
    // He still gets both files, so neither the narrowed select nor the removed right of user 3
    // changes what the administrator may read.
    QCOMPARE(download("admin", asked), (QStringList{QString::fromLatin1(sugar), QString::fromLatin1(tea)}));
}

void TestServerGuard::releaseDropsTheHoldersKeptDocuments_data()
{
    // The set is either the shared demo set, with one holder at a time, or a frame that several
    // users may hold; release names the way its lock ends.
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("release");
    QTest::newRow("the administrator unlocks it") << kPut << "unlock any";
    QTest::newRow("the lock expires") << kPut << "expiry";
    QTest::newRow("a frame unlocked") << "PUT_USER_FRAME" << "unlock any";
    QTest::newRow("a frame's lock expires") << "PUT_USER_FRAME" << "expiry";
}

// A per-user frame is held by the manager and the administrator at once: each keeps his own first document,
// and only the released holder's go.
void TestServerGuard::releaseDropsTheHoldersKeptDocuments()
{
    QFETCH(QString, set);
    QFETCH(QString, release);
    // The two kinds differ in how the lock is taken, which table the document names and whether
    // the administrator holds the set as well.
    const bool frame = set != kPut;
    // Sends part 1 of an upload announced as 2 parts. The second never follows, so the server has
    // to keep the first one in upload_parts, where the test can see it.
    const auto sendFirstOfTwo = [&] {
        if (!f->gateway->BeginTransfer(nullptr))
            return false;
        f->gateway->SelectScript(QStringLiteral("sc_table.php"));
        f->gateway->BeginXml();
        f->gateway->AddCommand(QStringLiteral("Clear"), frame ? QStringLiteral("u_store") : QStringLiteral("demo"));
        f->gateway->EndXml();
        f->gateway->Options = QStringLiteral("for_command=%1&upload_part=1&upload_parts=2").arg(set);
        const bool ok = f->gateway->RunCommand(QStringLiteral("PUT_TABLES"), 0);
        f->gateway->EndTransfer(nullptr);
        return ok;
    };
    // One line for each kept document, such as "PUT_DEMO|2|1" for the first part of user 2.
    const QString parts = QStringLiteral("SELECT operation, user_id, part FROM upload_parts ORDER BY user_id");
    // The manager holds the set and has sent the first of two documents of its upload.
    f->login(ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    QVERIFY(frame ? lock(set, true) : checkOut(f->form.get()));
    QVERIFY(sendFirstOfTwo());
    QCOMPARE(f->server.query(parts), QStringList{set + QStringLiteral("|2|1")});

    f->login(ShopServer::demoLogin(), ShopServer::demoPassword());
    // Both users now have a kept document under the same operation, so dropping by operation alone
    // would take the wrong one along.
    if (frame) {
        QVERIFY(lock(set, true));
        QVERIFY(sendFirstOfTwo());
        QCOMPARE(f->server.query(parts), (QStringList{set + QStringLiteral("|1|1"), set + QStringLiteral("|2|1")}));
    }
    QStringList locks;
    if (release == QLatin1String("expiry")) {
        // Makes the present locks old enough to expire, without waiting for it.
        QVERIFY(runScript(QStringLiteral("sc_table.php"), QStringLiteral("TEST_AGE_LOCKS"), {}));
        // Any look at the locks ends an expired one.
        QVERIFY(lock(QStringLiteral("ADD_FAST_TOPIC"), true));
        // Taking this lock swept out the expired ones, so it is the only one expected to remain.
        locks << QStringLiteral("ADD_FAST_TOPIC");
    } else {
        // A frame's lock carries its user after '#': "PUT_USER_FRAME#2" releases the manager's and
        // leaves "PUT_USER_FRAME#1" to the administrator. The demo set has one lock without such
        // an ending.
        QVERIFY(runScript(QStringLiteral("sc_status.php"), QStringLiteral("UNLOCK_ANY_TABLES"),
                          {QStringLiteral("COMMAND0=") + set + (frame ? QStringLiteral("#2") : QString())}));
        if (frame)
            locks << set + QStringLiteral("#1");
    }
    // Expiry leaves just the lock taken above, the unlocked demo set leaves none, and the unlocked
    // frame leaves the administrator's. In that last case alone a kept document is expected to
    // survive.
    QCOMPARE(f->server.query(QStringLiteral("SELECT name FROM table_locks")), locks);
    // What the administrator's own lock still holds stays his.
    QCOMPARE(f->server.query(parts), (locks.value(0).startsWith(set) ? QStringList{set + QStringLiteral("|1|1")}
                                                                     : QStringList{}));
    // No answers were queued in this test, and none of its steps may have shown a box.
    QVERIFY(ModalLayer::shownKeys().isEmpty());
}

void TestServerGuard::quickTopicCommandsWaitForAHeldTopicSet()
{
    // A set over the topic tree, as the topic manager checks it out (ids above those of the demo's sets).
    for (const char *sql : {"INSERT INTO operation (id, name, tindex, tlevel, absindex, folder, command) "
                            "VALUES (1000, 'Разделы', 1, 1, 1000, 0, 'PUT_TOPIC')",
                            "INSERT INTO oper_table (id, oper_id, server_table, local_table, fields_list, pos) "
                            "VALUES (1000, 1000, 'topic', 'TOPIC', 'id', 1)"})
        QCOMPARE(f->server.query(QLatin1String(sql)), QStringList{});
    const QStringList topicsBefore = serverRows(QStringLiteral("topic"));
    // The order matters at the end of the test: adding, then renaming topic 4, then deleting it.
    const QStringList quick = {QStringLiteral("ADD_FAST_TOPIC"), QStringLiteral("RENAME_FAST_TOPIC"),
                               QStringLiteral("DELETE_FAST_TOPIC")};
    // All three commands get the same parameters, and each uses those it knows: the parent for
    // adding, the topic id for renaming and deleting, the name for adding and renaming.
    const auto run = [&](const QString &command) {
        return runScript(QStringLiteral("sc_universal.php"), command,
                         {QStringLiteral("parent_id=2"), QStringLiteral("topic_id=4"), QStringLiteral("name=Улун")});
    };
    QVERIFY(lock(QStringLiteral("PUT_TOPIC"), true));

    // While the administrator holds it, the manager gets none of the quick locks.
    f->login(ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    // The box text begins with the holder's name, so a refusal for another reason would not pass.
    for (const QString &command : quick) {
        ModalLayer::pushBoxAnswer(IdCancel);
        QVERIFY(!lock(command, true));
        QVERIFY(ModalLayer::shownBoxes().last().text.startsWith(kAdminName));
    }
    QCOMPARE(ModalLayer::shownKeys(), QStringList(3, QStringLiteral("TablesBusyFull")));

    // Quick locks taken before the check-out: the commands themselves are refused, naming the holder.
    f->login(ShopServer::demoLogin(), ShopServer::demoPassword());
    // The manager can take the quick locks while the tree is free. The administrator then locks it
    // in spite of them, which creates the state where a valid quick lock meets a set held by
    // another.
    QVERIFY(lock(QStringLiteral("PUT_TOPIC"), false));
    f->login(ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    for (const QString &command : quick)
        QVERIFY(lock(command, true));
    f->login(ShopServer::demoLogin(), ShopServer::demoPassword());
    QVERIFY(lock(QStringLiteral("PUT_TOPIC"), true));
    f->login(ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    // The three boxes from the refused locks are dropped, so the next count covers the refused
    // commands alone.
    ModalLayer::clearShown();
    for (const QString &command : quick) {
        ModalLayer::pushBoxAnswer(IdOk);
        // The manager holds the lock for this command and is refused all the same, so the server
        // looks at the set again when the command runs.
        QVERIFY(!run(command));
        QCOMPARE(f->gateway->AnswerText, kAdminName);
    }
    QCOMPARE(ModalLayer::shownKeys(), QStringList(3, QStringLiteral("TablesBusyFull")));
    QCOMPARE(serverRows(QStringLiteral("topic")), topicsBefore);

    // Once the tree is given back they go through.
    f->login(ShopServer::demoLogin(), ShopServer::demoPassword());
    // The manager's quick locks from before still stand, so the commands below need no new ones.
    QVERIFY(lock(QStringLiteral("PUT_TOPIC"), false));
    f->login(ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    for (const QString &command : quick)
        QVERIFY2(run(command), qPrintable(command));
    // Adding gives one topic of this name, renaming topic 4 gives a second, and deleting it leaves
    // one, with no topic 4 any more.
    QCOMPARE(f->server.query(QStringLiteral("SELECT COUNT(*) FROM topic WHERE name = 'Улун'")),
             QStringList{QStringLiteral("1")});
    QCOMPARE(f->server.query(QStringLiteral("SELECT COUNT(*) FROM topic WHERE id = 4")), QStringList{"0"});
}

void TestServerGuard::topicChoicesTakeOnlyTopicIds_data()
{
    // choice is the server table in which the script keeps the topics a user has picked.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("choice");
    QTest::newRow("price manager") << "sc_price_manager.php" << "PREPARE_PART_PRICE_STORE" << "price_part";
    QTest::newRow("control store") << "sc_control_store.php" << "PREPARE_CONTROL_STORE" << "control_part";
    QTest::newRow("frame import") << "sc_user_frame.php" << "PREPARE_IMPORT_GOODS" << "user_frame_import";
}

// A field that is no topic id refuses the choice whole and leaves the sender's earlier one.
void TestServerGuard::topicChoicesTakeOnlyTopicIds()
{
    QFETCH(QString, script);
    QFETCH(QString, command);
    QFETCH(QString, choice);
    f->login(ShopServer::demoLogin(), ShopServer::demoPassword());
    // One lock is taken for all three scripts, in the name of the same user whose rows are read
    // below.
    QVERIFY(lock(QStringLiteral("IMPORT_GOODS"), true));
    // A topic id is sent as the name of a parameter with an empty value, so these two choose
    // topics 3 and 4.
    QVERIFY(runScript(script, command, {QStringLiteral("3="), QStringLiteral("4=")}));
    const QString mine = QStringLiteral("SELECT * FROM %1 WHERE user_id = 1 ORDER BY 2").arg(choice);
    const QStringList chosen = f->server.query(mine);
    // An empty choice would make the comparison at the end pass for nothing.
    QVERIFY(!chosen.isEmpty());
    ModalLayer::pushBoxAnswer(IdOk);
    // Cut at the first '=', the second parameter is called "3 OR 1". The first is a proper id, so
    // the refusal must cover the whole choice and must come before the old one is cleared.
    QVERIFY(!runScript(script, command, {QStringLiteral("3="), QStringLiteral("3 OR 1=")}));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("PHPError")});
    QCOMPARE(f->server.query(mine), chosen);
}

void TestServerGuard::chatRateBoundPerSender()
{
    // The limit becomes 5 messages in 3 seconds, small enough to be reached and to pass within the
    // test.
    QCOMPARE(f->server.query(QStringLiteral("UPDATE server_settings SET value = CASE name "
                                            "WHEN 'chat_rate_messages' THEN '5' ELSE '3' END "
                                            "WHERE name IN ('chat_rate_messages', 'chat_rate_seconds')")),
             QStringList{});
    const auto post = [&](const QByteArray &login, int n) {
        return postTo(f->server.baseUrl(), "sc_systalk.php", login, login, "POST_USER_CHAT",
                      "mess_text=m" + QByteArray::number(n) + "&to_user=NULL");
    };
    // The eight posts must fit into the 3 seconds. If they took longer, the first would drop out
    // of the span and later ones be accepted, so the count below would mean nothing.
    QElapsedTimer clock;
    clock.start();
    QList<QByteArray> answers;
    for (int i = 1; i <= 8; ++i)
        answers << post("reader", i);
    QVERIFY2(clock.elapsed() < 3000, "the posts took longer than the span");
    // Posts 1 to 5 fill the allowance, and 6 to 8 are refused.
    QCOMPARE(answers, (QList<QByteArray>(5, "QUERY_EXECUTE") + QList<QByteArray>(3, "SECURITY_LIMIT")));
    // Another sender is not held back by the reader's posts.
    QCOMPARE(post("admin", 1), QByteArray("QUERY_EXECUTE"));
    // Refused posts are not stored: five messages of user 3, not eight.
    QCOMPARE(f->server.query(QStringLiteral("SELECT COUNT(*) FROM chat_messages WHERE from_user_id = 3")),
             QStringList{QStringLiteral("5")});
    // Once the span has passed the reader may post again.
    QVERIFY(waitFor([&] { return post("reader", 9) == "QUERY_EXECUTE"; }, 8000));
    // The waiting repeats post 9 until it is accepted and then stops, so the newest message is
    // "m9" while the refused tries left nothing.
    QCOMPARE(f->server.query(QStringLiteral("SELECT message_txt FROM chat_messages WHERE from_user_id = 3 "
                                            "ORDER BY id DESC LIMIT 1")),
             QStringList{QStringLiteral("m9")});
}

void TestServerGuard::restoreArchivesTakeTheRequestBounds_data()
{
    QTest::addColumn<QByteArray>("archive");
    // The archive is small and the dump in it is not, so the bound on the unpacked size is what
    // has to stop it.
    QTest::newRow("a dump that unpacks to 300 MB") << blankArchive("dump.sql", 300);
    QList<ZipEntry> many;
    // The loop runs from 0 through 10000, which makes 10001 entries. They are empty, so their
    // number is the only thing too large about this archive.
    for (int i = 0; i <= 10000; ++i)
        many.append({QStringLiteral("m/%1.txt").arg(i), QByteArray()});
    QByteArray manyFiles;
    QVERIFY(ZipArchive::pack(many, &manyFiles));
    QTest::newRow("10 001 modules") << manyFiles;
}

void TestServerGuard::restoreArchivesTakeTheRequestBounds()
{
    QFETCH(QByteArray, archive);
    // The list of modules is taken first, as a refused restore must neither add to it nor clear
    // it.
    const QStringList modulesBefore = QDir(f->server.dataFolder() + QStringLiteral("/modules")).entryList();
    // What a worker killed in the middle of a restore two hours ago left behind.
    const QString left = f->server.dataFolder() + QStringLiteral("/upload-left");
    QVERIFY(QDir().mkpath(left + QStringLiteral("/modules")));
    // 7200 seconds are the two hours. The time is set after the inner folder is made, because
    // creating that folder would set the outer one's time to now again.
    const utimbuf past{::time(nullptr) - 7200, ::time(nullptr) - 7200};
    QCOMPARE(::utime(QFile::encodeName(left).constData(), &past), 0);
    // Each archive is sent under both actions, so the bounds are shown to apply whichever kind of
    // restore is asked for.
    for (const char *action : {"database", "modules"}) {
        const QByteArray answer =
            postTo(f->server.baseUrl(), "sc_server.php", "admin", "admin", "SHOP_UPLOAD", "",
                   {"action=" + QByteArray(action), "DB_HOST_NAME=localhost", "DB_USER_NAME=kshop",
                    "DB_USER_PASS=kshop", "DB_NAME=shop", "DB_NICK=ks", "DB_CHARSET=utf8", "DB_COMMAND="},
                   {{"data_file", archive}});
        QCOMPARE(answer, QByteArray("SECURITY_LIMIT"));
    }
    // This covers both the old folder planted above and any working folder of the refused
    // requests.
    QCOMPARE(QDir(f->server.dataFolder()).entryList({QStringLiteral("upload-*")}, QDir::AllEntries), QStringList{});
    QCOMPARE(QDir(f->server.dataFolder() + QStringLiteral("/modules")).entryList(), modulesBefore);
    // The restores named a new shop in their parameters; the count of three shows that it was not
    // entered.
    QCOMPARE(f->server.query(QStringLiteral("SELECT COUNT(*) FROM user_shop")), QStringList{QStringLiteral("3")});
    QVERIFY(answersWithin(f->server, 5000));
    QCOMPARE(f->server.workers().size(), 4);
}

// Both queries select the entries that break the rule, so an empty list means success and a
// failure prints the operations or groups concerned. The outer join keeps operations that have no
// caption row at all, which a plain join would hide.
void TestServerGuard::everyOperationHasCaptionsInBothLanguages()
{
    // The rights tree shows an operation's name: never the bare command, and an English caption beside it.
    QCOMPARE(f->server.query(QStringLiteral(
                 "SELECT o.command FROM operation o LEFT JOIN operation_captions c ON c.name = o.command "
                 "WHERE COALESCE(o.folder, 0) = 0 AND (o.name IS NULL OR o.name = '' OR o.name = o.command "
                 "OR c.caption IS NULL OR c.caption = '' OR c.english IS NULL OR c.english = '') ORDER BY 1")),
             QStringList{});
    // Every staff group may ask for the outside pages granted to it.
    QCOMPARE(f->server.query(QStringLiteral(
                 "SELECT g.name FROM user_group g WHERE g.id <> 1 AND NOT EXISTS (SELECT 1 FROM oper_right r "
                 "JOIN operation o ON o.id = r.oper_id WHERE o.command = 'GET_OUTSIDE' AND r.group_id = g.id)")),
             QStringList{});
}

void TestServerGuard::serverEndsWithItsTest_data()
{
    // when is the stage of the start at which the kill happens; killTheScript tells whether the
    // server's start script is killed or the process that owns the server.
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("killTheScript");
    QTest::newRow("test killed while its server is made") << "made" << false;
    QTest::newRow("test killed as PHP's server comes up") << "php" << false;
    QTest::newRow("test killed while its server runs") << "ready" << false;
    QTest::newRow("server script killed") << "ready" << true;
}

void TestServerGuard::serverEndsWithItsTest()
{
    QFETCH(QString, when);
    QFETCH(bool, killTheScript);
    QProcess holder;
    startRole(holder, QStringLiteral("holder"));
    const QString starting = readLine(holder, 10000);
    QVERIFY2(starting.startsWith(QLatin1String("STARTING /")), qPrintable(starting));
    // "STARTING " is 9 characters long, so what remains begins with the slash checked above.
    const QString folder = starting.mid(9);
    // Finds a process of this server by a piece of its command line and gives its id, or 0 when
    // there is none. The command line is read from /proc, where a process that has just ended no
    // longer opens and is passed over.
    const auto running = [&folder](const QByteArray &program) {
        for (qint64 pid : ShopServer::processesOf(folder)) {
            QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (cmd.open(QIODevice::ReadOnly) && cmd.readAll().contains(program))
                return pid;
        }
        return qint64(0);
    };
    if (when != QLatin1String("ready")) {
        // The moment the shop database is made, or PHP's server comes up (before it has its workers).
        const QByteArray program = when == QLatin1String("made") ? "setup.php" : "127.0.0.1:";
        // The loop does not pause between looks, so that the kill falls as near as possible to the
        // moment the process appears.
        QDeadlineTimer deadline(10000);
        while (!running(program) && !deadline.hasExpired())
            ;
    } else {
        QCOMPARE(readLine(holder, 20000), QStringLiteral("READY"));
    }
    if (killTheScript) {
        ::kill(pid_t(running("server/start")), SIGKILL);
    } else {
        // This kill cannot be caught, so the holder runs no destructor and does not stop its
        // server. The server's processes have to end without being told by it.
        holder.kill();
        QVERIFY(holder.waitForFinished(5000));
    }
    // The result is kept and checked last, because a failed check returns at once and would leave
    // processes and the folder behind.
    const bool ended = waitFor([&] { return ShopServer::processesOf(folder).isEmpty(); }, 10000);
    // What is still running is counted for the message and then killed, so that one failed row
    // does not disturb the next.
    const QList<qint64> left = ShopServer::processesOf(folder);
    for (qint64 pid : left)
        ::kill(pid_t(pid), SIGKILL);
    // When the script was killed the holder is still in its sleep; in the other rows it is gone
    // already.
    holder.kill();
    holder.waitForFinished(5000);
    // The killed holder could not remove its data folder, so it is removed here, after the
    // processes using it have ended.
    QDir(folder).removeRecursively();
    QVERIFY2(ended, qPrintable(QStringLiteral("left running: %1").arg(left.size())));
}

int main(int argc, char **argv)
{
    // Made before the roles are told apart, since the reader uses the same fixture and boxes as
    // the tests.
    QApplication app(argc, argv);
    // startRole() sets this for a child. Without it the program runs the tests.
    const QString role = qEnvironmentVariable("KSHOP_GUARD_ROLE");
    if (role == QLatin1String("holder"))
        return holdAServer();
    if (role == QLatin1String("reader"))
        return readTheDemoSet();
    // The roles have returned by now, so a child does not run the tests and start children of its
    // own.
    TestServerGuard test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_serverguard.moc"
