#pragma once

#include "shell/CheckedOutWindow.h"

#include <memory>

class DataSource;
class FbDataSet;
class OrderedList;

namespace Ui {
class TFProvider;
}

// The goods' suppliers: the checked-out set GET_PROVIDER / PUT_PROVIDER, one list in its order, whose rows
// are edited in the dialog TFProviderValue (a new one too: cancelled, it is gone again).
class TFProvider : public CheckedOutWindow
{
    Q_OBJECT
public:
    explicit TFProvider(QWidget *parent = nullptr);
    ~TFProvider() override;

    FbDataSet *FDSProvider;
    DataSource *DSProvider;

    QAction *action(const QString &name) const;
    OrderedList *providers() const { return m_providers; }

    void AProvAddExecute();
    void AProvEditExecute();

private:
    // The dialog on the current row, which is in edit state: OK posts (again while the post fails), Cancel
    // drops the edit; a new row dropped is deleted.
    void editInDialog(bool added);
    void updateEdit();

    std::unique_ptr<Ui::TFProvider> ui;
    OrderedList *m_providers = nullptr;
};

extern TFProvider *FProvider;
