#pragma once

#include <QString>
#include <QTemporaryDir>

class ShopServer;
class TFMain;

// A program folder of its own in a temporary folder (schema script, language files, cursors and icons
// copied from the build), used as the settings folder too, with the registry stand-in inside it; and the
// windows the start-up creates, built the way the program builds them. Message boxes and dialogs must be
// answered in advance: an unanswered one fails the test.
class ProgramFixture
{
public:
    ProgramFixture();
    ~ProgramFixture();

    QString folder() const { return m_dir.path() + QStringLiteral("/"); }
    // A shop folder inside the temporary folder, made when missing.
    QString shopFolder(const QString &name = QStringLiteral("Shop")) const;
    void writeFile(const QString &relativePath, const QByteArray &bytes) const;
    QString readFile(const QString &relativePath) const;

    // Creates the data module, the error report, the connection settings, the request log, the gateway and
    // the main window as the program does, and runs the main window's creation steps (without the minimum
    // splash time).
    void createWindows();
    TFMain *main() const;
    // A shop of that name as the current shop, the windows created, a password given and the question of
    // the connection settings answered in advance: the first show then opens the shop's database.
    void prepareShop(const QString &name = QStringLiteral("Demo"));
    // The program on a shop of that name that the server serves: the shop list, the current shop, its address
    // and login in its Shop.ini (with more of Shop.ini after them), the windows created, the password typed into
    // the connection settings the start-up asks for, and the first show run; false when it ends the program.
    bool startOnServer(const ShopServer &server, const QString &login, const QString &password,
                       const QString &name = QStringLiteral("Demo"), const QByteArray &moreShopIni = {});
    // The same on a server another process started, by its address (a second program on one server).
    bool startOnServer(const QString &baseUrl, const QString &login, const QString &password,
                       const QString &name = QStringLiteral("Demo"), const QByteArray &moreShopIni = {});
    // All of that but the first show, which the strip's show then runs (on a real screen).
    void prepareServerShop(const ShopServer &server, const QString &login, const QString &password,
                           const QString &name = QStringLiteral("Demo"), const QByteArray &moreShopIni = {});
    void prepareServerShop(const QString &baseUrl, const QString &login, const QString &password,
                           const QString &name = QStringLiteral("Demo"), const QByteArray &moreShopIni = {});
    // The start-up opens the system talk window, whose polls share the server and the request log; tests that
    // count the requests or set the server's fault switch leave it closed.
    bool withSystemTalk = true;

private:
    QTemporaryDir m_dir;
    bool m_created = false;
};
