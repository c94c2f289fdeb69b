#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class DataSource;
class DBLookupComboBox;
class FbDataSet;

namespace Ui {
class TFUserRightUser;
}

// A user of the shop, edited in place on the rights window's current user row: main group (fixed for user
// 1), login, password, name, phone, e-mail, additional group and provider. The password edit starts empty
// and masked and is never bound to the stored digest: OK with a typed password writes PASS_CODE, the digest
// of exactly what was typed in the wire code page; an empty edit keeps the digest there was.
class TFUserRightUser : public QDialog
{
    Q_OBJECT
public:
    explicit TFUserRightUser(QWidget *parent = nullptr);
    ~TFUserRightUser() override;

    QStringList LangMessages;
    FbDataSet *FDSGroup;
    FbDataSet *FDSProvider;

    void setDataSource(DataSource *users);
    void DBCBPassShowClick();
    void BOkClick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    std::unique_ptr<Ui::TFUserRightUser> ui;
    DataSource *m_users = nullptr;
    // The three lookup boxes with their fields.
    std::vector<std::pair<DBLookupComboBox *, const char *>> m_lookups;
};

extern TFUserRightUser *FUserRightUser;
