/*
 * Tests the request engine end to end: real requests go to a local shop server, or to a small bulk
 * socket server when an answer must be huge, and the returned key and text are compared with what
 * is expected. Most tests call send, which runs one request through the engine, and echo, which
 * parses the server's XML account of what it received. Server, settings and parameters are shared
 * by all tests, while init resets the connection and makes a new engine before each one. Server
 * faults are ordered through setSwitch ahead of the request. The last test runs the server's PHP
 * setup directly.
 */
#include "ShopServer.h"
#include "TestSupport.h"

#include "exchange/ConnectParams.h"
#include "exchange/RequestEngine.h"
#include "exchange/TableAnswer.h"
#include "exchange/WebThread.h"
#include "exchange/XmlBody.h"
#include "platform/zip/ZipArchive.h"
#include "platform/db/FbQuery.h"
#include "shell/ShopSettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

const QString script = QStringLiteral("/system/core/sc_table.php");

// What a request leaves behind: an empty key means success with the answer in text, otherwise key
// names the failure and text carries its detail.
struct Answer
{
    QString key;
    QString text;
};

QByteArray md5Of(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

// Makes the missing folders first; true only when the file opened and took every byte.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The marker for an unreadable file keeps it distinct from an empty one, so a comparison fails
// visibly.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Runs PHP with the server's data folder set; the exit code, or -1 when it does not run.
int runPhp(const QString &dataFolder, const QStringList &args, QByteArray *out = nullptr)
{
    QProcess php;
    // Starts from the system environment so that php is still found on the PATH, then adds the
    // data folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KSHOP_SERVER_DATA"), dataFolder);
    php.setProcessEnvironment(env);
    php.start(QStringLiteral("php"), args);
    // Also false when php could not be started, so a missing interpreter, a run over 60 seconds
    // and a crash all give -1.
    if (!php.waitForFinished(60000) || php.exitStatus() != QProcess::NormalExit)
        return -1;
    if (out)
        *out = php.readAllStandardOutput().trimmed();
    return php.exitCode();
}

// A statement on the server's shop database (made when missing), and one value of a query on it.
QString onShop(const QString &php)
{
    return QStringLiteral("$d = new PDO('sqlite:' . getenv('KSHOP_SERVER_DATA') . '/shop.sqlite');") + php;
}

// The SQL travels as an argument of its own and is read as $argv[1], so its quotes need no
// escaping inside the PHP code. The "--" ends php's own options, so SQL starting with a dash is
// not taken for one.
bool shopExec(const QString &dataFolder, const QString &sql)
{
    return runPhp(dataFolder, {QStringLiteral("-r"), onShop(QStringLiteral("$d->exec($argv[1]);")),
                               QStringLiteral("--"), sql}) == 0;
}

// The marker for a failed run cannot be mistaken for a count; toInt() on it gives 0, which the
// check for more than zero users catches.
QByteArray shopValue(const QString &dataFolder, const QString &sql)
{
    QByteArray out;
    const QString code = onShop(QStringLiteral("echo $d->query($argv[1])->fetchColumn();"));
    return runPhp(dataFolder, {QStringLiteral("-r"), code, QStringLiteral("--"), sql}, &out) == 0 ? out : "<failed>";
}

// An HTTP server on loopback, on a thread of its own, that answers every POST with a head and then size
// bytes it makes up as it sends them, so an answer of any size costs the test no memory.
class BulkServer
{
public:
    // The answer is head followed by size filler bytes; announceLength decides whether the client
    // is told the total beforehand or has to read until the connection closes.
    BulkServer(const QByteArray &head, qint64 size, bool announceLength)
        : m_head(head), m_size(size), m_announce(announceLength)
    {
    }
    // The order matters: raise the flag, wait for the thread, then close the listener, which the
    // thread polls until it ends. After a failed start there is no thread to join, but there may
    // be a socket to close.
    ~BulkServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }
    // The port is left at 0, so the system picks a free one and getsockname reads it back. The
    // thread starts after listen has succeeded, so a client may connect as soon as this returns
    // true.
    bool start()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            ::listen(m_listener, 4) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return false;
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { serve(); });
        return true;
    }
    // Meaningful only after start has returned true, since the port is 0 until then.
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

