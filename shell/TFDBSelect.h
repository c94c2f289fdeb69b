#pragma once

#include "shell/ShopList.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QTableWidget;
class TFFolder;

namespace Ui {
class TFDBSelect;
}

// The list of shops (a name and a data folder each), kept in ShopList.ini. The caller sets the current
// folder, shows the dialog and reads the current folder back: the chosen one after OK, the same after Cancel.
class TFDBSelect : public QDialog
{
    Q_OBJECT
public:
    explicit TFDBSelect(QWidget *parent = nullptr);
    ~TFDBSelect() override;

    QStringList LangMessages;

    void setCurrentFolder(const QString &folder) { m_currentFolder = folder; }
    QString currentFolder() const { return m_currentFolder; }

    QTableWidget *VLEShop() const;
    // The rows as they stand, in their shown order.
    QList<ShopEntry> rows() const;
    int currentRowIndex() const;

    void FormShow();
    void BAddClick();
    void BDelClick();
    void VLEShopEditButtonClick(int row);
    void BOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void insertRow(int at, const QString &name, const QString &folder);
    ShopEntry entryAt(int row) const;
    void rowDragged(int logical, int oldVisual, int newVisual);
    QString folderAt(int row) const;
    void setFolderAt(int row, const QString &folder);

    std::unique_ptr<Ui::TFDBSelect> ui;
    QString m_currentFolder;
    TFFolder *m_folder = nullptr;
};
