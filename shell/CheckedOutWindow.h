#pragma once

#include "shell/TFToolWindow.h"

#include <QTimer>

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

    void showEvent(QShowEvent *event) override;
    bool FormCloseQuery() override;
    void FormClose() override;

private:
    QAbstractButton *button(const char *name) const;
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
};
