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
//     class TFProvider : public CheckedOutWindow { ... };
//     TFProvider::TFProvider(QWidget *parent)
//         : CheckedOutWindow(QStringLiteral("GET_PROVIDER"), QStringLiteral("PUT_PROVIDER"), parent), ...
//     {
//         ui->setupUi(this);
//         ...datasets...
//         setUpCheckOut();
//     }
//     void TFProvider::CheckedOut() { fill the trees }         // the datasets are open
//     bool TFProvider::SaveLocally() { return RenumberPos(...), true; } // before BTimeOut, BAccept, BSent
class CheckedOutWindow : public TFToolWindow
{
    Q_OBJECT
public:
    CheckedOutWindow(const QString &getName, const QString &putName, QWidget *parent = nullptr);

    QString getName() const { return m_getName; }
    QString putName() const { return m_putName; }
    // The server's id of the user who holds the check-out, as the check-out gave it.
    int userId() const { return m_userId; }
    // The set may be sent: the check-out is not read-only.
    bool editable() const;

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
    // What the window keeps outside its datasets goes to the local tables (a tree's order, positions)
    // before the set is sent or kept; false stops the button.
    virtual bool SaveLocally() { return true; }

    void showEvent(QShowEvent *event) override;
    bool FormCloseQuery() override;

private:
    QAbstractButton *button(const char *name) const;
    void closeNow();

    QString m_getName;
    QString m_putName;
    int m_userId = 0;
    bool m_mayClose = false;
};
