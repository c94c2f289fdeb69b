#pragma once

#include <QElapsedTimer>

class BusyFlag;
class FbDataSet;
class QProgressBar;

// What a loop over many rows of a grid's dataset holds while it runs.

// The dataset's views held still and its lookup datasets closed; both come back when it goes (the
// lookups reopened, the current row read again).
class FrozenRows
{
public:
    explicit FrozenRows(FbDataSet *dataSet);
    ~FrozenRows();
    FrozenRows(const FrozenRows &) = delete;
    FrozenRows &operator=(const FrozenRows &) = delete;

private:
    FbDataSet *m_dataSet;
};

// The wait cursor and the busy flag (may be null), and a progress bar (may be null) whose panel (its
// parent) shows for the length of the loop; step() moves it every 10 rows and lets the window answer at
// most every 40 ms (a loop of many quick rows spends its time on the rows, and the window still answers).
class RowProgress
{
public:
    RowProgress(QProgressBar *bar, int rows, BusyFlag *busy);
    ~RowProgress();
    RowProgress(const RowProgress &) = delete;
    RowProgress &operator=(const RowProgress &) = delete;
    void step(int row);

private:
    QProgressBar *m_bar;
    BusyFlag *m_busy;
    QElapsedTimer m_answered;
};
