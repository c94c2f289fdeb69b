/*
 * Drives an embedded browser widget against local files and loopback HTTP servers and checks what
 * it shows, what it edits and what it refuses. Each test gets a fresh browser and document bridge
 * with page scripts and frames off and navigation locked. A typical test writes a page into a
 * temporary directory, navigates to it, waits until the browser is ready, then inspects the
 * document through the bridge or through a script run in the bridge's own world. Results that
 * arrive asynchronously are polled with a timeout. The process is prepared before the application
 * object exists.
 */
#include "ScriptedServer.h"
#include "platform/browser/BrowserPage.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/browser/HtmlDocumentBridge.h"
#include "shell/TextRoutines.h"

#include <QAction>
#include <QFile>
#include <QHostAddress>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

// The embedded browser on the offscreen platform: its load wait, the document bridge, and what it refuses.
class TestBrowser : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before and cleanup after each test function, and again for each data row,
    // so no test inherits a document or setting from another.
    void init();
    void cleanup();
    void loadsPicturesButNoPageScripts();
    void handlesDieWithTheirDocument();
    void bridgeEditsTheDocument();
    void lockedBrowserStaysOnItsPage();
    void refusesDownloads();
    void blockedKeys_data();
    void blockedKeys();
    void windowActionOfABlockedKeyStillRuns();
    void postRedirectedElsewhereLeavesItsBody_data();
    void postRedirectedElsewhereLeavesItsBody();

private:
    // Replaces a file of the same name and returns the full path, so the call can be passed
    // straight to open. The file is closed on return, before the browser reads it.
    QString write(const QString &name, const QByteArray &bytes);
    // True only when the browser became ready within 20 seconds and its last load succeeded.
    bool open(const QString &file);

    // Shared by all tests until the test object dies. Pages and what they link to sit side by side
    // here, which is why relative names such as red.png resolve.
    QTemporaryDir m_dir;
    // Has no parent widget, so cleanup must delete it.
    EmbeddedBrowser *m_browser = nullptr;
    HtmlDocumentBridge *m_bridge = nullptr;
};

namespace {

// The last expression is the script's value: 'none' without a reachable frame body, otherwise the
// body's text. A refused frame still has an empty body, so it gives an empty string and not
// 'none'.
const char *const kFrameText =
    "var f = document.getElementById('f');"
    "f.contentDocument && f.contentDocument.body ? f.contentDocument.body.innerText : 'none'";

// Runs a script in the bridge's world and waits for its value.
QVariant inBridgeWorld(EmbeddedBrowser *browser, const char *script)
{
    QVariant result;
    bool done = false;
    // The call returns at once and the callback comes later through the event loop, so the
    // function has to keep events running until the flag is set.
    browser->page()->runJavaScript(QString::fromUtf8(script), HtmlDocumentBridge::WorldId, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    (void)QTest::qWaitFor([&]() { return done; }, 5000);
    return result;
}

// A loopback HTTP server that answers each request with what its handler gives for the request line, and
// keeps every request whole (head and body).
class RawHttpServer : public QObject
{
public:
    using Handler = std::function<QByteArray(const QByteArray &requestLine)>;
    RawHttpServer(const QHostAddress &address, Handler handler) : m_handler(std::move(handler))
    {
        // No port is given, so the system picks a free one; base() can name it only after this
        // call.
        m_listening = m_server.listen(address);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is drained each
            // time.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
            }
        });
    }
    bool listening() const { return m_listening; }
    QString base() const
    {
        return QStringLiteral("http://%1:%2").arg(m_server.serverAddress().toString()).arg(m_server.serverPort());
    }
    // In order of completion, as raw bytes, so a test can check both the method and the body that
    // arrived.
    QList<QByteArray> requests;

    static QByteArray page(const QByteArray &body)
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

private:
    // A request may arrive in several pieces. They are gathered per socket, and nothing is
    // answered until the request is complete.
    void onData(QTcpSocket *socket)
    {
        // Refers into the hash, so the entry may be removed only after the last use of the bytes.
        QByteArray &got = m_pending[socket];
        got += socket->readAll();
        // A negative length means the head or the body is still incomplete; the next readyRead
        // continues from here.
        if (ScriptedServer::requestLength(got) < 0)
            return;
        requests << got;
        socket->write(m_handler(got.left(got.indexOf("\r\n"))));
        // Closes only after the queued answer has been written, matching the "Connection: close"
        // header of the answers.
        socket->disconnectFromHost();
        m_pending.remove(socket);
    }

    Handler m_handler;
    QTcpServer m_server;
    bool m_listening = false;
    QHash<QTcpSocket *, QByteArray> m_pending;
};

} // namespace

QString TestBrowser::write(const QString &name, const QByteArray &bytes)
{
    QFile f(m_dir.filePath(name));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return f.fileName();
}

