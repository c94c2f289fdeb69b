#pragma once

#include "shell/TFToolWindow.h"

#include <QHash>
#include <QPointer>
#include <QTimer>

class MainServices;
class QAbstractButton;

// The base of a window that edits a checked-out table set. 100 ms after it shows (TGetData) it checks the
// set out, read-only when another user holds it, and opens its datasets; a check-out kept by "Timeout"
// resumes from the local tables. The buttons of its panel, found by name in its form: BAccept sends the set
// and keeps it, BSent sends it, releases it and closes, BReadOnly gives up the lock, BCancel gives the
// check-out up and closes, BTimeOut closes and keeps the check-out. A close by any other way asks how
// (AskCloseHow) and acts through BSent, BCancel or BTimeOut; a failed check-out closes the window at once.
//
// BTimeOut, BSent and BCancel store their close result before they act, and it stays until the next show:
// after one of them failed (a refused upload, a release the server did not confirm) a close by any other
// way closes at once and keeps the check-out, as Timeout does, its save step included.
//
// The save step (SaveLocally) runs before every check-in and before the check-out is kept; by default it
// writes the positions of the window's ordered lists (shell/OrderedList) that were moved. A check-out clears
// their moved marks. CheckedIn runs after a check-in the server took (BAccept, BSent), never after a refused
// one.
//
//     class TFProvider : public CheckedOutWindow { ... };
//     TFProvider::TFProvider(QWidget *parent)
//         : CheckedOutWindow(QStringLiteral("GET_PROVIDER"), QStringLiteral("PUT_PROVIDER"), parent), ...
//     {
//         ui->setupUi(this);
//         ...datasets...
//         new OrderedList(this, FDSProvider, ui->DBProvider, {ui->AProvAdd, ui->AProvDel, ui->AProvUp, ...});
//         setUpCheckOut();
//     }
//     void TFProvider::CheckedOut() { fill the trees }         // the datasets are open
//     bool TFProvider::SaveLocally() { return SaveTreeOrder(...) && CheckedOutWindow::SaveLocally(); }
class CheckedOutWindow : public TFToolWindow
{
    Q_OBJECT
public:
    // How the window is being closed: set to None by a show, by the buttons before they act, Abort by a
    // failed first load.
    enum CloseResult { CloseNone = 0, CloseSent = 1, CloseCancel = 2, CloseAbort = 3, CloseTimeout = 5 };

    CheckedOutWindow(const QString &getName, const QString &putName, QWidget *parent = nullptr);

    QString getName() const { return m_getName; }
    QString putName() const { return m_putName; }
    // The server's id of the user who holds the check-out, as the check-out gave it.
    int userId() const { return m_userId; }
    // The set may be sent: the check-out is not read-only.
    bool editable() const;
    CloseResult closeResult() const { return m_closeResult; }
    // The set is in the local tables and the datasets are open (from the first load to the close).
    bool checkedOut() const { return m_checkedOut; }

    QTimer TGetData;
    void TGetDataTimer();
    void BTimeOutClick();
    void BAcceptClick();
    void BSentClick();
    void BReadOnlyClick();
    void BCancelClick();

protected:
    // Connects the panel's buttons; called once at the end of the window's constructor.
    void setUpCheckOut();
    // The set is in the local tables and the window's datasets are open.
    virtual void CheckedOut() {}
    // What the window keeps outside its datasets goes to the local tables (a tree's order, moved positions)
    // before the set is sent or kept; false stops the button. The base writes its ordered lists' positions.
    virtual bool SaveLocally();
    // The server took the set (BAccept, BSent): what the window keeps of it beside the set may follow.
    virtual void CheckedIn() {}

    // Hooks of a window whose buttons do more than the pattern (the user frame); the defaults are the
    // pattern's own steps.
    // The check-out itself (the first load's request, or the resume of a kept one).
    virtual bool RunCheckOut(MainServices *main);
    // After the save step and before BAccept's or BSent's check-in; false stops the button.
    virtual bool PrepareCheckIn() { return true; }
    // After BAccept's check-in the server took (after CheckedIn).
    virtual void AcceptedCheckIn() {}
    // BTimeOut's step before it closes; false keeps the window open. By default the save step.
    virtual bool TimeoutStep() { return SaveLocally(); }
    // BCancel's step once the check-out answered: true closes the window. By default the check-out is given up.
    virtual bool CancelStep(MainServices *main);
    // The button the close question's save-and-exit answer presses (BSent by default).
    virtual QAbstractButton *closeQuestionSaveButton() const { return button("BSent"); }
    // A first load that cannot go on: close with the abort result, keeping the check-out.
    void abortLoad();
    // Closes without the close question (a window's own button whose work ended the check-out).
    void closeWindowNow() { closeNow(); }
    void setCloseResult(CloseResult result) { m_closeResult = result; }

    void showEvent(QShowEvent *event) override;
    bool FormCloseQuery() override;
    void FormClose() override;

    QAbstractButton *button(const char *name) const;

private:
    // From the show until the check-out answered.
    bool loading() const;
    void closeNow();
    // The check-out as the Shop.ini of the main window keeps it has ended (none, or given up).
    bool checkOutEnded() const;

    QString m_getName;
    QString m_putName;
    int m_userId = 0;
    CloseResult m_closeResult = CloseNone;
    bool m_mayClose = false;
    bool m_loading = false;
    bool m_checkedOut = false;
    // The panel's buttons once found: the goods lists ask whether the set is editable at every move.
    mutable QHash<QByteArray, QPointer<QAbstractButton>> m_buttons;
};
