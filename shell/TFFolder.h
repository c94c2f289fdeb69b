#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

class QFileSystemModel;

namespace Ui {
class TFFolder;
}

// Picks a folder from the system's folder tree, or makes a new one inside the selected folder.
class TFFolder : public QDialog
{
    Q_OBJECT
public:
    explicit TFFolder(QWidget *parent = nullptr);
    ~TFFolder() override;

    QStringList LangMessages;

    // Opens the tree at the folder.
    void setPath(const QString &folder);
    // The selected folder's full path, without a trailing "/".
    QString path() const;

    void BNewClick();

private:
    std::unique_ptr<Ui::TFFolder> ui;
    QFileSystemModel *m_model;
};
