#pragma once

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QTranslator>

#include <functional>

// The program's application object: swallows input while the main window is busy (except on the
// gateway's stop controls and in the boxes and dialogs shown meanwhile, such as the gateway's questions)
// and shows an error that escaped a handler in the standard error box, except while the database error
// report shows or the program is ending.
class KShopApplication : public QApplication
{
    Q_OBJECT
public:
    KShopApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The controls that take input while the main window is busy (the exchange gateway's stop controls).
    void setStopControls(std::function<bool(const QObject *)> isStopControl)
    {
        m_isStopControl = std::move(isStopControl);
    }
    void setEnding(bool on) { m_ending = on; }
    // While set, errors escaping handlers are dropped (the main window closing its tool windows).
    void setQuiet(bool on) { m_quiet = on; }
    // The text of the last error that reached the box (tests read it).
    QString lastError() const { return m_lastError; }

    // Shows an error caught by a handler that cannot let it pass (Qt's own event handling cannot).
    static void reportException(const QString &text);
    // False on the platforms without a screen anyone looks at (offscreen, minimal): nobody could answer.
    static bool hasDisplay();
    // The application title ("Korvan Shop 6" at start, then the main window's caption), the caption of the
    // error box. Kept apart from Qt's display name, which Qt would append to every window's caption.
    static void setTitle(const QString &title);
    static QString title();
    // The standard buttons and Qt's other texts in the program's language (a language set's name, such as
    // "Russian"), from Qt's own translations; Qt's English where it has none.
    void setLanguage(const QString &languageName);

private:
    void showException(const QString &text);
    bool takesInputWhileBusy(const QObject *target);

    std::function<bool(const QObject *)> m_isStopControl;
    // Modal windows shown while the main window was busy: nothing behind them takes input anyway.
    QList<QPointer<QWidget>> m_modalsWhileBusy;
    bool m_ending = false;
    bool m_quiet = false;
    bool m_inBox = false;
    QString m_lastError;
    QString m_title;
    QTranslator *m_qtTexts = nullptr;
};