private:
    // Handles one connection at a time. The 100 ms poll limit brings the loop back to the stop
    // flag even when nobody connects.
    void serve()
    {
        while (!m_stop) {
            pollfd p{m_listener, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const int c = ::accept(m_listener, nullptr, nullptr);
            if (c < 0)
                continue;
            answer(c);
            ::close(c);
        }
    }
    // Appends whatever has arrived, so the caller can collect a request that comes in pieces;
    // false after 5 seconds of silence, on an error or when the client has closed.
    bool readSome(int c, QByteArray *in)
    {
        pollfd p{c, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            return false;
        char buf[65536];
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        in->append(buf, n);
        return true;
    }
    // One send call may take only part of the data, so it loops over the rest. MSG_NOSIGNAL turns
    // a client hanging up, which is expected once the engine refuses an answer, into an error
    // return instead of a SIGPIPE that would end the test process.
    bool send(int c, const char *data, qint64 n)
    {
        while (n > 0 && !m_stop) {
            const ssize_t w = ::send(c, data, size_t(n), MSG_NOSIGNAL);
            if (w <= 0)
                return false;
            data += w;
            n -= w;
        }
        return !m_stop;
    }
    // Reads the whole request before answering: closing a socket with unread input can reset the
    // connection, and the client might lose the answer.
    void answer(int c)
    {
        QByteArray in;
        while (!in.contains("\r\n\r\n"))
            if (!readSome(c, &in))
                return;
        const qsizetype headerEnd = in.indexOf("\r\n\r\n") + 4;
        qint64 length = 0;
        // Header names are compared in lower case, and 15 is the length of "content-length:". From
        // "Content-Length: 42\r" that leaves " 42\r", which is trimmed and read as 42; without the
        // header the length stays 0 and no body is awaited.
        for (const QByteArray &line : in.left(headerEnd).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        while (in.size() - headerEnd < length)
            if (!readSome(c, &in))
                return;
        QByteArray header = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n";
        // When this is left out, the end of the body is marked by closing the connection, which
        // the Connection: close header announces.
        if (m_announce)
            header += "Content-Length: " + QByteArray::number(m_head.size() + m_size) + "\r\n";
        header += "\r\n";
        if (!send(c, header.constData(), header.size()) || !send(c, m_head.constData(), m_head.size()))
            return;
        // One 64 KB block is sent over and over: 300 MB takes 4800 rounds. The qMin cuts the last
        // round when the size is not a multiple of the block.
        const QByteArray chunk(1 << 16, 'x');
        for (qint64 left = m_size; left > 0; left -= chunk.size())
            if (!send(c, chunk.constData(), qMin<qint64>(left, chunk.size())))
                return;
    }

    QByteArray m_head;
    qint64 m_size;
    bool m_announce;
    int m_listener = -1;
    int m_port = 0;
    // Atomic because the test's thread sets it while the serving thread reads it.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Archives of a few hundred kilobytes that unpack to 300 MB: as a file batch, and as a result.
QByteArray zipBomb(const QString &entry, int parts)
{
    // The total is shared among the entries: three parts give 100 MB each, one part the full 300
    // MB. Equal bytes are what makes the archive so small.
    const QByteArray zeros(300 * 1024 * 1024 / parts, '\0');
    QList<ZipEntry> entries;
    // With several parts the name must hold a %1 for the entry's number; a single part uses the
    // name as it is.
    for (int i = 0; i < parts; ++i)
        entries << ZipEntry{parts == 1 ? entry : entry.arg(i), zeros};
    QByteArray archive;
    return ZipArchive::pack(entries, &archive) ? archive : QByteArray();
}

} // namespace

// Holds what the tests share. The members are declared in order of dependence, so on destruction
// the engine goes before the parameters it points at, and those before the settings they were
// built on.
class TestServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void passwordChecked();
    void everyPartReachesTheServer();
    void zipFileUnpacked();
    void tableAnswerStored();
    void hardStopDuringDelay();
    void stallPastTheTimeout();
    void badAnswers_data();
    void badAnswers();
    void serverDown();
    void answersPastTheBound_data();
    void answersPastTheBound();
    void characterOutsideTheCodePage();
    void shopOfAnEarlierServerBroughtUpToDate();

private:
    Answer send(const QString &command, const QString &options = QString(), const QStringList &params = {},
                const QByteArray &xml = QByteArray(), const ExtractRule &extract = ExtractRule(),
                const QString &dataFile = QString(), const QStringList &files = {});
    // Parses a TEST_ECHO answer and returns its root element; null when the request failed or the
    // text is not XML.
    QDomElement echo(const Answer &a);

    ShopServer m_server;
    QTemporaryDir m_shop;
    ShopSettings m_settings;
    std::unique_ptr<ConnectParams> m_params;
    std::unique_ptr<RequestEngine> m_engine;
    // A member so that the element echo returns still belongs to a living document; the next call
    // to echo replaces its content.
    QDomDocument m_echo;
};

// Done once for all tests, so values a test writes into the settings stay for those after it.
void TestServer::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    m_settings.setShopFolder(m_shop.path());
    m_params = std::make_unique<ConnectParams>(&m_settings, m_shop.filePath(QStringLiteral("secrets")));
}

// Undoes what the previous test changed, even if it stopped halfway: a switch still set on the
// server, another URL, login or password. A new engine also drops the old one's log, callbacks and
// timeouts.
void TestServer::init()
{
    QVERIFY(m_server.clearSwitch());
    m_params->connection.url = m_server.baseUrl();
    m_params->connection.login = ShopServer::demoLogin();
    m_params->connection.password = ShopServer::demoPassword();
    m_params->codePage = QStringLiteral("windows-1251");
    m_engine = std::make_unique<RequestEngine>();
    m_engine->setConnectParams(m_params.get());
}