bool TestBrowser::open(const QString &file)
{
    m_browser->navigateToFile(file);
    // The load result is read after the wait because it belongs to the finished load.
    return WaitBrowserReady(m_browser, 20000) && m_browser->lastLoadOk();
}

void TestBrowser::init()
{
    m_browser = new EmbeddedBrowser;
    // This concerns the page's own scripts; those the tests run in the bridge's world still work.
    m_browser->setPageScripts(false);
    m_browser->setNavigationLocked(true);
    m_browser->setFramesAllowed(false);
    m_browser->setClipboardCommands(true);
    m_bridge = new HtmlDocumentBridge(m_browser);
    m_browser->resize(500, 400);
    m_browser->show();
}

void TestBrowser::cleanup()
{
    delete m_browser;
    m_browser = nullptr;
}

// The title tells which script ran, if one did: "Before" is the markup's own, the inline script
// would make it "Script" and the onload handler "Load".
void TestBrowser::loadsPicturesButNoPageScripts()
{
    // The unusual width of 7 is what the test later looks for as naturalWidth, which shows that
    // this very picture was decoded.
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.save(m_dir.filePath(QStringLiteral("red.png")));
    const QString page = write(QStringLiteral("page.html"),
                               "<html><head><title>Before</title></head><body onload=\"document.title='Load'\">"
                               "<img src=\"red.png\"><script>document.title='Script';</script></body></html>");
    QVERIFY(open(page));
    const QList<HtmlElement> titles = m_bridge->elementsByTag(QStringLiteral("title"));
    QCOMPARE(titles.size(), 1);
    QCOMPARE(m_bridge->innerHtml(titles.first()), QStringLiteral("Before"));
    const QList<HtmlElement> images = m_bridge->images();
    QCOMPARE(images.size(), 1);
    QVERIFY(
        QTest::qWaitFor([&]() { return m_bridge->domProperty(images.first(), "naturalWidth").toInt() == 7; }, 5000));
}

// Both pages use the id "a" on purpose. A handle that was merely looked up again by id would find
// the div of the second page, so the old handle has to be tied to its own document.
void TestBrowser::handlesDieWithTheirDocument()
{
    QVERIFY(open(write(QStringLiteral("one.html"), "<body><p id=a>one</p></body>")));
    const HtmlElement p = m_bridge->elementById(QStringLiteral("a"));
    QCOMPARE(m_bridge->tagName(p), QStringLiteral("P"));
    QVERIFY(open(write(QStringLiteral("two.html"), "<body><div id=a>two</div></body>")));
    // A dead handle reads as a null string, and a write through it reports false.
    QCOMPARE(m_bridge->tagName(p), QString());
    QVERIFY(!m_bridge->setInnerHtml(p, QStringLiteral("changed")));
    const HtmlElement div = m_bridge->elementById(QStringLiteral("a"));
    QCOMPARE(m_bridge->innerHtml(div), QStringLiteral("two"));
    QVERIFY(!(div == p));
}

void TestBrowser::bridgeEditsTheDocument()
{
    QVERIFY(open(write(QStringLiteral("edit.html"), "<body><p id=a>Привет <b>мир</b></p></body>")));
    QVERIFY(m_bridge->setDesignMode(true));
    QVERIFY(m_bridge->designMode());
    const HtmlElement p = m_bridge->elementById(QStringLiteral("a"));
    // The editing commands below act on the selection, so the paragraph's text must be selected
    // first.
    QVERIFY(m_bridge->selectElementText(p));
    QCOMPARE(m_bridge->selectionType(), QStringLiteral("Text"));
    QCOMPARE(m_bridge->selectionParentElement(), p);
    QCOMPARE(m_bridge->selectionHtml(), QStringLiteral("Привет <b>мир</b>"));
    QString type;
    const auto states = m_bridge->commandStates({QStringLiteral("Bold"), QStringLiteral("Copy")}, &type);
    QVERIFY(states.value(QStringLiteral("Bold")).enabled);
    QVERIFY(states.value(QStringLiteral("Copy")).enabled);
    QCOMPARE(type, QStringLiteral("Text"));
    QVERIFY(m_bridge->execCommand(QStringLiteral("Italic")));
    QVERIFY(m_bridge->queryCommandState(QStringLiteral("Italic")));
    QVERIFY(m_bridge->innerHtml(p).contains(QStringLiteral("<i>")));
    QVERIFY(m_bridge->setAttribute(p, QStringLiteral("title"), QStringLiteral("t")));
    QCOMPARE(m_bridge->attribute(p, QStringLiteral("title")).toString(), QStringLiteral("t"));
    QVERIFY(m_bridge->removeAttribute(p, QStringLiteral("title")));
    // Null tells a removed attribute from one that is present but empty.
    QVERIFY(m_bridge->attribute(p, QStringLiteral("title")).isNull());
    QVERIFY(m_bridge->setStyleProperty(p, QStringLiteral("color"), QStringLiteral("red")));
    QCOMPARE(m_bridge->styleText(p), QStringLiteral("color: red;"));
    // An editor sheet carries the editor's mark; a copy of the document loses it, the document keeps it.
    const HtmlElement sheet = m_bridge->createStyleSheet(QString(), 0);
    QCOMPARE(m_bridge->tagName(sheet), QStringLiteral("STYLE"));
    const HtmlElement copy = m_bridge->cloneDocument();
    QVERIFY(m_bridge->removeEditorMarks(copy));
    QCOMPARE(m_bridge->elementsByTag(QStringLiteral("style"), copy).size(), 0);
    QCOMPARE(m_bridge->elementsByTag(QStringLiteral("style")).size(), 1);
    // A sheet that loads keeps the browser busy until it is there.
    write(QStringLiteral("red.css"), "p { color: rgb(1, 2, 3); }");
    m_bridge->createStyleSheet(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("red.css"))).toString(), 0);
    QVERIFY(WaitBrowserReady(m_browser, 5000));
    QCOMPARE(m_bridge->pendingStyleSheets(), 0);
    // With false the paragraph goes but its children stay. The body then starts with the italic
    // run made above: six characters, three for the tag and three for the first letters of the
    // text.
    QVERIFY(m_bridge->removeNode(p, false));
    QCOMPARE(m_bridge->innerHtml(m_bridge->body()).trimmed().left(6), QStringLiteral("<i>При"));
}

