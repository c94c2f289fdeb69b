#pragma once

#include "ShopServer.h"

#include "exchange/ConnectParams.h"
#include "exchange/TFLogView.h"
#include "exchange/TFServerGo.h"
#include "exchange/TableSetCheckOut.h"
#include "platform/db/FbError.h"
#include "shell/BusyFlag.h"
#include "shell/ShopSettings.h"
#include "shell/TDMMain.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>
#include <QWidget>

#include <memory>

// A plain busy flag in place of the main window's.
class TestBusyFlag : public BusyFlag
{
public:
    void setBusy(bool on) override { busy = on; }
    bool isBusy() const override { return busy; }
    bool busy = false;
};

// The gateway as the program wires it, against the stand-in server and a fresh shop database made from
// Install.sql: a shop folder with its settings, the connection settings, the request log window, the
// gateway (English texts) with a busy flag, and a calling window "FDemo" with the edit-mode buttons.
class GatewayFixture
{
public:
    GatewayFixture();
    ~GatewayFixture();

    // Starts the server (unless it runs, or another one at serverUrl is to be used) and builds everything
    // else anew; false with the reason.
    bool start(QString *error, const QString &serverUrl = QString());
    void login(const QString &login, const QString &password);
    // A window that edits a table set, with PRed, BReadOnly, BAccept and BSent.
    static std::unique_ptr<QWidget> editWindow(const QString &formName);

    // Runs one statement on the update transaction and commits; false on failure.
    bool exec(const QString &sql, const QVariantMap &params = {});
    // Every row of a query, one "a|b|c" line per row (NULL as "NULL").
    QStringList rows(const QString &sql);
    QString value(const QString &sql);
    // What a failed exchange must leave as it was: the demo set's rows and its generators.
    QStringList localState();
    // A new row with the next id of its generator, committed; false when the id is taken already.
    bool nextInsertSucceeds();
    // The local demo table holds rows 1..rows ("row n", price n / 2); row nullNameAt has no name.
    bool fillDemo(int rows, int nullNameAt = -1);
    // The commands of the requests in the log, in order.
    QStringList sentCommands() const;
    void clearLog();
    TableSetServices services() { return {gateway.get(), &settings, {}}; }

    ShopServer server;
    QTemporaryDir shop;
    ShopSettings settings;
    std::unique_ptr<ConnectParams> params;
    std::unique_ptr<TDMMain> dm;
    std::unique_ptr<TFLogView> log;
    std::unique_ptr<TFServerGo> gateway;
    std::unique_ptr<QWidget> form;
    TestBusyFlag busy;
    QList<FbErrorEvent> dbErrors;
};