// SendRequest fills key and text through its last two arguments and has finished when it returns,
// so the tests read as straight sequences.
Answer TestServer::send(const QString &command, const QString &options, const QStringList &params,
                        const QByteArray &xml, const ExtractRule &extract, const QString &dataFile,
                        const QStringList &files)
{
    Answer a;
    m_engine->SendRequest(script, command, options, dataFile, xml, extract, params, files, a.key, a.text);
    return a;
}

QDomElement TestServer::echo(const Answer &a)
{
    // After a failure the null element makes the attribute comparisons that follow fail on empty
    // strings.
    if (!a.key.isEmpty() || !m_echo.setContent(a.text))
        return QDomElement();
    return m_echo.documentElement();
}

void TestServer::passwordChecked()
{
    Answer a = send(QStringLiteral("TEST_ECHO"));
    QCOMPARE(a.key, QString());
    QDomElement e = echo(a);
    QCOMPARE(e.attribute(QStringLiteral("login")), ShopServer::demoLogin());
    QCOMPARE(e.attribute(QStringLiteral("user_id")), QStringLiteral("1"));
    QVERIFY(!e.attribute(QStringLiteral("last_request")).isEmpty());

    // The engine was given a pointer to these parameters, so a change here applies to the next
    // request without another setConnectParams.
    m_params->connection.password = QStringLiteral("wrong");
    a = send(QStringLiteral("TEST_ECHO"));
    QCOMPARE(a.key, QStringLiteral("WrongPassword"));
    QCOMPARE(a.text, QStringLiteral("WRONG_PASSWORD"));

    // Login and digest go in the code page: the server knows this user only by its windows-1251 bytes.
    m_params->connection.login = ShopServer::cyrillicLogin();
    m_params->connection.password = ShopServer::cyrillicPassword();
    a = send(QStringLiteral("TEST_ECHO"));
    QCOMPARE(a.key, QString());
    e = echo(a);
    QCOMPARE(e.attribute(QStringLiteral("login")), ShopServer::cyrillicLogin());
    // The digest is expected over the single-byte code page form of the password; one made over
    // its UTF-8 bytes would differ.
    QCOMPARE(e.attribute(QStringLiteral("pass")).toLatin1(), md5Of(QByteArray("\xef\xe0\xf0\xee\xeb\xfc")));
    QCOMPARE(e.attribute(QStringLiteral("user_id")), QStringLiteral("2"));

    // Neither password ever reaches the log.
    QVERIFY(m_engine->log().text().contains(QStringLiteral("Request => Command: [TEST_ECHO]")));
    QVERIFY(!m_engine->log().text().contains(ShopServer::cyrillicPassword()));
    QVERIFY(!m_engine->log().text().contains(QStringLiteral("wrong")));
}