void TestBrowser::lockedBrowserStaysOnItsPage()
{
    const QString other = write(QStringLiteral("other.html"), "<body>other</body>");
    write(QStringLiteral("frame.html"), "<body>frame</body>");
    const QString page = write(QStringLiteral("locked.html"),
                               "<body><a id=l href=\"other.html\">go</a><iframe id=f src=\"frame.html\"></iframe>"
                               "</body>");
    QVERIFY(open(page));
    const QUrl start = m_browser->url();
    // Tries both ways off the page: a click on the link, and window.open, which must return null.
    // The comparison is the script's value, hence true.
    QCOMPARE(inBridgeWorld(m_browser, "document.getElementById('l').click(); window.open('other.html') === null"),
             QVariant(true));
    // A refused navigation gives nothing to wait for, so the test allows half a second for a wrong
    // one to show.
    QTest::qWait(500);
    QCOMPARE(m_browser->url(), start);
    QVERIFY(m_bridge->body().number > 0);
    // The frame stays empty: its load was refused. A browser that allows frames shows it.
    QCOMPARE(inBridgeWorld(m_browser, kFrameText), QVariant(QString()));
    // Has none of the settings made in init. It loads the same page, so the empty text above comes
    // from the refusal and not from a broken frame file.
    EmbeddedBrowser framed;
    framed.navigateToFile(page);
    QVERIFY(WaitBrowserReady(&framed, 20000));
    // The frame's text may appear after the outer page is ready, so it is polled.
    QVERIFY(QTest::qWaitFor([&]() { return inBridgeWorld(&framed, kFrameText) == QVariant(QStringLiteral("frame")); },
                            5000));
    // What the program loads itself still goes.
    QVERIFY(open(other));
    QCOMPARE(m_browser->url(), QUrl::fromLocalFile(other));
}

void TestBrowser::refusesDownloads()
{
    QList<QWebEngineDownloadRequest *> downloads;
    // Starts as "requested", so a download that nobody cancelled fails the comparison at the end.
    QWebEngineDownloadRequest::DownloadState state = QWebEngineDownloadRequest::DownloadRequested;
    auto watch = connect(QWebEngineProfile::defaultProfile(), &QWebEngineProfile::downloadRequested, this,
                         [&](QWebEngineDownloadRequest *d) {
                             downloads << d;
                             // Taken inside the slot. Slots run in the order they were connected,
                             // so the test passes only if the cancel has already happened when
                             // this one is called.
                             state = d->state();
                         });
    // Bytes that are not a displayable page make the engine offer a download instead of a
    // document.
    m_browser->navigateToFile(write(QStringLiteral("data.bin"), QByteArray(64, '\1')));
    QVERIFY(QTest::qWaitFor([&]() { return !downloads.isEmpty(); }, 10000));
    // The lambda refers to local variables, while the default profile lives on after the test.
    disconnect(watch);
    QCOMPARE(state, QWebEngineDownloadRequest::DownloadCancelled);
}

