#pragma once

#include "exchange/ConnectParams.h"
#include "shell/TFToolDialog.h"

#include <memory>

class ShopSettings;

namespace Ui {
class TFConnectParam;
}

// The current shop's connection settings. Its connection texts are the ones every request uses, typed or
// saved, until the program ends or the shop changes.
class TFConnectParam : public TFToolDialog
{
    Q_OBJECT
public:
    TFConnectParam(ShopSettings *settings, QWidget *parent = nullptr);
    ~TFConnectParam() override;

    ConnectParams &params() { return m_params; }

    // Fills the connection page from the shop's settings (at every shop's start-up).
    void ALoadConnectParamsExecute();
    void BSaveClick();
    void BCloseClick();
    void applyPreset(ConnectParams::Preset preset);

    // A message for the user when the settings could not be written; empty after a good save.
    QString lastSaveError() const { return m_saveError; }

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void fieldsFromParams();
    void paramsFromFields();

    std::unique_ptr<Ui::TFConnectParam> ui;
    ConnectParams m_params;
    ConnectionTexts m_atShow;
    QString m_saveError;
};

extern TFConnectParam *FConnectParam;
