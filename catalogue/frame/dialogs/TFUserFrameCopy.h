#pragma once

#include "content/editor/EditorDialog.h"

#include <memory>

class DataSource;
class FbDataSet;

namespace Ui {
class TFUserFrameCopy;
}

// The frame copy dialog: another user, by group, and the direction of the copy (0: from that user to me,
// 1: from me to that user). OK is refused without a direction or a user, and asks before the target's frame
// is replaced; its results are Direction and UserId.
class TFUserFrameCopy : public EditorDialog
{
    Q_OBJECT
public:
    enum { FromUser = 0, FromMe = 1 };

    explicit TFUserFrameCopy(QWidget *parent = nullptr);
    ~TFUserFrameCopy() override;

    // The chosen direction (-1 none) and user (0 none), set by OK.
    int Direction = -1;
    qint64 UserId = 0;

    FbDataSet *FDSUserGroup = nullptr;
    FbDataSet *FDSUsers = nullptr;

    void FormShow();

protected:
    void BSaveClick() override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    std::unique_ptr<Ui::TFUserFrameCopy> ui;
};

extern TFUserFrameCopy *FUserFrameCopy;