// Sends one request using all the channels at once (options, string values, XML, a data file and a
// zipped file) and checks from the echo that each arrived unchanged.
void TestServer::everyPartReachesTheServer()
{
    // Covers three cases of a limit: 1234 is a number and is sent as it is, "junk" is not one and
    // arrives as 1000, and the file size limit, not written here, arrives as 500.
    m_settings.WriteShopIni(QStringLiteral("DataTransfer"), QStringLiteral("MaxGetInstr"), QStringLiteral("1234"));
    m_settings.WriteShopIni(QStringLiteral("DataTransfer"), QStringLiteral("MaxPostInstr"), QStringLiteral("junk"));
    const QString files = m_shop.filePath(QStringLiteral("files"));
    const QString picture = files + QStringLiteral("/2024/0305_07/08_09/фото.jpg");
    // The length is given because the data holds a zero byte: 4 letters plus 2 bytes make 6, while
    // the constructor without a length would stop at the zero.
    QVERIFY(writeFile(picture, QByteArray("JPEG\x00\x01", 6)));
    const QString dump = m_shop.filePath(QStringLiteral("dump.zip"));
    QVERIFY(writeFile(dump, "dump bytes"));
    // The name is written as windows-1251 bytes, the code page set in init; the echo below must
    // give it back as proper Unicode text.
    const QByteArray xml = "<DIRERADORA Version=\"v\"><COMMAND Name=\"Insert\"><ROW name=\"\xcc\xb8\xe4\"/></COMMAND>"
                           "</DIRERADORA>";

    // One value goes percent-encoded and one plain with a space and an ampersand. The echo must
    // show the first decoded and the second whole, not split at the "&".
    const Answer a = send(QStringLiteral("TEST_ECHO"), QStringLiteral("for_command=PUT_TOPIC"),
                          {QStringLiteral("city=%D0%9C%D0%BE%D1%81%D0%BA%D0%B2%D0%B0"), QStringLiteral("note=a b&c")},
                          xml, QString(), dump, {picture});
    QCOMPARE(a.key, QString());
    const QDomElement e = echo(a);
    QCOMPARE(e.attribute(QStringLiteral("command")), QStringLiteral("TEST_ECHO"));
    QCOMPARE(e.attribute(QStringLiteral("options")), QStringLiteral("for_command=PUT_TOPIC"));
    QCOMPARE(e.attribute(QStringLiteral("max_get_instr")), QStringLiteral("1234"));
    QCOMPARE(e.attribute(QStringLiteral("max_post_instr")), QStringLiteral("1000"));
    QCOMPARE(e.attribute(QStringLiteral("max_size_file")), QStringLiteral("500"));
    // Collected in document order and compared as a list, so the order of the values counts too.
    QStringList params;
    for (QDomElement p = e.firstChildElement(QStringLiteral("PARAM")); !p.isNull();
         p = p.nextSiblingElement(QStringLiteral("PARAM")))
        params << p.attribute(QStringLiteral("name")) + QLatin1Char('=') + p.attribute(QStringLiteral("value"));
    QCOMPARE(params, (QStringList{QStringLiteral("city=Москва"), QStringLiteral("note=a b&c")}));
    QCOMPARE(e.firstChildElement(QStringLiteral("XML")).text(),
             QStringLiteral(
                 "<DIRERADORA Version=\"v\"><COMMAND Name=\"Insert\"><ROW name=\"Мёд\"/></COMMAND></DIRERADORA>"));
    QCOMPARE(e.firstChildElement(QStringLiteral("DATA_FILE")).attribute(QStringLiteral("md5")).toLatin1(),
             md5Of("dump bytes"));
    const QDomElement zipped = e.firstChildElement(QStringLiteral("ZIP_FILE"));
    // The name in the archive is relative to the shop's files folder, keeping the dated subfolders
    // and the non-Latin letters.
    QCOMPARE(zipped.attribute(QStringLiteral("name")), QStringLiteral("2024/0305_07/08_09/фото.jpg"));
    QCOMPARE(zipped.attribute(QStringLiteral("md5")).toLatin1(), md5Of(QByteArray("JPEG\x00\x01", 6)));

    const QString log = m_engine->log().text();
    QVERIFY(log.contains(QStringLiteral("Request => Command: [TEST_ECHO] + Options: [for_command=PUT_TOPIC] + File: "
                                        "[dump.zip] + Zipped files + Strings values zipped to file [city, note] + XML data "
                                        "zipped to file")));
    // The settings outlive this test, so 1234 must not stay in force for the requests of later
    // ones.
    m_settings.WriteShopIni(QStringLiteral("DataTransfer"), QStringLiteral("MaxGetInstr"), QStringLiteral("3000"));
}

// Downloads two stored files in one archive, first unpacked into a folder and then saved as an
// archive.
void TestServer::zipFileUnpacked()
{
    // The folder follows the upload time of the rows inserted below: 2024-01-01 10:11:00 becomes
    // 2024/01_01/10_11.
    const QString store = m_server.dataFolder() + QStringLiteral("/files/2024/01_01/10_11/");
    QVERIFY(writeFile(store + QStringLiteral("a.txt"), "first"));
    QVERIFY(writeFile(store + QStringLiteral("b.bin"), QByteArray(1000, '\x7f')));
    // The server gives only files that a files table of a readable set names.
    QCOMPARE(m_server.query(
                 QStringLiteral("INSERT INTO files_demo (id, elem_id, file_name, upload_time) VALUES "
                                "(50, 1, 'a.txt', '2024-01-01 10:11:00'), (51, 1, 'b.bin', '2024-01-01 10:11:00')")),
             QStringList{});
    const QString target = m_shop.filePath(QStringLiteral("unpacked"));
    // A file already in place must be replaced by the downloaded one.
    QVERIFY(writeFile(target + QStringLiteral("/2024/01_01/10_11/a.txt"), "stale copy"));

    // The slashes in the requested paths are sent as %2F, while the unpacked files land in real
    // subfolders of the target.
    Answer a = send(
        QStringLiteral("DOWNLOAD_FILES"), QString(),
        {QStringLiteral("file1=2024%2F01_01%2F10_11%2Fa.txt"), QStringLiteral("file2=2024%2F01_01%2F10_11%2Fb.bin")},
        QByteArray(), ExtractRule(target, {QStringLiteral("2024/")}));
    QCOMPARE(a.key, QString());
    QCOMPARE(readFile(target + QStringLiteral("/2024/01_01/10_11/a.txt")), QByteArray("first"));
    QCOMPARE(readFile(target + QStringLiteral("/2024/01_01/10_11/b.bin")), QByteArray(1000, '\x7f'));
    QVERIFY(m_engine->log().lines().last().endsWith(QStringLiteral("Answer => ZIP_FILE")));

    // Without an extract folder the archive goes where the user chooses.
    const QString saved = m_shop.filePath(QStringLiteral("saved.zip"));
    m_engine->chooseZipFile = [&] { return saved; };
    a = send(QStringLiteral("DOWNLOAD_FILES"), QString(), {QStringLiteral("file1=2024%2F01_01%2F10_11%2Fa.txt")});
    QCOMPARE(a.key, QString());
    // These four bytes open an ordinary zip archive, so this shows that the archive itself was
    // saved and not one of its files.
    QVERIFY(readFile(saved).startsWith("PK\x03\x04"));
}

