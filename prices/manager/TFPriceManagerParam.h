#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

class DataSource;
class FbDataSet;

namespace Ui {
class TFPriceManagerParam;
}

// The parameter values of the price manager's current goods row (PRICE_STORE_PARAM), a stay-on-top tool
// window shown and hidden by the manager's AStoreParam: each value is a parameter with a text, a sum and
// its currency, in the order of POS. A value the server has is only marked when deleted and goes with the
// manager's next save; a new one goes at once. Its own close only hides it through that action.
class TFPriceManagerParam : public QWidget
{
    Q_OBJECT
public:
    explicit TFPriceManagerParam(QWidget *parent = nullptr);
    ~TFPriceManagerParam() override;

    QStringList LangMessages;
    FbDataSet *FDSStoreParam;
    FbDataSet *FDSParam;
    DataSource *DSStoreParam;

    void AValueAddExecute();
    void AValueDelExecute();
    void AValueUpExecute();
    void AValueDownExecute();
    void ASaveValuePosExecute();
    void AFormDesignExecute();
    // The rows read again (the manager's merge, clear, save, lists and group setup change them).
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateActions();
    void afterPost();
    void refreshManager();
    void DBStoreParamKeyDown(int &key, Qt::KeyboardModifiers modifiers);

    std::unique_ptr<Ui::TFPriceManagerParam> ui;
    // While positions are written, the manager's grid is read again once at the end.
    bool m_renumbering = false;
};

extern TFPriceManagerParam *FPriceManagerParam;
