/*
 * Keeps one running program for many tests and gives each test a new server. start() brings up the
 * server, then the program on it; reset() replaces only the server and points the running
 * program's connection settings at the new address; openWindow() then triggers the program's own
 * action and waits for the tree. The SQL helpers use the query objects of the program's data
 * module, so they need a successful start() first.
 */
#include "ScriptsProgram.h"

#include "ProgramFixture.h"
#include "ShopServer.h"

#include "app/TFMain.h"
#include "exchange/windows/TFConnectParam.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/ModalLayer.h"
#include "scripts/TFScripts.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

// Defined here, where ShopServer and ProgramFixture are complete types, as the unique_ptr members
// require.
ScriptsProgram::ScriptsProgram() = default;

ScriptsProgram::~ScriptsProgram()
{
    // The order runs from user to used: the scripts window first, then the program with its
    // windows, and last the server it talks to.
    closeWindow();
    delete FScripts;
    FScripts = nullptr;
    m_program.reset();
    m_server.reset();
}

bool ScriptsProgram::start()
{
    m_server = std::make_unique<ShopServer>();
    if (!m_server->start())
        return false;
    m_program = std::make_unique<ProgramFixture>();
    // Has to come before startOnServer(), which creates the windows and reads the flag there.
    m_program->withSystemTalk = false;
    if (!m_program->startOnServer(*m_server, ShopServer::demoLogin(), ShopServer::demoPassword(),
                                  QStringLiteral("Scripts")))
        return false;
    ModalLayer::setAnswering(true);
    return true;
}

bool ScriptsProgram::reset()
{
    // The window is closed before its server is replaced. The new server is built while the old
    // one still exists, and the program learns its address only from the url set below.
    closeWindow();
    m_server = std::make_unique<ShopServer>();
    if (!m_server->start())
        return false;
    FConnectParam->params().connection.url = m_server->baseUrl();
    QFile::remove(FMain->ShopFolder + QStringLiteral("Scripts.ini"));
    ModalLayer::clearAnswers();
    ModalLayer::clearShown();
    return localExec(QStringLiteral("DELETE FROM SCRIPTS"));
}

bool ScriptsProgram::openWindow()
{
    QAction *open = FMain->action(QStringLiteral("AScripts"));
    if (!open || !open->isEnabled())
        return false;
    open->trigger();
    if (!FScripts || !FScripts->isVisible())
        return false;
    // The spy is attached after the trigger, so it relies on treeLoaded coming from the event loop
    // that wait() runs. The signal's first argument tells whether the load succeeded.
    QSignalSpy loaded(FScripts, &TFScripts::treeLoaded);
    return loaded.wait(15000) && loaded.first().first().toBool();
}

void ScriptsProgram::closeWindow()
{
    if (FScripts && FScripts->isVisible())
        FScripts->closeWithoutQuestion();
    // Answers still queued are dropped even when no window was open, so they cannot reach the next
    // test's dialogs.
    ModalLayer::clearAnswers();
}

QString ScriptsProgram::shopFolder() const
{
    return FMain->ShopFolder;
}

// Several rows may share a path; nth counts them from 0 in ABSINDEX order. The row's ID then finds
// the tree node, so nullptr means either too few rows or a row that the tree does not show.
QTreeWidgetItem *ScriptsProgram::nodeOf(const QString &path, int nth) const
{
    const QStringList ids =
        local(QStringLiteral("SELECT ID FROM SCRIPTS WHERE PATH = '%1' ORDER BY ABSINDEX").arg(path));
    if (nth >= ids.size())
        return nullptr;
    for (QTreeWidgetItemIterator it(FScripts->tree()); *it; ++it)
        if (TreeNodeId(*it) == ids[nth].toLongLong())
            return *it;
    return nullptr;
}

bool ScriptsProgram::select(const QString &path, int nth) const
{
    QTreeWidgetItem *node = nodeOf(path, nth);
    if (!node)
        return false;
    FScripts->tree()->setCurrentItem(node);
    // The current item is read back, so false also covers a tree that did not keep the selection.
    return FScripts->tree()->currentItem() == node;
}

QAction *ScriptsProgram::windowAction(const char *name) const
{
    return FScripts->findChild<QAction *>(QLatin1String(name));
}

QStringList ScriptsProgram::local(const QString &sql) const
{
    QStringList out;
    FbQuery &q = *DMMain->QSelect;
    q.setSql(sql);
    // A failed select gives one marker row, so a test cannot mistake it for an empty result.
    if (!q.exec())
        return {QStringLiteral("<failed>")};
    // A row of 5, null and "a" becomes "5|NULL|a".
    for (; !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        out << cells.join(QLatin1Char('|'));
    }
    // The query object is shared with the program, so it is not left open.
    q.close();
    return out;
}

QString ScriptsProgram::localValue(const QString &sql) const
{
    // No rows give an empty string, while a null cell gives "NULL".
    return local(sql).value(0);
}

bool ScriptsProgram::localExec(const QString &sql) const
{
    DMMain->QAutoCommit->setSql(sql);
    return DMMain->QAutoCommit->exec();
}

void ScriptsProgram::writeSiteFile(const QString &path, const QByteArray &bytes) const
{
    // The path needs its leading slash: "/a/b.txt" lands in "site/a/b.txt" under the server's data
    // folder.
    const QString file = m_server->dataFolder() + QStringLiteral("/site") + path;
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

void ScriptsProgram::typeInto(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // A newline goes as the Return key without text; other characters go as text with key code
        // 0, so only widgets that read the event's text see them.
        const int key = c == QLatin1Char('\n') ? int(Qt::Key_Return) : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key ? QString() : QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, key ? QString() : QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

void ScriptsProgram::pressKey(QWidget *widget, int key, int modifiers)
{
    // The event carries no text, which suits navigation keys and shortcuts. sendEvent() returns
    // after the widget has handled it, so a test can check the effect at once.
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifiers));
    QApplication::sendEvent(widget, &release);
}
