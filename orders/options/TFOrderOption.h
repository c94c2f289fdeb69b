#pragma once

#include "shell/CheckedOutWindow.h"
#include "shell/RightsGrids.h"

#include <memory>

class DataSource;
class DBGrid;
class FbDataSet;
class OrderedList;
class QDialog;
class QTreeWidgetItem;
class TFOrderOptionEdit;
class TFOrderOptionValueEdit;

namespace Ui {
class TFOrderOption;
}

// The shop's goods options (of a goods line, each value with a sum in a currency) and order options (of a
// whole order: each value changes the order total by its sum, operation and pass, has a colour, a message
// and a description), and who may set an order option or one of its values: the checked-out set
// GET_ORDER_OPTION / PUT_ORDER_OPTION. The order windows read the server's copies with their reference set.
class TFOrderOption : public CheckedOutWindow
{
    Q_OBJECT
public:
    explicit TFOrderOption(QWidget *parent = nullptr);
    ~TFOrderOption() override;

    FbDataSet *FDSCurrency;
    FbDataSet *FDSStoreOptionKindKey;
    FbDataSet *FDSOptionKindKey;
    FbDataSet *FDSOptionValueKindKey;
    FbDataSet *FDSOptionValueEmailKey;
    FbDataSet *FDSStoreOption;
    FbDataSet *FDSStoreOptionValue;
    FbDataSet *FDSOption;
    FbDataSet *FDSOptionValue;
    FbDataSet *FDSOrder;
    FbDataSet *FDSOrderOptValue;
    FbDataSet *FDSOrderGroup;
    FbDataSet *FDSOrderUser;
    FbDataSet *FDSOrderOptGroup;
    FbDataSet *FDSOrderOptUser;
    DataSource *DSCurrency;
    DataSource *DSStoreOption;
    DataSource *DSStoreOptionValue;
    DataSource *DSOption;
    DataSource *DSOptionValue;
    DataSource *DSOrder;
    DataSource *DSOrderOptValue;
    DataSource *DSOrderGroup;
    DataSource *DSOrderUser;
    DataSource *DSOrderOptGroup;
    DataSource *DSOrderOptUser;

    QAction *action(const QString &name) const;
    // The four lists: goods options, their values, order options, their values.
    OrderedList *storeOptions() const { return m_storeOptions; }
    OrderedList *storeOptionValues() const { return m_storeValues; }
    OrderedList *options() const { return m_options; }
    OrderedList *optionValues() const { return m_values; }

    // Where the rights of the options and of their values are kept.
    static const RightsArea &optionRights();
    static const RightsArea &valueRights();

    bool ASavePosOrderExecute();
    void PCMainChange();
    void AOptionAddExecute();
    void AOptionEditExecute();
    void AOptValueAddExecute();
    void AOptValueEditExecute();
    void AOrderRightLoadExecute();
    void TVOrderChange(QTreeWidgetItem *node);
    void DBOrderGroupCellClick(int row);
    void DBOrderUserCellClick(int row);
    void DBOrderOptGroupCellClick(int row);
    void DBOrderOptUserCellClick(int row);

protected:
    void showEvent(QShowEvent *event) override;
    void CheckedOut() override;

private:
    void buildDataSets();
    void buildGrids();
    void buildLists();
    void buildRights();
    // A row of a dialog-edited list, new or current, in edit state in its dialog: OK posts, anything else
    // takes the changes back and a new row with them.
    void editInDialog(FbDataSet *dataSet, QDialog *dialog, bool isNew);
    TFOrderOptionEdit *optionDialog();
    TFOrderOptionValueEdit *valueDialog();

    std::unique_ptr<Ui::TFOrderOption> ui;
    OrderedList *m_storeOptions = nullptr;
    OrderedList *m_storeValues = nullptr;
    OrderedList *m_options = nullptr;
    OrderedList *m_values = nullptr;
    bool m_treeBuilding = false;
};

extern TFOrderOption *FOrderOption;
