/*
 * Keeps a table of name and value pairs whose last row stays empty as the place to type a new one.
 * setStrings splits lines into rows and strings joins them again. A typed change arrives in
 * cellEdited and a removal in keyPressEvent, and both emit edited; changes the code makes itself
 * run with m_loading set, so cellEdited ignores them.
 */
#include "platform/ui/ValueListEditor.h"

#include <QHeaderView>
#include <QKeyEvent>

ValueListEditor::ValueListEditor(QWidget *parent) : QTableWidget(0, 2, parent)
{
    setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("Value")});
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    addEmptyRow();
    connect(this, &QTableWidget::cellChanged, this, &ValueListEditor::cellEdited);
}

QString ValueListEditor::text(int row, int column) const
{
    const QTableWidgetItem *i = item(row, column);
    return i ? i->text() : QString();
}

void ValueListEditor::addEmptyRow()
{
    const bool loading = m_loading;
    m_loading = true;
    const int row = rowCount();
    insertRow(row);
    setItem(row, 0, new QTableWidgetItem);
    setItem(row, 1, new QTableWidgetItem);
    m_loading = loading;
}

QStringList ValueListEditor::strings() const
{
    QStringList lines;
    for (int r = 0; r < rows(); ++r)
        lines << text(r, 0) + QLatin1Char('=') + text(r, 1);
    return lines;
}

void ValueListEditor::setStrings(const QStringList &lines)
{
    m_loading = true;
    setRowCount(0);
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        // Splits at the first "=", so "a=b=c" gives the name "a" and the value "b=c"; a line
        // without one becomes a name with an empty value.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const int row = rowCount();
        insertRow(row);
        setItem(row, 0, new QTableWidgetItem(eq < 0 ? line : line.left(eq)));
        setItem(row, 1, new QTableWidgetItem(eq < 0 ? QString() : line.mid(eq + 1)));
    }
    addEmptyRow();
    m_loading = false;
}

bool ValueListEditor::hasName(const QString &name) const
{
    for (int r = 0; r < rows(); ++r) {
        if (text(r, 0).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void ValueListEditor::appendRow(const QString &name, const QString &value)
{
    m_loading = true;
    // rows() is also the index of the empty last row, so the new row goes in above it.
    const int row = rows();
    insertRow(row);
    setItem(row, 0, new QTableWidgetItem(name));
    setItem(row, 1, new QTableWidgetItem(value));
    m_loading = false;
}

void ValueListEditor::clearRows()
{
    setStrings({});
}

void ValueListEditor::cellEdited(int row, int column)
{
    if (m_loading)
        return;
    // The new empty row comes before the signal: until it is there, rows() leaves out the row just
    // typed into and strings() would miss it.
    if (row == rowCount() - 1 && !text(row, column).isEmpty())
        addEmptyRow();
    emit edited();
}

void ValueListEditor::keyPressEvent(QKeyEvent *event)
{
    const int row = currentRow();
    if (event->key() == Qt::Key_Delete && state() != QAbstractItemView::EditingState && row >= 0 && row < rows()) {
        // removeRow sends no cellChanged, so edited is emitted here.
        removeRow(row);
        emit edited();
        return;
    }
    QTableWidget::keyPressEvent(event);
}
