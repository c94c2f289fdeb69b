/*
 * Presents a dataset to Qt's views by reading cells live from it, with the grid supplying the
 * columns and taking the edits. Row counts come from the dataset, but m_rows and m_columns hold
 * what the views were last told, so each structural change has to pass through a reset or one of
 * the row notifications. The dataset changes first, then the matching notification is called once.
 * Writes go through the grid's writeCell and are not announced here.
 */
#include "platform/ui/DBGridModel.h"

#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"

namespace {

bool isNumeric(QMetaType::Type t)
{
    switch (t) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

DBGridModel::DBGridModel(DBGrid *grid) : QAbstractTableModel(grid), m_grid(grid)
{
}

void DBGridModel::setDataSet(FbDataSet *dataSet)
{
    // The dataset pointer and both stored counts change inside one reset, so a view never pairs
    // the old counts with the new dataset.
    beginResetModel();
    m_dataSet = dataSet;
    m_columns = m_grid->columnCount();
    m_rows = rowCount();
    endResetModel();
}

int DBGridModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent means a child of a cell, and a table has none. A missing or inactive dataset
    // counts as empty.
    if (parent.isValid() || !m_dataSet || !m_dataSet->isActive())
        return 0;
    return m_dataSet->recordCount();
}

int DBGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant DBGridModel::fieldValue(int row, int column) const
{
    const DBGridColumn *c = m_grid->column(column);
    if (!c || !m_dataSet)
        return QVariant();
    return m_dataSet->valueAt(row, m_dataSet->fieldIndex(c->fieldName()));
}

QVariant DBGridModel::data(const QModelIndex &index, int role) const
{
    const DBGridColumn *c = m_grid->column(index.column());
    if (!index.isValid() || !c || !m_dataSet)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        // Check box and image columns give no text, so the view draws none beside the box or
        // picture.
        return c->isCheckBox() || c->isImage() ? QVariant()
                               : QVariant(c->displayText(index.row(), fieldValue(index.row(), index.column())));
    case Qt::EditRole:
        return fieldValue(index.row(), index.column());
    // Values are compared as text, so an integer 1 matches a checked value of "1". NULL, or a
    // value equal to neither setting, shows as partially checked.
    case Qt::CheckStateRole: {
        if (!c->isCheckBox())
            return QVariant();
        const QVariant v = fieldValue(index.row(), index.column());
        if (!v.isNull() && v.toString() == c->checkedValue().toString())
            return Qt::Checked;
        if (!v.isNull() && v.toString() == c->uncheckedValue().toString())
            return Qt::Unchecked;
        return Qt::PartiallyChecked;
    }
    case Qt::TextAlignmentRole: {
        // An alignment set on the column wins over everything below, even for a check box.
        if (c->alignment())
            return int(c->alignment() | Qt::AlignVCenter);
        const int f = m_dataSet->fieldIndex(c->fieldName());
        // Numbers go right only without a key list; a numeric field that has one stays left like
        // text.
        const bool number = f >= 0 && isNumeric(m_dataSet->field(f).metaType) && c->keyList().isEmpty();
        if (c->isCheckBox())
            return int(Qt::AlignCenter);
        return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    default:
        return QVariant();
    }
}

bool DBGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const DBGridColumn *c = m_grid->column(index.column());
    if (!index.isValid() || !c)
        return false;
    if (role == Qt::CheckStateRole && c->isCheckBox()) {
        // Only the checked state stores the checked value; a partially checked state is written as
        // unchecked.
        const bool on = value.toInt() == Qt::Checked;
        return m_grid->writeCell(index.row(), index.column(), on ? c->checkedValue() : c->uncheckedValue());
    }
    if (role != Qt::EditRole)
        return false;
    return m_grid->writeCell(index.row(), index.column(), value);
}

