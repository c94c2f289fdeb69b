#pragma once

#include "catalogue/info/InfoRowDialog.h"

#include <memory>

namespace Ui {
class TFUserFrameInfoValueEdit;
}

// One info value of the user frame's working copy (a U_INFO_VALUE row the caller has put into edit state):
// name and description as HTML (files of "u_files_info_value"), kind, parameters and SEO code. A value the
// shop has (BASE_ID set) is shown read-only, its files button disabled, and the HTML editor's result is not
// taken; OK lets the caller post the row, Cancel cancel it.
class TFUserFrameInfoValueEdit : public InfoRowDialog
{
    Q_OBJECT
public:
    // Over the current row of the frame's info value dataset's data source.
    TFUserFrameInfoValueEdit(DataSource *value, QWidget *parent);
    ~TFUserFrameInfoValueEdit() override;

    // Whether the row shown is the shop's (read-only); set at every show.
    bool shopValue() const { return m_shopValue; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TFUserFrameInfoValueEdit> ui;
    DataSource *m_value;
    bool m_shopValue = false;
};

extern TFUserFrameInfoValueEdit *FUserFrameInfoValueEdit;
