#pragma once

#include "ProgramFixture.h"
#include "ShopServer.h"

#include "exchange/ConnectParams.h"
#include "exchange/RequestEngine.h"
#include "exchange/TalkRequester.h"
#include "shell/ShopSettings.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A second program on the same stand-in server: its own login, settings and workers, sending the requests
// the program would send, without windows.
class OtherClient
{
public:
    OtherClient(const ShopServer &server, const QString &login, const QString &password);

    // One command of a script ("sc_table.php") through a request engine; the message key, empty on success.
    QString send(const QString &script, const QString &command, const QString &options,
                 const QStringList &paramLines = {}, QString *answer = nullptr);
    // One command of "sc_systalk.php" as the system talk sends it; the answer's data, empty when none.
    QString talk(const QString &command, const QString &options = QString());
    // The messages of a chat answer as "login: text", and the time it gives to go on from.
    static QStringList chatMessages(const QString &answer, QString *answerTime = nullptr);

    QTemporaryDir dir;
    ShopSettings settings;
    std::unique_ptr<ConnectParams> params;
    RequestEngine engine;
    TalkRequester requester;
};

// The program started on a shop of its own against the stand-in server as one demo user, with the system
// talk window open and its first lists filled.
class TalkProgram
{
public:
    // Extra lines of Shop.ini's [SystemTalk] (for example "TimeNotice=1") and a "SysNotice.xml" to begin with.
    bool start(ShopServer &server, const QString &login, const QString &password,
               const QByteArray &talkSettings = QByteArray(), const QByteArray &sysNotice = QByteArray());
    QString shopFolder() const { return program.shopFolder(QStringLiteral("Talk")); }

    ProgramFixture program;
};

// Runs SQL on the stand-in server's database; the rows of a select as "a|b" lines.
QStringList serverRows(const ShopServer &server, const QString &sql);