QVariant DBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        const DBGridColumn *c = m_grid->column(section);
        if (!c)
            return QVariant();
        if (role == Qt::DisplayRole)
            return c->title() + m_grid->sortMarker(section);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return QVariant();
    }
    // Vertical headers mark just the dataset's current row, and the sign tells whether it is being
    // edited, inserted or browsed.
    if (role != Qt::DisplayRole || !m_dataSet || section != m_dataSet->currentRow())
        return QVariant();
    switch (m_dataSet->state()) {
    case FbDataSet::dsEdit:
        return QStringLiteral("I");
    case FbDataSet::dsInsert:
        return QStringLiteral("*");
    default:
        return QStringLiteral("\u25B6");
    }
}

Qt::ItemFlags DBGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_grid->isCellEditable(index.row(), index.column())) {
        const DBGridColumn *c = m_grid->column(index.column());
        // A check box column is made checkable instead of editable, so it is toggled in place and
        // no text editor opens on it.
        f |= c && c->isCheckBox() ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    }
    return f;
}

void DBGridModel::resetAll()
{
    beginResetModel();
    m_columns = m_grid->columnCount();
    m_rows = rowCount();
    endResetModel();
}

// Compares the count the views know with the dataset's count now and announces the difference at
// the end of the table. Returns false before announcing anything when the column count differs,
// and the caller then has to reset.
bool DBGridModel::rowsReread()
{
    if (m_columns != m_grid->columnCount())
        return false;
    const int now = rowCount();
    // The rows the views know become the rows read: the ones past the new end go, new ones come at the end,
    // and every cell is drawn anew.
    if (now < m_rows) {
        // With 10 known rows and 7 now, rows 7 to 9 are announced as removed.
        beginRemoveRows(QModelIndex(), now, m_rows - 1);
        m_rows = now;
        endRemoveRows();
    } else if (now > m_rows) {
        // With 10 known rows and 12 now, rows 10 and 11 are announced as inserted.
        beginInsertRows(QModelIndex(), m_rows, now - 1);
        m_rows = now;
        endInsertRows();
    }
    // An empty table has no valid corner cells to name, hence the check on both counts.
    if (now > 0 && m_columns > 0)
        emit dataChanged(index(0, 0), index(now - 1, m_columns - 1));
    return true;
}

void DBGridModel::rowsInsertedAt(int row)
{
    // The dataset has the row already; the views learn of it here.
    beginInsertRows(QModelIndex(), row, row);
    ++m_rows;
    endInsertRows();
}

// The range is inclusive: first 100 and count 50 announce rows 100 to 149. The count must be at
// least 1, since Qt requires the last row not to lie before the first.
void DBGridModel::rowsAppendedAt(int first, int count)
{
    beginInsertRows(QModelIndex(), first, first + count - 1);
    m_rows += count;
    endInsertRows();
}

bool DBGridModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_dataSet && m_dataSet->canFetchMore();
}

// Only asks the dataset to read on. The rows it adds still have to be announced, as rowsAppendedAt
// does.
void DBGridModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid() && m_dataSet)
        m_dataSet->fetchMore();
}

// The row is already gone from the dataset, so the index is the place it had before the removal.
void DBGridModel::rowsRemovedAt(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    --m_rows;
    endRemoveRows();
}

void DBGridModel::rowChangedAt(int row)
{
    // A row outside the current range is ignored, because its index would be invalid.
    if (row >= 0 && row < rowCount() && m_columns > 0)
        emit dataChanged(index(row, 0), index(row, m_columns - 1));
}

// A changed number of columns needs a full reset. With the same number, redrawing the cells and
// titles is enough and keeps the view's current cell.
void DBGridModel::columnsChanged()
{
    if (m_columns != m_grid->columnCount()) {
        resetAll();
        return;
    }
    if (rowCount() > 0 && m_columns > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, m_columns - 1));
    headerChanged();
}

void DBGridModel::headerChanged()
{
    // Covers the column titles only; the row marker in the vertical header is not announced here.
    if (m_columns > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
}
