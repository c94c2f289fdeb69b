#pragma once

#include "shell/CheckedOutWindow.h"

#include <memory>

class DataSource;
class FbDataSet;
class OrderedList;
class QTreeWidgetItem;
class TFClientRulesFieldEdit;

namespace Ui {
class TFClientRules;
}

// What the shop keeps about its buyers: the tree of the profile's fields and folders (each field with its
// value list, input mask and read-only flag, and the field whose value narrows its list), the buyer groups
// (the price they see, their discount) and the rules that set a group or a discount by order sum: the
// checked-out set GET_CLIENT_RULES / PUT_CLIENT_RULES. The order and client windows read the server's
// copies of the profile with their reference sets.
class TFClientRules : public CheckedOutWindow
{
    Q_OBJECT
public:
    explicit TFClientRules(QWidget *parent = nullptr);
    ~TFClientRules() override;

    FbDataSet *FDSCurrency;
    FbDataSet *FDSFieldSetKindKey;
    FbDataSet *FDSField;
    FbDataSet *FDSFieldSet;
    FbDataSet *FDSGroup;
    FbDataSet *FDSRules;
    DataSource *DSCurrency;
    DataSource *DSField;
    DataSource *DSFieldSet;
    DataSource *DSGroup;
    DataSource *DSRules;

    QAction *action(const QString &name) const;
    // The value list of the current field, the groups, the rules.
    OrderedList *fieldValues() const { return m_values; }
    OrderedList *groups() const { return m_groups; }
    OrderedList *rules() const { return m_rules; }

    bool ASavePosOrderExecute();
    void AFieldAddExecute(bool asChild);
    void AFieldEditExecute();
    void AFieldDelExecute();
    void AFieldFolderExecute();
    void TVFieldChange(QTreeWidgetItem *node);

protected:
    void showEvent(QShowEvent *event) override;
    void CheckedOut() override;
    bool SaveLocally() override;

private:
    void buildDataSets();
    void buildGrids();
    void buildActions();
    void updateFieldActions();
    TFClientRulesFieldEdit *fieldDialog();
    // The current field in edit state in its dialog: OK posts, anything else takes the changes back; the
    // node takes the row's name.
    void editField();

    std::unique_ptr<Ui::TFClientRules> ui;
    OrderedList *m_values = nullptr;
    OrderedList *m_groups = nullptr;
    OrderedList *m_rules = nullptr;
    bool m_filling = false;
};

extern TFClientRules *FClientRules;
