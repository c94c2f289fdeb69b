#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class ProgramFixture;
class QAction;
class QTreeWidgetItem;
class QWidget;
class ShopServer;

// The program on its own start-up against the stand-in server's demo site, with the scripts window open on
// a site of its own for each test (reset()); what the scripts window's tests of the editor and the help share.
class ScriptsProgram
{
public:
    ScriptsProgram();
    ~ScriptsProgram();

    bool start();
    // A fresh site and no local rows; the window closed.
    bool reset();
    bool openWindow();
    void closeWindow();

    ShopServer &server() const { return *m_server; }
    QString shopFolder() const;
    QTreeWidgetItem *nodeOf(const QString &path, int nth = 0) const;
    bool select(const QString &path, int nth = 0) const;
    QAction *windowAction(const char *name) const;
    // Rows of a local select, the cells of a row joined by "|".
    QStringList local(const QString &sql) const;
    QString localValue(const QString &sql) const;
    bool localExec(const QString &sql) const;
    void writeSiteFile(const QString &path, const QByteArray &bytes) const;
    // Key presses carrying the characters, into a widget.
    static void typeInto(QWidget *widget, const QString &text);
    static void pressKey(QWidget *widget, int key, int modifiers = 0);

private:
    std::unique_ptr<ShopServer> m_server;
    std::unique_ptr<ProgramFixture> m_program;
};
