/*
 * Gives the talk tests two sides on one server: OtherClient sends requests directly, without
 * windows, and TalkProgram starts the program itself and waits for its talk window. OtherClient
 * turns the requester's callback into a plain return value by running the event loop until it
 * comes. serverRows() looks past both, straight into the server's database file.
 */
#include "TalkFixture.h"

#include "app/TFMain.h"
#include "exchange/windows/TFConnectParam.h"
#include "exchange/windows/TFSystemTalk.h"
#include "platform/ui/ModalLayer.h"

#include <QDialog>
#include <QDomDocument>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

OtherClient::OtherClient(const ShopServer &server, const QString &login, const QString &password)
{
    settings.setShopFolder(dir.path());
    // The settings go into the parameters by address, and the parameters into the engine and the
    // requester; the members are declared in that order, so the users are destroyed before what
    // they use.
    params = std::make_unique<ConnectParams>(&settings, dir.filePath(QStringLiteral("secrets")));
    params->connection.url = server.baseUrl();
    params->connection.login = login;
    params->connection.password = password;
    engine.setConnectParams(params.get());
    requester.setConnectParams(params.get());
}

QString OtherClient::send(const QString &script, const QString &command, const QString &options,
                          const QStringList &paramLines, QString *answer)
{
    QString key;
    QString text;
    engine.SendRequest(QStringLiteral("/system/core/") + script, command, options, QString(), QByteArray(), QString(),
                       paramLines, {}, key, text);
    // The text is handed over whatever the key says, so a test can look at the answer of a failed
    // request too.
    if (answer)
        *answer = text;
    return key;
}

QString OtherClient::talk(const QString &command, const QString &options)
{
    bool done = false;
    QString value;
    if (!requester.start(QStringLiteral("/system/core/sc_systalk.php"), command, options, [&](const QString &v) {
            value = v;
            done = true;
        }))
        return QString();
    // The callback comes through the event loop, which qWaitFor() keeps running. A request that
    // did not start, a time-out after 15 s and an empty answer all give an empty string.
    return QTest::qWaitFor([&] { return done; }, 15000) ? value : QString();
}

QStringList OtherClient::chatMessages(const QString &answer, QString *answerTime)
{
    QDomDocument doc;
    QStringList messages;
    // An unreadable answer becomes a message of its own, so it cannot pass for a chat without
    // messages.
    if (!doc.setContent(answer))
        return {QStringLiteral("not XML")};
    const QDomElement root = doc.documentElement();
    if (answerTime)
        *answerTime = root.attribute(QStringLiteral("AnswerTime"));
    // Takes the elements under TABLE in document order, whatever their tag. A from_user_login of
    // "admin" with a message_txt of "hi" gives "admin: hi".
    for (QDomElement m = root.firstChildElement(QStringLiteral("TABLE")).firstChildElement(); !m.isNull();
         m = m.nextSiblingElement())
        messages << m.attribute(QStringLiteral("from_user_login")) + QStringLiteral(": ") +
                        m.attribute(QStringLiteral("message_txt"));
    return messages;
}

bool TalkProgram::start(ShopServer &server, const QString &login, const QString &password,
                        const QByteArray &talkSettings, const QByteArray &sysNotice)
{
    // A server that already runs is kept, with its data, so it can be shared or prepared before
    // the program starts.
    if (!server.isRunning() && !server.start())
        return false;
    // Must be in the shop folder before the program starts, as it is meant to be there from the
    // beginning.
    if (!sysNotice.isEmpty())
        program.writeFile(QStringLiteral("Talk/SysNotice.xml"), sysNotice);
    if (!program.startOnServer(server, login, password, QStringLiteral("Talk"), "[SystemTalk]\r\n" + talkSettings))
        return false;
    return QTest::qWaitFor(
        [] {
            // The window being visible is not enough: an entry in the user list shows that the
            // first lists have been filled.
            return FSystemTalk && FSystemTalk->isVisible() &&
                   FSystemTalk->findChild<QTreeWidget *>(QStringLiteral("TVUser"))->topLevelItemCount() > 0;
        },
        15000);
}

QStringList serverRows(const ShopServer &server, const QString &sql)
{
    QProcess php;
    php.start(QStringLiteral("php"),
              {QStringLiteral("-r"),
               QStringLiteral("$db = new PDO('sqlite:' . $argv[1]); $db->exec('PRAGMA busy_timeout = 5000');"
                              "$q = $db->query($argv[2]); foreach ($q->fetchAll(PDO::FETCH_NUM) as $r) "
                              "echo implode('|', array_map(fn($v) => $v ?? 'NULL', $r)), \"\\n\";"),
               server.dataFolder() + QStringLiteral("/shop.sqlite"), sql});
    php.waitForFinished(10000);
    // Empty lines are dropped, so no rows and no output from PHP both give an empty list.
    return QString::fromUtf8(php.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