// A round trip: rows of GOODS are written as XML, sent to the server, returned as a table answer
// and stored in PART_GOODS, where they must equal the originals.
void TestServer::tableAnswerStored()
{
    TempDatabase t;
    QVERIFY(t.ok());
    const QString cols = QStringLiteral("(ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(60), PRICE DOUBLE PRECISION, "
                                        "MADE DATE, NOTE BLOB SUB_TYPE 1)");
    // A single arg call fills both %1 marks, so the two tables get the same columns.
    QVERIFY(t.exec(QStringLiteral("CREATE TABLE GOODS %1; CREATE TABLE PART_GOODS %1;").arg(cols)));
    // The rows hold what a round trip easily loses: quotes, markup characters, a line break, a
    // time of day within a date, and NULL values. Row 7 is there to be removed by DeleteBefore.
    QVERIFY(t.exec(QStringLiteral("INSERT INTO GOODS VALUES (1, 'Чай \"Да\" & <b>', 12.5, '2024-03-05 13:05:00', "
                                  "'две\nстроки');"
                                  "INSERT INTO GOODS VALUES (2, 'Кофе', NULL, '2024-03-05', NULL);"
                                  "INSERT INTO PART_GOODS (ID, NAME) VALUES (7, 'stale');")));
    // Committed so that reads in other transactions see the rows.
    QVERIFY(t.update().commit());

    XmlBody body(&t.db());
    body.BeginXml();
    QVERIFY(body.AddTableRows(QStringLiteral("Insert"), QStringLiteral("GOODS"), QStringLiteral("goods"), 0, 1000));
    QByteArray xml;
    QVERIFY(body.EndXml("windows-1251", &xml));

    const Answer a =
        send(QStringLiteral("TEST_TABLE"), QStringLiteral("table=PART_GOODS&command=DeleteBefore"), {}, xml);
    QCOMPARE(a.key, QString());
    QVERIFY(m_engine->log().lines().last().endsWith(QStringLiteral("Answer => ZIP_RESULT")));
    QDomDocument doc;
    QVERIFY(TableAnswer::parse(a.text, &doc));
    TableAnswer store(&t.db());
    QVERIFY(store.StoreTableNode(doc.documentElement().firstChildElement(QStringLiteral("TABLE"))));

    FbQuery q(&t.db());
    q.setTransaction(&t.read());
    // Selects differences, so no rows means success. The full join also reports rows present on
    // one side only, such as a surviving row 7. NULL prices are compared as -1, because a plain
    // comparison with NULL is never true, and a NULL note counts as empty text.
    q.setSql(QStringLiteral("SELECT a.ID FROM GOODS a FULL JOIN PART_GOODS b ON b.ID = a.ID "
                            "WHERE a.ID IS NULL OR b.ID IS NULL OR a.NAME <> b.NAME OR a.MADE <> b.MADE "
                            "OR COALESCE(a.PRICE, -1) <> COALESCE(b.PRICE, -1) OR COALESCE(a.NOTE, '') <> b.NOTE"));
    QVERIFY(q.exec());
    // At the end right after exec means that the query returned no row.
    QVERIFY2(q.eof(), "the stored rows differ from the sent ones");
    q.close();
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM PART_GOODS"));
    QVERIFY(q.exec());
    QCOMPARE(q.value(0).toInt(), 2);
    q.close();

    // An answer naming a table the local database does not have fails without touching anything.
    const Answer b = send(QStringLiteral("TEST_TABLE"), QStringLiteral("table=NO_SUCH&command=DeleteBefore"), {}, xml);
    QCOMPARE(b.key, QString());
    QVERIFY(TableAnswer::parse(b.text, &doc));
    // The request itself succeeded; it is the local store step that refuses, and it reports the
    // reason through messageKey and messageArg.
    QVERIFY(!store.StoreTableNode(doc.documentElement().firstChildElement(QStringLiteral("TABLE"))));
    QCOMPARE(store.messageKey(), QStringLiteral("UnknownTable"));
    QCOMPARE(store.messageArg(), QStringLiteral("NO_SUCH"));
    QVERIFY(t.errors.isEmpty());
}