void TestBrowser::blockedKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("blocked");
    // Qt's letter keys have the values of the capital ASCII letters, so Qt::Key_N is also 'N' and
    // its row is named "Ctrl+N".
    for (int key : {Qt::Key_N, Qt::Key_P, Qt::Key_O, Qt::Key_L, Qt::Key_K, Qt::Key_Q})
        QTest::addRow("Ctrl+%c", char(key)) << key << int(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl+Shift+N") << int(Qt::Key_N) << int(Qt::ControlModifier | Qt::ShiftModifier) << true;
    QTest::newRow("plain N") << int(Qt::Key_N) << 0 << false;
    QTest::newRow("Ctrl+B") << int(Qt::Key_B) << int(Qt::ControlModifier) << false;
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << int(Qt::ControlModifier) << false;
}

void TestBrowser::blockedKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, blocked);
    QCOMPARE(EmbeddedBrowser::isBlockedKey(key, Qt::KeyboardModifiers(modifiers)), blocked);
}

// The browser blocks Ctrl+L for itself, yet a window action with that shortcut must still fire.
void TestBrowser::windowActionOfABlockedKeyStillRuns()
{
    QWidget window;
    auto *browser = new EmbeddedBrowser(&window);
    browser->resize(300, 200);
    QAction link(&window);
    link.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    window.addAction(&link);
    QSignalSpy triggered(&link, &QAction::triggered);
    window.show();
    browser->navigateToFile(write(QStringLiteral("keys.html"), "<body>keys</body>"));
    QVERIFY(WaitBrowserReady(browser, 20000));
    // The web view may hand keyboard focus to an inner widget; the key has to go to the widget
    // that really receives typing.
    QWidget *input = browser->focusProxy() ? browser->focusProxy() : browser;
    input->setFocus();
    QTest::keyClick(input, Qt::Key_L, Qt::ControlModifier);
    // Exactly one: the key is neither swallowed nor delivered twice.
    QCOMPARE(triggered.count(), 1);
}

void TestBrowser::postRedirectedElsewhereLeavesItsBody_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("otherHost");
    QTest::newRow("307 on the same host") << 307 << false;
    QTest::newRow("307 to another host") << 307 << true;
    QTest::newRow("308 to another host") << 308 << true;
    QTest::newRow("303 to another host") << 303 << true;
}

void TestBrowser::postRedirectedElsewhereLeavesItsBody()
{
    QFETCH(int, status);
    QFETCH(bool, otherHost);
    const QByteArray body = "login=admin&pass_code=21232f297a57a5a743894a0e4a801fc3";
    // 127.0.0.2 is another host on the loopback network.
    RawHttpServer elsewhere(QHostAddress(QStringLiteral("127.0.0.2")),
                            [](const QByteArray &) { return RawHttpServer::page("<body>elsewhere</body>"); });
    // Captured by reference and filled only once both servers listen, because their ports are
    // unknown before that. The handler reads it when the login request arrives.
    QString target;
    RawHttpServer shop(QHostAddress::LocalHost, [&](const QByteArray &line) {
        // Only the login path redirects. A post repeated to /landing on the same server gets the
        // page, so the redirect cannot loop.
        if (line.startsWith("POST /login"))
            return "HTTP/1.1 " + QByteArray::number(status) + " Moved\r\nLocation: " + target.toUtf8() +
                   "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        return RawHttpServer::page("<body>here</body>");
    });
    QVERIFY(elsewhere.listening() && shop.listening());
    target = (otherHost ? elsewhere.base() : shop.base()) + QStringLiteral("/landing");

    m_browser->post(QUrl(shop.base() + QStringLiteral("/login")), body, "application/x-www-form-urlencoded");
    // Waits for the address as well as for readiness, since readiness alone could still belong to
    // an earlier state.
    QVERIFY(QTest::qWaitFor([&] { return m_browser->url() == QUrl(target) && m_browser->isReady(); }, 20000));
    QVERIFY(m_browser->lastLoadOk());
    RawHttpServer &landed = otherHost ? elsewhere : shop;
    QVERIFY(QTest::qWaitFor([&] { return !landed.requests.isEmpty(); }, 5000));
    // On the same host the list begins with the login request itself, so the landing is taken from
    // the end.
    const QByteArray landing = landed.requests.last();
    if (otherHost) {
        // Whatever the status, the other host gets a plain load and never the login.
        QVERIFY2(landing.startsWith("GET /landing"), landing.constData());
        QVERIFY(!landing.contains("pass_code"));
        for (const QByteArray &request : elsewhere.requests)
            QVERIFY(!request.contains("pass_code"));
    } else {
        // On its own host a 307 keeps the post, as the web has it.
        QVERIFY2(landing.startsWith("POST /landing"), landing.constData());
        // Works because the server stores a request only when its body has arrived in full.
        QVERIFY(landing.endsWith(body));
    }
}

// Written out because prepareProcess has to come before the QApplication, where QTEST_MAIN leaves
// no room for it.
int main(int argc, char *argv[])
{
    EmbeddedBrowser::prepareProcess();
    QApplication app(argc, argv);
    TestBrowser test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browser.moc"
