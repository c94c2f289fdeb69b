#pragma once

#include "shell/LanguageSet.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace Ui {
class TFFormDesign;
}
class DBGrid;

// The column chooser of the list windows: one check item per column of a grid; OK (or Enter) makes the
// columns' visibility follow the ticks, Cancel (or Esc) changes nothing. A column tagged 1 shows greyed
// and keeps its state.
class TFFormDesign : public QDialog
{
    Q_OBJECT
public:
    explicit TFFormDesign(const LanguageContext &context, QWidget *parent = nullptr);
    ~TFFormDesign() override;

    void setGrid(DBGrid *grid) { m_grid = grid; }

    QStringList LangMessages;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void BOkClick();

    std::unique_ptr<Ui::TFFormDesign> ui;
    QPointer<DBGrid> m_grid;
};

// The one column chooser of the program, created on first use.
extern TFFormDesign *FFormDesign;

// What the list windows' AFormDesign actions run: the column chooser for their grid, shown modally.
int AFormDesignExecute(DBGrid *grid, const LanguageContext &context);
