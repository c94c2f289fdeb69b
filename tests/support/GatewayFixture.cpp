/*
 * Builds a working gateway around a temporary shop folder and a newly created database, then lets
 * tests run SQL on that database and read the request log. The parts are made in order of need:
 * connection settings, data module, log, gateway. The SQL and log helpers use these parts
 * directly, so start must have succeeded before they are called. Writes go through the update
 * transaction and reads through the other one, which is committed after each successful query.
 */
#include "GatewayFixture.h"

#include "platform/db/FbDatabase.h"
#include "platform/db/FbQuery.h"
#include "platform/db/FbTransaction.h"
#include "platform/ui/LayoutStore.h"
#include "shell/ProgramPaths.h"

#include <QPushButton>
#include <QRegularExpression>

GatewayFixture::GatewayFixture() = default;

GatewayFixture::~GatewayFixture()
{
    // The gateway was built on the log, so it goes first. The global DMMain is cleared before its
    // data module is deleted, but only when it is this fixture's own.
    gateway.reset();
    log.reset();
    if (DMMain == dm.get())
        DMMain = nullptr;
    dm.reset();
    // The layout file lies with the shop settings, so the store must not keep its name after the
    // fixture ends.
    LayoutStore::setFileName(QString());
}

std::unique_ptr<QWidget> GatewayFixture::editWindow(const QString &formName)
{
    auto w = std::make_unique<QWidget>();
    w->setObjectName(formName);
    auto *red = new QWidget(w.get());
    red->setObjectName(QStringLiteral("PRed"));
    for (const char *name : {"BReadOnly", "BAccept", "BSent"}) {
        auto *b = new QPushButton(QString::fromLatin1(name), w.get());
        b->setObjectName(QString::fromLatin1(name));
    }
    w->show();
    return w;
}

bool GatewayFixture::start(QString *error, const QString &serverUrl)
{
    // A given address means another server is used, so the fixture's own is not started. One
    // already running is kept over repeated calls.
    if (serverUrl.isEmpty() && !server.isRunning() && !server.start()) {
        *error = server.error();
        return false;
    }
    if (!shop.isValid()) {
        *error = QStringLiteral("No shop folder");
        return false;
    }
    settings.setShopFolder(shop.path());
    LayoutStore::setFileName(settings.formDesignFile());
    params = std::make_unique<ConnectParams>(&settings, shop.filePath(QStringLiteral("secrets")));
    params->connection.url = serverUrl.isEmpty() ? server.baseUrl() : serverUrl;
    login(ShopServer::demoLogin(), ShopServer::demoPassword());

    // A repeated start takes the old parts down in the destructor's order before the data module
    // is replaced.
    gateway.reset();
    log.reset();
    if (DMMain == dm.get())
        DMMain = nullptr;
    dm = std::make_unique<TDMMain>();
    const QString file = shop.filePath(QStringLiteral("DATABASE.FDB"));
    // The previous data module is gone by now, and removing the file lets each start create the
    // database from nothing.
    QFile::remove(file);
    if (dm->CreateShopDatabase(file, QStringLiteral("QUILT"), 4096, QStringLiteral("UTF8"),
                               ProgramPaths::programFolder() + QStringLiteral("Install.sql")) != TDMMain::Created ||
        !dm->ConnectShopDatabase(file, QStringLiteral("QUILT"), false, QStringLiteral("UTF8"))) {
        *error = QStringLiteral("The shop database cannot be made");
        return false;
    }
    dbErrors.clear();
    // Set after the database is made, so dbErrors holds only what happens from here on.
    dm->FIBDatabase->setErrorHandler([this](const FbErrorEvent &e) { dbErrors << e; });
    DMMain = dm.get();

    LanguageContext english;
    english.languageName = QStringLiteral("English");
    log = std::make_unique<TFLogView>(english);
    log->setConnectParams(params.get());
    gateway = std::make_unique<TFServerGo>(log.get(), english);
    gateway->setShopSettings(&settings);
    gateway->setBusyFlag(&busy);
    form = editWindow(QStringLiteral("FDemo"));
    return true;
}

// Changes the existing connection settings in place, so start must have created them.
void GatewayFixture::login(const QString &login, const QString &password)
{
    params->connection.login = login;
    params->connection.password = password;
}

