#pragma once

#include "shell/CheckedOutWindow.h"

#include <QList>

#include <memory>

class DataSource;
class FbDataSet;
class OrderedList;
class QTreeWidgetItem;

namespace Ui {
class TFInfoManager;
}

// The info fields manager: the shop's info fields (a tree of fields and folders, INFO) with the values each
// field offers (INFO_VALUE) and the files of both, the checked-out set GET_INFO_VALUE / PUT_INFO_VALUE. Value
// rows dragged onto another field move to it; the values' order is written when the user agrees
// ("SaveValuePos") before another field shows, before the set is sent or kept, and at every close.
class TFInfoManager : public CheckedOutWindow
{
    Q_OBJECT
public:
    explicit TFInfoManager(QWidget *parent = nullptr);
    ~TFInfoManager() override;

    FbDataSet *FDSInfo;
    FbDataSet *FDSInfoValue;
    DataSource *DSInfo;
    DataSource *DSInfoValue;

    QAction *action(const QString &name) const;
    // Values were moved since their positions were last written.
    bool valuesMoved() const;

    void TVInfoChange(QTreeWidgetItem *node);
    void AInfoAddExecute(bool asChild);
    void AInfoEditExecute();
    void AInfoDelExecute();
    void AInfoFolderExecute();
    void AValueAddExecute();
    void AValueEditExecute();
    void AValueSavePosExecute();
    void AValueAskSavePosExecute();
    void ASavePosOrderExecute();
    void ASearchUnusedInfoValueExecute();
    // The selected value rows go to the field of the node (a field, not a folder, another than their own).
    bool moveValuesTo(QTreeWidgetItem *node);
    // Whether value rows may be dropped on the node.
    bool acceptsValues(const QTreeWidgetItem *node) const;

    // The numbers of an answer of the unused-value search ("12;15"): anything else in it is passed over.
    static QList<qint64> answerIds(const QString &answer);

protected:
    void showEvent(QShowEvent *event) override;
    void CheckedOut() override;
    bool SaveLocally() override;
    void CheckedIn() override;
    bool FormCloseQuery() override;

private:
    void setUpGrid();
    void setUpActions();
    void updateInfoActions();
    void updateValueActions();
    // Runs the field dialog on the current row (in edit state); the node takes the row's name.
    void editInfo(QTreeWidgetItem *node);
    bool runValueDialog();

    std::unique_ptr<Ui::TFInfoManager> ui;
    OrderedList *m_values = nullptr;
    bool m_filling = false;
    bool m_sentInShow = false;
    bool m_copyOnSend = false;

    friend bool ShowInfoManager();
};

extern TFInfoManager *FInfoManager;

// Shows the info fields manager modally (the user frame's quick info commands and its info page call it);
// when the server took the manager's set during that show, CUT_INFO was rebuilt from it as it was sent (with
// the working copy's rows of removed fields dropped), and the answer is true: the caller reads CUT_INFO
// again. A show whose set never reached the server (Cancel, Timeout, a refused send) leaves CUT_INFO as it was.
bool ShowInfoManager();