// Stops a request while the server is still holding its answer back, then checks that the engine
// can be used again at once.
void TestServer::hardStopDuringDelay()
{
    // The answer is held for 4000 ms, so finishing in under 3000 ms below proves that the stop,
    // not the answer, ended the request.
    QVERIFY(m_server.setSwitch(QStringLiteral("delay"), QString(), 1, 4000));
    bool offered = false;
    // With no waiting time the long-wait callback comes during this delay instead of after some
    // seconds.
    m_engine->setLongWaitSeconds(0);
    m_engine->onLongWait = [&] {
        offered = true;
        // The stop button is pressed while the answer is still delayed.
        QTimer::singleShot(200, m_engine.get(), [this] { m_engine->KillRequest(); });
    };
    QElapsedTimer timer;
    timer.start();
    Answer a = send(QStringLiteral("TEST_ECHO"));
    QCOMPARE(a.key, QStringLiteral("Terminated"));
    QVERIFY(offered);
    QVERIFY(timer.elapsed() < 3000);
    // The index is 2 after the stop and must still be 2 after the next request, which shows that
    // an ordinary request does not move it.
    QCOMPARE(m_engine->SlotIndex(), 2);
    QVERIFY(m_engine->log().lines().last().endsWith(QStringLiteral("Answer => TERMINATED")));

    // The stopped worker was not killed: it ends by itself once its transfer is aborted.
    const QList<QPointer<WebThread>> retired = m_engine->retiredWorkers();
    QCOMPARE(retired.size(), 1);
    // The pointer turns null if the worker object has been deleted, so either outcome counts. The
    // macro keeps the event loop running while it waits, which deferred deletion needs.
    QTRY_VERIFY_WITH_TIMEOUT(retired[0].isNull() || retired[0]->isFinished(), 3000);

    // The next request runs on a fresh worker and gets its answer; the late one is dropped.
    offered = false;
    m_engine->onLongWait = [&] { offered = true; };
    a = send(QStringLiteral("TEST_ECHO"));
    QVERIFY2(!offered, "a quick answer must not offer the stop");
    QCOMPARE(a.key, QString());
    QVERIFY(!echo(a).isNull());
    // Leaves time for anything late to be delivered before the index is checked again.
    QTest::qWait(100);
    QCOMPARE(m_engine->SlotIndex(), 2);
}

// The socket timeout of 1000 ms runs out well before the 3500 ms delay, so the request has to give
// up by itself; the elapsed time shows that it did not wait for the answer.
void TestServer::stallPastTheTimeout()
{
    QVERIFY(m_server.setSwitch(QStringLiteral("delay"), QString(), 1, 3500));
    m_engine->setSocketTimeoutMs(1000);
    QElapsedTimer timer;
    timer.start();
    const Answer a = send(QStringLiteral("TEST_ECHO"));
    QCOMPARE(a.key, QStringLiteral("NoAnswer"));
    QVERIFY(timer.elapsed() < 3500);
}

// Each row gives the server's misbehaviour as mode and value, whether to pass an extract folder,
// and the expected key and text.
void TestServer::badAnswers_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("extract");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty body") << "empty"
                                << "" << false << "NoAnswer"
                                << "";
    // With an empty value the junk mode answers "xx", an answer too short to hold a keyword.
    QTest::newRow("two letters of junk") << "junk"
                                         << "" << false << "UnknowAnswer"
                                         << "xx";
    QTest::newRow("error page") << "junk"
                                << "<b>Fatal error</b>" << false << "UnknowAnswer"
                                << "<b>Fatal error</b>";
    // The keyword is cut off and the rest becomes the text: "SQL_ERROR:no such column" gives
    // SqlError with "no such column". BACKUP_TIME is parted by a space instead of a colon, and
    // ACCESS_DENIED has nothing after it, so the text is the keyword itself.
    QTest::newRow("sql error") << "keyword"
                               << "SQL_ERROR:no such column" << false << "SqlError"
                               << "no such column";
    QTest::newRow("backup time") << "keyword"
                                 << "BACKUP_TIME 02:00-03:00" << false << "BackupTime"
                                 << "02:00-03:00";
    QTest::newRow("access denied") << "keyword"
                                   << "ACCESS_DENIED" << false << "AccessDenied"
                                   << "ACCESS_DENIED";
    // The text column of the two archive rows is not compared; badAnswers looks at the log line
    // for them.
    QTest::newRow("broken result archive") << "corrupt_zip"
                                           << "ZIP_RESULT" << false << "WrongZip"
                                           << "";
    QTest::newRow("broken file archive") << "corrupt_zip"
                                         << "ZIP_FILE" << true << "WrongZip"
                                         << "";
}

