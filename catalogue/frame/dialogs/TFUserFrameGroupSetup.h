#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

class FbDataSet;
class FbQuery;
class TFUserFrame;
class UpdateWork;

namespace Ui {
class TFUserFrameGroupSetup;
}

// The group setup of the user frame: a stay-on-top tool window beside the frame that writes the chosen
// field text, brand, kind, state, template, date and one info value into every selected goods row at once.
// Every chooser starts at its first entry, which leaves its column as it is. One accept is one transaction:
// a row that cannot take a value takes the whole accept back and is named. Shown and hidden by the frame's
// check action AStoreGroupSetup; its own close only unchecks that action.
class TFUserFrameGroupSetup : public QWidget
{
    Q_OBJECT
public:
    explicit TFUserFrameGroupSetup(TFUserFrame *frame);
    ~TFUserFrameGroupSetup() override;

    QStringList LangMessages;

    // The text columns the field chooser writes, and RELATE_ID (a number), in the chooser's order after its
    // first entry; only these are ever written.
    static const QStringList &FieldColumns();

    void FormShow();
    void BResetClick();
    void BAcceptClick();
    void DBCBInfoChange();

    // Writes the choices into the goods list's current row and its info rows (through the work of the
    // accept); false when the row did not take them.
    bool ApplyGroupSetupToRow(UpdateWork &work);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillChoosers();
    void markChoices();

    TFUserFrame *m_frame;
    std::unique_ptr<Ui::TFUserFrameGroupSetup> ui;
    FbQuery *m_addValue = nullptr;
    FbQuery *m_dropField = nullptr;
};

extern TFUserFrameGroupSetup *FUserFrameGroupSetup;
