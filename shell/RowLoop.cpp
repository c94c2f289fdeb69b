/*
 * Guards for long loops over a dataset: each sets up its state in the constructor and puts it back
 * in the destructor, so an early return or an exception also restores it.
 */
#include "shell/RowLoop.h"

#include "platform/db/FbDataSet.h"
#include "shell/BusyFlag.h"
#include "shell/GridRoutines.h"

#include <QApplication>
#include <QProgressBar>

FrozenRows::FrozenRows(FbDataSet *dataSet) : m_dataSet(dataSet)
{
    m_dataSet->disableControls();
    CloseLookupSets(m_dataSet);
}

FrozenRows::~FrozenRows()
{
    // Undone in reverse order: the lookups are open again before the views start to follow the
    // dataset.
    OpenLookupSets(m_dataSet);
    m_dataSet->enableControls();
}

RowProgress::RowProgress(QProgressBar *bar, int rows, BusyFlag *busy) : m_bar(bar), m_busy(busy)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_busy)
        m_busy->setBusy(true);
    if (!m_bar)
        return;
    // Rows count from 0, so with 101 rows the maximum is 100 and step(100) fills the bar.
    m_bar->setMaximum(qMax(0, rows - 1));
    m_bar->setValue(0);
    if (QWidget *panel = m_bar->parentWidget())
        panel->show();
}

RowProgress::~RowProgress()
{
    if (m_bar && m_bar->parentWidget())
        m_bar->parentWidget()->hide();
    if (m_busy)
        m_busy->setBusy(false);
    QApplication::restoreOverrideCursor();
}

void RowProgress::step(int row)
{
    if (row % 10 != 0)
        return;
    if (m_bar) {
        // The bar would paint itself at once at every step it shows; it paints when the window answers.
        m_bar->setUpdatesEnabled(false);
        m_bar->setValue(row);
        m_bar->setUpdatesEnabled(true);
    }
    // The timer is invalid until the first answer, so the first step that gets here answers at
    // once.
    if (m_answered.isValid() && m_answered.elapsed() < 40)
        return;
    m_answered.start();
    // Waiting events run inside the loop here, clicks included, while the busy flag is still set.
    QApplication::processEvents();
}