void TestServer::badAnswers()
{
    QFETCH(QString, mode);
    QFETCH(QString, value);
    QFETCH(bool, extract);
    QFETCH(QString, key);
    QFETCH(QString, text);
    QVERIFY(m_server.setSwitch(mode, value));
    // An empty folder stands for no extraction; the string converts to the ExtractRule that send
    // expects.
    const QString folder = extract ? m_shop.filePath(QStringLiteral("broken")) : QString();
    const Answer a = send(QStringLiteral("DOWNLOAD_FILES"), QString(), {}, QByteArray(), folder);
    QCOMPARE(a.key, key);
    if (key != QLatin1String("WrongZip"))
        QCOMPARE(a.text, text);
    else
        QVERIFY(m_engine->log().lines().last().contains(QStringLiteral("WRONG_ZIP")));
    // The switch was for one answer: the engine and the server go on as before.
    QCOMPARE(send(QStringLiteral("TEST_ECHO")).key, QString());
}

// Listening on port 0 and closing again yields a port that was free a moment ago, so the
// connection should be refused. The key is the same as for a timeout.
void TestServer::serverDown()
{
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const int port = probe.serverPort();
    probe.close();
    m_params->connection.url = QStringLiteral("http://127.0.0.1:%1").arg(port);
    const Answer a = send(QStringLiteral("TEST_ECHO"));
    QCOMPARE(a.key, QStringLiteral("NoAnswer"));
    QCOMPARE(a.text, QString());
}

// Sizes on both sides of the 256 MB bound. Two rows go over it on the wire, with and without a
// length known beforehand, and two only once unpacked.
void TestServer::answersPastTheBound_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("announce");
    QTest::addColumn<bool>("extract");
    QTest::addColumn<QString>("key");
    constexpr qint64 mb = 1024 * 1024;
    QTest::newRow("300 MB, length announced") << QByteArray() << 300 * mb << true << false << "AnswerTooLarge";
    QTest::newRow("300 MB, length not told") << QByteArray() << 300 * mb << false << false << "AnswerTooLarge";
    QTest::newRow("50 MB of junk, under the bound") << QByteArray() << 50 * mb << false << false << "UnknowAnswer";
    // Each of the three entries is 100 MB and under the bound by itself; only their sum passes it,
    // so the sizes have to be added up across the archive.
    QTest::newRow("file batch unpacking to 300 MB")
        << "ZIP_FILE" + zipBomb(QStringLiteral("files/2024/big%1.bin"), 3) << qint64(0) << true << true << "AnswerTooLarge";
    // A result answer carries a 32-character name between the keyword and the archive, and the
    // entry inside is that name with ".xml".
    const QByteArray name(32, 'r');
    QTest::newRow("result unpacking to 300 MB")
        << "ZIP_RESULT" + name + zipBomb(QString::fromLatin1(name) + QStringLiteral(".xml"), 1) << qint64(0) << true
        << false << "AnswerTooLarge";
}

void TestServer::answersPastTheBound()
{
    QFETCH(QByteArray, head);
    QFETCH(qint64, size);
    QFETCH(bool, announce);
    QFETCH(bool, extract);
    QFETCH(QString, key);
    // Guards against a data row that would make the bulk server send nothing at all.
    QVERIFY(!head.isEmpty() || size > 0);
    // The row sizes were chosen around this value; if the limit changed, the rows would no longer
    // test what their names say.
    QCOMPARE(m_params->readTransferLimits().answerLimitBytes(), 256LL * 1024 * 1024);
    BulkServer bulk(head, size, announce);
    QVERIFY(bulk.start());
    // Only the address changes, so the engine takes the bulk server for the shop.
    m_params->connection.url = bulk.url();
    const QString folder = extract ? m_shop.filePath(QStringLiteral("bomb")) : QString();

    QElapsedTimer timer;
    timer.start();
    const Answer a = send(QStringLiteral("GET_TABLES"), QString(), {}, QByteArray(), folder);
    QCOMPARE(a.key, key);
    QVERIFY2(timer.elapsed() < 30000, qPrintable(QStringLiteral("took %1 ms").arg(timer.elapsed())));
    if (key == QLatin1String("AnswerTooLarge")) {
        // The text is the bound in megabytes, and the bytes received so far must not be kept.
        QCOMPARE(a.text, QStringLiteral("256"));
        QVERIFY(m_engine->lastAnswerBytes().isEmpty());
        QVERIFY(m_engine->log().lines().last().endsWith(QStringLiteral("Answer => ANSWER_TOO_LARGE")));
    } else {
        // What the message and the log get is the answer's beginning and its size.
        QVERIFY(a.text.size() < RequestLog::AnswerPreviewBytes + 64);
        // 50 * 1024 * 1024 is 52428800: the full size is told although only the beginning is
        // quoted.
        QVERIFY(a.text.endsWith(QStringLiteral("[52428800 bytes]")));
    }
    // However large the answer was, the log must stay near the size limit of one entry.
    QVERIFY(m_engine->log().text().size() < RequestLog::MaxEntryChars + 256);
    // A refused archive must leave no partly unpacked files behind.
    if (extract)
        QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));

    // The engine goes on as before.
    m_params->connection.url = m_server.baseUrl();
    QCOMPARE(send(QStringLiteral("TEST_ECHO")).key, QString());
}

