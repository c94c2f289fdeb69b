#pragma once

#include "content/editor/EditorDialog.h"

#include <memory>

class DataSource;
class FbDataSet;
class QTreeWidgetItem;

namespace Ui {
class TFUserFrameStoreSelect;
}

// The goods picker of the user frame: one goods of the working copy, chosen by topic. Shown modally; on OK
// SelectedId is the chosen goods' ID. An OK on a topic without goods keeps the dialog open.
//
//     TFUserFrameStoreSelect *picker = TFUserFrameStoreSelect::instance();
//     if (ModalLayer::execDialog(picker) == QDialog::Accepted)
//         use(picker->SelectedId);
class TFUserFrameStoreSelect : public EditorDialog
{
    Q_OBJECT
public:
    explicit TFUserFrameStoreSelect(QWidget *parent = nullptr);
    ~TFUserFrameStoreSelect() override;

    // The one picker, created on first use over the user frame (or the main window).
    static TFUserFrameStoreSelect *instance();

    // The chosen goods: 0 until OK since the last show.
    qint64 SelectedId = 0;
    // True while the tree is being filled: its change handler does nothing meanwhile.
    bool TreeFilling = false;

    FbDataSet *FDSTopic = nullptr;
    FbDataSet *FDSStore = nullptr;
    DataSource *DSTopic = nullptr;
    DataSource *DSStore = nullptr;

    void FormShow();
    void TVTopicChange(QTreeWidgetItem *current);

protected:
    void BSaveClick() override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    std::unique_ptr<Ui::TFUserFrameStoreSelect> ui;
};

extern TFUserFrameStoreSelect *FUserFrameStoreSelect;
