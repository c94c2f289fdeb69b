#pragma once

#include <QProcess>
#include <QString>

// A private X display for a test: Xvfb on a free display number and, when asked, the openbox window
// manager on it; both stopped when the object goes away. When either program is missing or does not
// start, ok() is false and whyNot() says why, so the test can skip.
class VirtualDisplay
{
public:
    explicit VirtualDisplay(bool withWindowManager, const QString &screen = QStringLiteral("1280x800x24"));
    ~VirtualDisplay();

    bool ok() const { return m_ok; }
    QString whyNot() const { return m_whyNot; }
    // ":N", for DISPLAY.
    QString name() const { return m_name; }
    // The X server goes away (its clients lose their display).
    void stopServer();

private:
    bool fail(const QString &why);

    QProcess m_server;
    QProcess m_windowManager;
    QString m_name;
    QString m_whyNot;
    bool m_ok = false;
};
