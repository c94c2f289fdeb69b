#pragma once

#include "shell/CheckedOutWindow.h"

#include <memory>

class DataSource;
class DBGrid;
class FbDataSet;
class OrderedList;
class QTreeWidgetItem;

namespace Ui {
class TFAdvert;
}

// The shop's adverts: the checked-out set GET_ADVERT / PUT_ADVERT. A tree of adverts and folders; an advert
// (FOLDER 0) has texts (HTML with files, edited in TFAdvertTextEdit), goods (from the goods picker) and
// links to topics, goods or other objects, three ordered lists shown beside the tree. Rows of the three grids
// dragged onto a node move to that advert. An advert removed takes its texts, goods and links, and a text its
// files, with it (triggers of the local schema; the server's ClearDependent on its side).
class TFAdvert : public CheckedOutWindow
{
    Q_OBJECT
public:
    explicit TFAdvert(QWidget *parent = nullptr);
    ~TFAdvert() override;

    FbDataSet *FDSAdvert;
    FbDataSet *FDSAdvertText;
    FbDataSet *FDSAdvertGoods;
    FbDataSet *FDSAdvertLink;
    FbDataSet *FDSTextKind;
    FbDataSet *FDSGoodsKind;
    FbDataSet *FDSLinkObj;
    FbDataSet *FDSLinkKind;
    DataSource *DSAdvert;
    DataSource *DSAdvertText;
    DataSource *DSAdvertGoods;
    DataSource *DSAdvertLink;

    QAction *action(const QString &name) const;
    OrderedList *texts() const { return m_texts; }
    OrderedList *goods() const { return m_goods; }
    OrderedList *links() const { return m_links; }

    void TVAdvertChange(QTreeWidgetItem *node);
    void AAdvertAddExecute(bool asChild);
    void AAdvertEditExecute();
    void AAdvertDelExecute();
    void AAdvertFolderExecute();
    void AAdvertTextAddExecute();
    void AAdvertTextEditExecute();
    void AAdvertGoodsAddExecute();
    void AAdvertGoodsSelectExecute();
    void AAdvertLinkTopicSelectExecute();
    void AAdvertLinkStoreSelectExecute();
    // Moves the selected rows of the grid (the current one when none is selected) to the advert, in one
    // transaction; the advert is selected afterwards. False when nothing moved.
    bool TVAdvertDropRows(DBGrid *grid, qint64 advertId);

protected:
    void showEvent(QShowEvent *event) override;
    void CheckedOut() override;
    bool SaveLocally() override;

private:
    void setUpGrids();
    void setUpActions();
    void updateAdvertActions();
    void updateTextActions();
    // The pickers' buttons and actions of the goods and link lists, by their current rows.
    void updateLinkButtons();
    // The advert dialog on the current advert; the node shows the name it ends with.
    void editAdvert(QTreeWidgetItem *node);
    // The text dialog on the current text: OK posts, Cancel drops the edit and a new text.
    void editText(bool added);

    std::unique_ptr<Ui::TFAdvert> ui;
    OrderedList *m_texts = nullptr;
    OrderedList *m_goods = nullptr;
    OrderedList *m_links = nullptr;
    bool m_filling = false;
};

extern TFAdvert *FAdvert;