bool GatewayFixture::exec(const QString &sql, const QVariantMap &values)
{
    FbQuery q(dm->FIBDatabase);
    q.setTransaction(dm->FIBTransactionUpDate);
    q.setAutoCommit(true);
    q.setSql(sql);
    for (auto it = values.begin(); it != values.end(); ++it)
        q.setParam(it.key(), it.value());
    return q.exec();
}

// A failed query gives one marker line, which keeps it apart from an empty result. A row of 1,
// null and an empty text becomes "1|NULL|".
QStringList GatewayFixture::rows(const QString &sql)
{
    FbQuery q(dm->FIBDatabase);
    q.setTransaction(dm->FIBTransaction);
    q.setSql(sql);
    if (!q.exec())
        return {QStringLiteral("<query failed>")};
    QStringList out;
    for (; !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        out << cells.join(QLatin1Char('|'));
    }
    q.close();
    // Ends the read transaction, so the next query starts a new one and does not stay on an old
    // view of the data.
    dm->FIBTransaction->commit();
    return out;
}

// Gives the whole first row, with its cells joined when there are several. No row gives a null
// string, a failed query the marker text.
QString GatewayFixture::value(const QString &sql)
{
    const QStringList r = rows(sql);
    return r.isEmpty() ? QString() : r.first();
}

// GEN_ID with step 0 reads a generator without advancing it, so taking the state does not change
// it.
QStringList GatewayFixture::localState()
{
    return rows(QStringLiteral("SELECT * FROM DEMO ORDER BY ID")) +
           rows(QStringLiteral("SELECT * FROM FILES_DEMO ORDER BY ID")) +
           rows(QStringLiteral("SELECT GEN_ID(GEN_DEMO_ID, 0), GEN_ID(GEN_FILES_DEMO_ID, 0) FROM RDB$DATABASE"));
}

// Generators stand outside transactions, so even a failed try uses up a number: with the generator
// at 5 and row 6 present, the insert fails and the generator stays at 6.
bool GatewayFixture::nextInsertSucceeds()
{
    const int errors = int(dbErrors.size());
    const bool ok = exec(QStringLiteral("INSERT INTO DEMO (ID, NAME, POS) VALUES (GEN_ID(GEN_DEMO_ID, 1), 'next', 0)"));
    // A refused insert is an answer here, not a fault of the test, so its error is taken out of
    // dbErrors again.
    if (!ok && dbErrors.size() > errors)
        dbErrors.removeLast();
    return ok;
}

// The delete commits by itself, while the inserts share one transaction committed at the end. Row
// 3 gets the name "row 3", price 3 * 0.5 = 1.5 and POS 3. Ids start at 1, so the default -1 leaves
// no name empty.
bool GatewayFixture::fillDemo(int count, int nullNameAt)
{
    if (!exec(QStringLiteral("DELETE FROM DEMO")))
        return false;
    FbQuery q(dm->FIBDatabase);
    q.setTransaction(dm->FIBTransactionUpDate);
    q.setSql(QStringLiteral("INSERT INTO DEMO (ID, NAME, PRICE, MADE, NOTE, POS) VALUES (:ID, :NAME, :PRICE, "
                            "'2024-05-06 07:08:09', 'n', :ID)"));
    for (int i = 1; i <= count; ++i) {
        q.setParam(QStringLiteral("ID"), i);
        q.setParam(QStringLiteral("NAME"), i == nullNameAt ? QVariant() : QVariant(QStringLiteral("row %1").arg(i)));
        q.setParam(QStringLiteral("PRICE"), i * 0.5);
        if (!q.exec())
            return false;
    }
    return dm->FIBTransactionUpDate->commit();
}

// Only capital letters and underscores are matched between the brackets, so "Request => Command:
// [GET_USER_KEY]" gives GET_USER_KEY and other log lines are skipped.
QStringList GatewayFixture::sentCommands() const
{
    static const QRegularExpression command(QStringLiteral("Request => Command: \\[([A-Z_]+)\\]"));
    QStringList out;
    for (const QString &line : log->engine()->log().lines()) {
        const QRegularExpressionMatch m = command.match(line);
        if (m.hasMatch())
            out << m.captured(1);
    }
    return out;
}

void GatewayFixture::clearLog()
{
    log->engine()->log().clear();
}
