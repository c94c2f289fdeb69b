#pragma once

#include "shell/CheckedOutWindow.h"

#include <memory>

class DataSource;
class DBGrid;
class FbDataSet;
class OrderedList;
class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class TFKeyValue;
}

// The shop's settings lists on one checked-out set, GET_KEY_VALUE / PUT_KEY_VALUE, a page each: the key sets
// (a tree) and their keys, which every key combo of the program offers through the reference copies
// CUT_KEY_VALUE and CUT_FILES_KEY_VALUE (rebuilt from the set after every check-in the server took); the user
// keys (a tree) with their values and the groups and users who may edit them; the stored server queries of
// the three places. The key set tree is edited only in the system mode (Ctrl+S), where the names of system
// keys may change too.
class TFKeyValue : public CheckedOutWindow
{
    Q_OBJECT
public:
    explicit TFKeyValue(QWidget *parent = nullptr);
    ~TFKeyValue() override;

    FbDataSet *FDSKeySet;
    FbDataSet *FDSKeyValue;
    FbDataSet *FDSUserKey;
    FbDataSet *FDSUserKeyValue;
    FbDataSet *FDSUserKeyGroup;
    FbDataSet *FDSUserKeyUser;
    FbDataSet *FDSSmartFilter;
    DataSource *DSKeySet;
    DataSource *DSKeyValue;
    DataSource *DSUserKey;
    DataSource *DSUserKeyValue;
    DataSource *DSUserKeyGroup;
    DataSource *DSUserKeyUser;
    DataSource *DSSmartFilter;

    QAction *action(const QString &name) const;
    OrderedList *keys() const { return m_keys; }
    OrderedList *userKeyValues() const { return m_values; }
    OrderedList *queries() const { return m_queries; }
    bool systemMode() const { return m_system; }
    // The place whose queries are listed: 0 goods, 1 orders, 2 clients.
    int queryPlace() const { return m_place; }
    // The key set's code of the key list: how its value column behaves.
    enum class KeySetKind { Plain, Files, Profiles };
    static KeySetKind kindOf(const QString &code);

    // Key sets.
    void TVKeySetChange(QTreeWidgetItem *node, QTreeWidgetItem *previous);
    void AKeySetAddExecute(bool asChild);
    void AKeySetEditExecute();
    void AKeySetDelExecute();
    void AKeySetFolderExecute();
    void ASystemOperateExecute();
    void AValueDelExecute();
    void AValueFilesExecute();
    void AValueProfileExecute();
    void AKeyExportExecute();
    // User keys.
    void TVUserKeyChange(QTreeWidgetItem *node, QTreeWidgetItem *previous);
    void AUserKeyAddExecute(bool asChild);
    void AUserKeyEditExecute();
    void AUserKeyDelExecute();
    void AUserKeyFolderExecute();
    // The selected values of the value grid go to the user key (a node of the tree), which is chosen.
    void TVUserKeyDropValues(qint64 userKey);
    void DBUserKeyGroupCellClick(int row);
    void DBUserKeyUserCellClick(int row);
    // Queries.
    void DBCBSmartFilterPlaceChange();

protected:
    void showEvent(QShowEvent *event) override;
    void CheckedOut() override;
    bool SaveLocally() override;
    void CheckedIn() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUpKeySets();
    void setUpUserKeys();
    void setUpQueries();
    // A node's name typed in the tree names its row.
    void renameFromTree(QTreeWidget *tree, FbDataSet *dataSet, QTreeWidgetItem *node);
    void startRename(QTreeWidget *tree);
    // The key set tree, its tool bar, code box and menu as the system mode has them.
    void applySystemMode();
    void updateKeySetActions();
    void updateUserKeyActions();
    // The keys' and values' pending edits and moved positions written before their master moves.
    bool keepKeys();
    bool keepValues();
    void showQueryText();
    // Posts what was typed of the current query's text.
    bool writeQueryText();
    // The reference copies anew from the set, in one transaction; the old copies stay when it fails.
    bool rebuildReferenceCopies();

    std::unique_ptr<Ui::TFKeyValue> ui;
    OrderedList *m_keys = nullptr;
    OrderedList *m_values = nullptr;
    OrderedList *m_queries = nullptr;
    // Set while a tree is being filled: its change handler does nothing.
    bool m_filling = false;
    bool m_system = false;
    int m_place = 0;
    bool m_showingQuery = false;
    KeySetKind m_keySetKind = KeySetKind::Plain;
    QString m_keysCode;
};

extern TFKeyValue *FKeyValue;
