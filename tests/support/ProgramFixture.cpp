/*
 * Gives a test a program folder of its own and points the program's paths, registry file and
 * per-user configuration into it, then builds the start-up windows there and deletes them at the
 * end. prepareShop() and prepareServerShop() follow one path: write the ini files that name the
 * current shop, create the windows, queue the answer to one dialog. startOnServer() adds the first
 * show to that. The paths, the registry file name and ModalLayer's answers are static state of the
 * process, so two fixtures alive at once would overwrite each other's.
 */
#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TestSupport.h"

#include "app/StartUp.h"
#include "app/TFMain.h"
#include "exchange/windows/TFConnectParam.h"
#include "platform/os/Registry.h"
#include "platform/ui/ModalLayer.h"
#include "shell/ProgramPaths.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Keeps the sub-folders by cutting the source prefix off each path: with from "/b/Icons", the file
// "/b/Icons/a/x.png" leaves mid(8), "/a/x.png", which is put after the target folder. For this
// both folders are given without a trailing slash.
void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        // QFile::copy creates no folders, so the parent of each file has to exist first.
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(file, target);
    }
}

} // namespace

ProgramFixture::ProgramFixture()
{
    const QString built = testsupport::programFolder() + QStringLiteral("/");
    QFile::copy(built + QStringLiteral("Install.sql"), folder() + QStringLiteral("Install.sql"));
    QFile::copy(built + QStringLiteral("Lexicon.lxl"), folder() + QStringLiteral("Lexicon.lxl"));
    for (const char *sub : {"Language", "Cursors", "Icons"})
        copyTree(built + QString::fromLatin1(sub), folder() + QString::fromLatin1(sub));
    // Saved passwords and other per-user files stay inside the test's folder.
    qputenv("XDG_CONFIG_HOME", (folder() + QStringLiteral("config")).toLocal8Bit());
    ProgramPaths::setProgramFolder(folder());
    ProgramPaths::setSettingsFolder(folder());
    Registry::setFileName(folder() + QStringLiteral("registry.ini"));
    // An earlier test in the same process may have left answers or recorded messages behind; they
    // are dropped before answering is switched on.
    ModalLayer::clearAnswers();
    ModalLayer::clearShown();
    ModalLayer::setAnswering(true);
    ModalLayer::setEnding(false);
}

ProgramFixture::~ProgramFixture()
{
    ModalLayer::setAnswering(false);
    ModalLayer::setEnding(false);
    ModalLayer::clearAnswers();
    // The windows go while the program paths still lead into the temporary folder; the paths are
    // reset after that. The folder itself lasts longer still, as m_dir is destroyed after this
    // body has run.
    if (m_created)
        DeleteStartUpWindows();
    ProgramPaths::setProgramFolder(QString());
    ProgramPaths::setSettingsFolder(QString());
    Registry::setFileName(QString());
}

QString ProgramFixture::shopFolder(const QString &name) const
{
    const QString f = folder() + name + QStringLiteral("/");
    QDir().mkpath(f);
    return f;
}

void ProgramFixture::writeFile(const QString &relativePath, const QByteArray &bytes) const
{
    // Naming the file before its folder exists is fine, since QFile touches the disk only at
    // open(). A file that cannot be opened is skipped without a report.
    QFile f(folder() + relativePath);
    QDir().mkpath(QFileInfo(f).path());
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

QString ProgramFixture::readFile(const QString &relativePath) const
{
    QFile f(folder() + relativePath);
    // A missing file and an empty one both give an empty string.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Reads withSystemTalk only here, so a test has to change it before this call or before any method
// that makes it.
void ProgramFixture::createWindows()
{
    CreateStartUpWindows(nullptr, 0);
    m_created = true;
    // The first show opens the talk window only through its action.
    if (!withSystemTalk)
        FMain->action(QStringLiteral("ASystemTalk"))->setEnabled(false);
}

TFMain *ProgramFixture::main() const
{
    return FMain;
}

void ProgramFixture::prepareShop(const QString &name)
{
    const QString shop = shopFolder(name);
    // One line of the list is the shop's name and its folder, as in "Demo=<folder>/Demo/".
    writeFile(QStringLiteral("ShopList.ini"), (name + QLatin1Char('=') + shop + QStringLiteral("\r\n")).toUtf8());
    writeFile(QStringLiteral("KShop.ini"), ("[DBShop]\r\nCurrentDBShop=" + shop + "\r\n").toUtf8());
    createWindows();
    FConnectParam->params().connection.password = QStringLiteral("x");
    // The dialog is turned down instead of filled in, because the password was already put into
    // the connection parameters above.
    ModalLayer::pushDialogAnswer([](QDialog *d) {
        d->reject();
        return int(QDialog::Rejected);
    });
}

bool ProgramFixture::startOnServer(const ShopServer &server, const QString &login, const QString &password,
                                   const QString &name, const QByteArray &moreShopIni)
{
    return startOnServer(server.baseUrl(), login, password, name, moreShopIni);
}

bool ProgramFixture::startOnServer(const QString &baseUrl, const QString &login, const QString &password,
                                   const QString &name, const QByteArray &moreShopIni)
{
    prepareServerShop(baseUrl, login, password, name, moreShopIni);
    // FMain can be used here because the preparation has already created the windows.
    return FMain->FormShow();
}

void ProgramFixture::prepareServerShop(const ShopServer &server, const QString &login, const QString &password,
                                       const QString &name, const QByteArray &moreShopIni)
{
    prepareServerShop(server.baseUrl(), login, password, name, moreShopIni);
}

void ProgramFixture::prepareServerShop(const QString &baseUrl, const QString &login, const QString &password,
                                       const QString &name, const QByteArray &moreShopIni)
{
    const QString shop = shopFolder(name);
    writeFile(QStringLiteral("ShopList.ini"), (name + QLatin1Char('=') + shop + QStringLiteral("\r\n")).toUtf8());
    writeFile(QStringLiteral("KShop.ini"), ("[DBShop]\r\nCurrentDBShop=" + shop + "\r\n").toUtf8());
    // The extra bytes follow straight after the Login line, so entries in them that come before a
    // section header of their own still belong to [Connect].
    writeFile(name + QStringLiteral("/Shop.ini"),
              ("[Connect]\r\nURL=" + baseUrl + "\r\nLogin=" + login + "\r\n").toUtf8() + moreShopIni);
    createWindows();
    // The answer runs later, when the dialog opens, so the password is captured by value. The
    // first dialog to open must be the one that holds EPassword and BSave. Its result is read
    // after the click, so it is whatever the dialog's own saving decided.
    ModalLayer::pushDialogAnswer([password](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("EPassword"))->setText(password);
        d->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
        return d->result();
    });
}
