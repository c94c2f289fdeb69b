#pragma once

#include <QStringList>
#include <QVariantMap>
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

    // Writes the choices into one goods row and its info rows, through the work of the accept (after
    // prepareRowWork); false when the row did not take them.
    bool ApplyGroupSetupToRow(UpdateWork &work, qint64 goods);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillChoosers();
    void markChoices();
    // The statements of one accept, made from the choices.
    void prepareRowWork(UpdateWork &work);

    TFUserFrame *m_frame;
    std::unique_ptr<Ui::TFUserFrameGroupSetup> ui;
    FbQuery *m_rowUpdate = nullptr;
    FbQuery *m_addValue = nullptr;
    FbQuery *m_dropField = nullptr;
    QVariantMap m_rowValues;
    QString m_dateChosen;
    qint64 m_info = 0;
    qint64 m_infoValue = 0;
};

extern TFUserFrameGroupSetup *FUserFrameGroupSetup;
