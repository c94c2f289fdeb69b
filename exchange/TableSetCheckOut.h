#pragma once

#include <QString>

#include <functional>

class QWidget;
class ShopSettings;
class TFServerGo;

// What the check-out routines work with; the main window holds one and forwards its routines to these.
struct TableSetServices
{
    TFServerGo *gateway = nullptr;
    ShopSettings *settings = nullptr;
    // Refreshes the system talk window's users and locked tables when that window shows.
    std::function<void()> refreshSystemTalk;
};

// The check-out of a server table set by a window, kept in Shop.ini under the window's form name:
// [UserID] the server's id of the user holding it, [Timeout] "True" while it is open, [ReadOnly] "True"
// when it may not be edited. A check-out outlives the window and the program: the next check-out of the
// same window resumes it from the local tables without asking the server. Each routine that talks to the
// server runs a whole transfer of its own and returns false after "ServerBusy" when one is running.

// Downloads the set (locked for editing unless the server grants read access only) or resumes a kept
// check-out; userId receives the server's id of the user. The flags go to GetTables (windows pass 2).
bool CheckOutTableSet(const TableSetServices &services, QWidget *form, const QString &getName, const QString &putName,
                      int &userId, quint8 flags);
// Writes the window's pending edits, then uploads the set; flags 4 also releases the lock and ends the
// check-out, flags 0 keeps editing. A lock the server has reset ends the check-out but is reported as a
// failure: nothing was sent, and the local rows stay as they are.
bool CheckInTableSet(const TableSetServices &services, QWidget *form, const QString &putName, quint8 flags);
// Releases the lock; the window becomes read-only and keeps its check-out.
bool ReleaseTableSet(const TableSetServices &services, QWidget *form, const QString &putName);
// Gives the check-out up without sending anything (an editable one releases its lock first).
bool CancelTableSet(const TableSetServices &services, QWidget *form, const QString &putName);
