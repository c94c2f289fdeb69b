#pragma once

#include "shell/CheckedOutWindow.h"

#include <memory>

class DataSource;
class FbDataSet;
class OrderedList;

namespace Ui {
class TFParam;
}

// The goods parameters' definitions (name, key, kind): the checked-out set GET_PARAM / PUT_PARAM, one list
// in its order. The goods' values of a parameter are the price manager's.
class TFParam : public CheckedOutWindow
{
    Q_OBJECT
public:
    explicit TFParam(QWidget *parent = nullptr);
    ~TFParam() override;

    FbDataSet *FDSParam;
    FbDataSet *FDSKindKey;
    DataSource *DSParam;

    QAction *action(const QString &name) const;
    OrderedList *params() const { return m_params; }

private:
    std::unique_ptr<Ui::TFParam> ui;
    OrderedList *m_params = nullptr;
};

extern TFParam *FParam;
