#pragma once

#include "shell/TFToolWindow.h"

#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>

class QDomElement;
class QFileDialog;
class QKeyEvent;

namespace Ui {
class TFServerSetup;
}

// The configuration the shop's server scripts keep about themselves (the server database connection, time
// zone, character sets, security limits, start template, backup period), the test, install and repair of
// the server database, a backup of the whole shop into one archive and the restore of such an archive. All
// of it goes through "sc_server.php"; every show reloads the parameters from the server.
class TFServerSetup : public TFToolWindow
{
    Q_OBJECT
public:
    explicit TFServerSetup(QWidget *parent = nullptr);
    ~TFServerSetup() override;

    QTimer TGetData;
    QFileDialog *ODFile;
    QFileDialog *SDFile;
    // The workstation's address as the server saw it at the last load.
    QString MyIP;

    void TGetDataTimer();
    void BSaveClick();
    void BCancelClick();
    void BDBTestClick();
    void BDBInstallClick();
    void BDBRepairClick();
    void BMineIPClick();
    void BBackupClick();
    void BBackupAllClick();
    void ZipOverallProgress(double percent);
    void BRestoreClick();
    void DBCBRestoreAgreeClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool FormCloseQuery() override;

private:
    // Enter saves (a new line in MDBCommand), Escape cancels; true when the key was taken.
    bool FormKeyPress(QKeyEvent *event);
    void fillParams(const QDomElement &root);
    void addDatabaseFields();
    // One command as a transfer of its own; false when the gateway refused it or the command failed.
    bool runCommand(const QString &command, const std::function<void()> &fields = {});
    // Within a running transfer: "sc_server.php" again, whatever a composite operation selected before.
    bool serverCommand(const QString &command, const std::function<void()> &fields);
    bool downloadBackupParts(bool database, bool files, bool modules);
    bool uploadRestoreParts(bool files, bool modules, bool database);
    // The parts one after another; restored gets the caption of each part the server took.
    bool sendRestoreParts(bool files, bool modules, bool database, QStringList &restored);
    // The long local steps: the window takes no input but Escape, and the bar shows how far they are.
    void beginLocalWork();
    void endLocalWork();
    int box(const QString &key, const QVariantList &args, int style);
    QString shopFolder() const;
    QString shopName() const;

    std::unique_ptr<Ui::TFServerSetup> ui;
    bool m_working = false;
    bool m_cancel = false;
    QElapsedTimer m_paintClock;
};

extern TFServerSetup *FServerSetup;
