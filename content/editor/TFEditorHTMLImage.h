#pragma once

#include "content/editor/EditorDialog.h"

#include <functional>
#include <memory>

class EmbeddedBrowser;
class QListWidget;
class QListWidgetItem;

namespace Ui {
class TFEditorHTMLImage;
}

// The picture dialog of the HTML editor: the edited row's files (element mode) or the page's pictures
// (page mode) to tick, with a preview of the item clicked; in element mode a local file can be added to the
// row's files, and the site files window opened for them.
class TFEditorHTMLImage : public EditorDialog
{
    Q_OBJECT
public:
    explicit TFEditorHTMLImage(QWidget *parent = nullptr);
    ~TFEditorHTMLImage() override;

    bool ElementMode = false;
    // The stored path of the file added last.
    QString ItemPath;
    // Given by the editor: where relative paths point, the row whose files the files window shows, the
    // list of pictures, and a local file added to the row's files (its stored path, or nothing).
    QString ShopFolder;
    int UserId = 0;
    int ElementId = 0;
    QString FilesTable;
    std::function<QStringList()> LoadFiles;
    std::function<QString()> AddFile;

    QListWidget *list() const;
    EmbeddedBrowser *preview() const;
    void setItems(const QStringList &items);
    // The ticked items in list order.
    QStringList checkedItems() const;

    void FormShow();
    void CLBImagesClick(QListWidgetItem *item);
    void BAddNewClick();
    void BSelectAllClick();
    void BFileControlClick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void BSaveClick() override;

private:
    std::unique_ptr<Ui::TFEditorHTMLImage> ui;
};

extern TFEditorHTMLImage *FEditorHTMLImage;
