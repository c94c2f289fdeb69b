#pragma once

#include <QApplication>

// The program's application object: swallows input while the main window is busy (except on the
// gateway's stop controls) and shows an error that escaped a handler in the standard error box, except
// while the database error report shows or the program is ending.
class KShopApplication : public QApplication
{
    Q_OBJECT
public:
    KShopApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    void setEnding(bool on) { m_ending = on; }
    // While set, errors escaping handlers are dropped (the main window closing its tool windows).
    void setQuiet(bool on) { m_quiet = on; }
    // The text of the last error that reached the box (tests read it).
    QString lastError() const { return m_lastError; }

    // Shows an error caught by a handler that cannot let it pass (Qt's own event handling cannot).
    static void reportException(const QString &text);

private:
    void showException(const QString &text);

    bool m_ending = false;
    bool m_quiet = false;
    bool m_inBox = false;
    QString m_lastError;
};