// The login's last character has no place in windows-1251. The request must fail with that
// character as its text, so the user can be told which one to change.
void TestServer::characterOutsideTheCodePage()
{
    m_params->connection.login = QStringLiteral("admin中");
    const int lines = m_engine->log().lines().size();
    const Answer a = send(QStringLiteral("TEST_ECHO"));
    QCOMPARE(a.key, QStringLiteral("CodePageChar"));
    QCOMPARE(a.text, QStringLiteral("中"));
    // A refused request still leaves its two lines in the log.
    QCOMPARE(m_engine->log().lines().size(), lines + 2);
    // The early failure must also release the engine, or later requests would find it busy.
    QVERIFY(!m_engine->busy());
}

// A shop made by a server that lacked the newest area gets it at the next start, each area runs once, and a
// shop made before areas were recorded is kept aside for a new one.
void TestServer::shopOfAnEarlierServerBroughtUpToDate()
{
    const QString server = QStringLiteral(KSHOP_SOURCE_DIR "/server");
    // Sorted by name, so the part with the highest prefix comes last.
    QStringList parts = QDir(server + QStringLiteral("/schema")).entryList({"*.sql", "*.php"}, QDir::Files, QDir::Name);
    QVERIFY(parts.size() > 2);
    // The prefix up to the first underscore, so a last part named like 07_x.sql gives "07_" and
    // any others with that prefix are left out as well.
    const QString newest = parts.last().section(QLatin1Char('_'), 0, 0) + QLatin1Char('_');

    QTemporaryDir earlier;
    QVERIFY(QDir().mkpath(earlier.filePath(QStringLiteral("schema"))));
    // Builds an older server folder: setup.php and the schema parts are copied so that setup finds
    // the reduced set, while the system folder, which stays the same, is just linked.
    QVERIFY(QFile::copy(server + QStringLiteral("/setup.php"), earlier.filePath(QStringLiteral("setup.php"))));
    QVERIFY(QFile::link(server + QStringLiteral("/system"), earlier.filePath(QStringLiteral("system"))));
    int earlierParts = 0;
    for (const QString &part : parts) {
        if (part.startsWith(newest))
            continue;
        QVERIFY(QFile::copy(server + QStringLiteral("/schema/") + part,
                            earlier.filePath(QStringLiteral("schema/") + part)));
        ++earlierParts;
    }

    QTemporaryDir data;
    QCOMPARE(runPhp(data.path(), {earlier.filePath(QStringLiteral("setup.php"))}), 0);
    // The schema_parts table holds one row for each part that has run, so its count tells how far
    // a shop has been brought.
    QCOMPARE(shopValue(data.path(), QStringLiteral("SELECT COUNT(*) FROM schema_parts")),
             QByteArray::number(earlierParts));
    const QByteArray users = shopValue(data.path(), QStringLiteral("SELECT COUNT(*) FROM users"));
    QVERIFY(users.toInt() > 0);
    // Marks a row that a rebuilt or refilled users table would lose.
    QVERIFY(shopExec(data.path(), QStringLiteral("UPDATE users SET name = 'kept' WHERE id = 1")));

    // The first run adds the missing parts; the second has nothing left to do, and a part run
    // twice would show up in the counts or in the changed name.
    for (int run = 0; run < 2; ++run) {
        QCOMPARE(runPhp(data.path(), {server + QStringLiteral("/setup.php")}), 0);
        QCOMPARE(shopValue(data.path(), QStringLiteral("SELECT COUNT(*) FROM schema_parts")),
                 QByteArray::number(parts.size()));
        QCOMPARE(shopValue(data.path(), QStringLiteral("SELECT COUNT(*) FROM users")), users);
        QCOMPARE(shopValue(data.path(), QStringLiteral("SELECT name FROM users WHERE id = 1")), QByteArray("kept"));
    }

    // This shop has a users table but no schema_parts, which is how setup can tell that it comes
    // from before areas were recorded.
    QTemporaryDir legacy;
    QVERIFY(shopExec(legacy.path(), QStringLiteral("CREATE TABLE users (id INTEGER PRIMARY KEY)")));
    QCOMPARE(runPhp(legacy.path(), {server + QStringLiteral("/setup.php")}), 0);
    QCOMPARE(shopValue(legacy.path(), QStringLiteral("SELECT COUNT(*) FROM schema_parts")),
             QByteArray::number(parts.size()));
    // Exactly one file set aside: the old shop was renamed, not deleted, and the new one took its
    // place.
    QCOMPARE(QDir(legacy.path()).entryList({"shop.sqlite.old-*"}, QDir::Files).size(), 1);
}

// The guiless main makes a core application without a screen but with the event loop that the
// engine's waiting and the timers rely on.
QTEST_GUILESS_MAIN(TestServer)
#include "tst_server.moc"
