#pragma once

#include "catalogue/filters/FilterPack.h"
#include "shell/TFToolWindow.h"

#include <QTimer>

#include <memory>

class DataSource;
class FbDataSet;

namespace Ui {
class TFStoreComment;
}

// The store comments: visitors' reviews of goods, moderated in a local working copy (STORE_COMMENT). The
// user searches reviews on the server with the smart filter and fetches them (the fetch replaces the copy
// whole), edits them in the grid and the three text panes, marks some for deletion and writes new ones for
// chosen goods; Save sends the changed reviews and the deletions row by row as UPDATE_STORE_COMMENT. The
// working copy stays in the local database between uses. Visitors' texts are shown as plain text.
class TFStoreComment : public TFToolWindow
{
    Q_OBJECT
public:
    explicit TFStoreComment(QWidget *parent = nullptr);
    ~TFStoreComment() override;

    FbDataSet *FDSComment;
    DataSource *DSComment;
    // The first load after every show (100 ms, one shot).
    QTimer TGetData;

    void TGetDataTimer();
    void ACommentRequestExecute();
    void ACommentNewExecute();
    void ACommentDeleteExecute();
    void ACommentFormDesignExecute();
    void BSaveClick();
    void BCloseClick();

    // The smart filter's field list of the review search, captions from the window's language set.
    TFilterPacks searchFields() const;
    // Reviews of the working copy that a fetch would replace unsent: changed ones and ones marked for deletion.
    int unsentCount() const;

signals:
    void firstLoadDone();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setUpGrid();
    void updateActions();
    void refreshList();
    void DBCommentKeyDown(int &key, Qt::KeyboardModifiers modifiers);
    bool saveSteps();

    std::unique_ptr<Ui::TFStoreComment> ui;
};

extern TFStoreComment *FStoreComment;
