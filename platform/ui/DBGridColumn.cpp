/*
 * Keeps the settings of one grid column, turns field values into cell text and works out where the
 * edit buttons lie in a cell. The setters here, save those for the width and the button menus,
 * store their value and emit changed() for whoever listens. The live width belongs to the grid, so
 * width() and setWidth() go through it. A click arrives as editButtonClicked, which the column
 * also handles itself to drop a menu.
 */
#include "platform/ui/DBGridColumn.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/DisplayFormat.h"

#include <QMenu>
#include <QTableView>

DBGridColumn::DBGridColumn(DBGrid *grid, const QString &fieldName)
    : QObject(grid), m_grid(grid), m_fieldName(fieldName), m_title(fieldName)
{
    // Connected first, so the menu pops up before handlers connected later to the same signal run.
    connect(this, &DBGridColumn::editButtonClicked, this, &DBGridColumn::dropEditButtonMenu);
}

int DBGridColumn::index() const
{
    return m_grid->columns().indexOf(const_cast<DBGridColumn *>(this));
}

// The title starts as the field name but does not follow it: renaming the field here leaves the
// title as it was.
void DBGridColumn::setFieldName(const QString &name)
{
    m_fieldName = name;
    emit changed();
}

void DBGridColumn::setTitle(const QString &title)
{
    m_title = title;
    emit changed();
}

void DBGridColumn::setVisible(bool on)
{
    if (m_visible == on)
        return;
    m_visible = on;
    emit changed();
}

int DBGridColumn::width() const
{
    return m_grid->columnWidth(const_cast<DBGridColumn *>(this));
}

void DBGridColumn::setWidth(int width)
{
    m_width = width;
    m_grid->setColumnWidth(this, width);
}

void DBGridColumn::setDisplayFormat(const QString &mask)
{
    m_displayFormat = mask;
    emit changed();
}

void DBGridColumn::setAlignment(Qt::Alignment a)
{
    m_alignment = a;
    emit changed();
}

void DBGridColumn::setCheckBox(bool on, const QVariant &checked, const QVariant &unchecked)
{
    m_checkBox = on;
    m_checked = checked;
    m_unchecked = unchecked;
    emit changed();
}

void DBGridColumn::setImages(const QList<QIcon> &images)
{
    m_images = images;
    emit changed();
}

void DBGridColumn::setPickList(const QStringList &lines)
{
    m_pickList = lines;
    emit changed();
}

void DBGridColumn::setKeyList(const QStringList &keys)
{
    m_keyList = keys;
    emit changed();
}

void DBGridColumn::setFooter(FooterKind kind, const QString &mask, const QString &text)
{
    m_footerKind = kind;
    m_footerFormat = mask;
    m_footerText = text;
    emit changed();
}

void DBGridColumn::setFilterText(const QString &text)
{
    // This check ends a loop: the header's filter edit calls this on each text change, and the
    // header writes the stored text back into the edit.
    if (m_filterText == text)
        return;
    m_filterText = text;
    emit changed();
}

QString DBGridColumn::displayText(int row, const QVariant &value) const
{
    // A row handler's answer is final; none of the steps in the other overload run after it.
    return onGetRowText ? onGetRowText(row, value) : displayText(value);
}

QString DBGridColumn::displayText(const QVariant &value) const
{
    // Tested before onGetText, so that handler is not called for a secret column. Null and empty
    // values stay blank.
    if (m_secret)
        return value.isNull() || value.toString().isEmpty() ? QString() : secretMask();
    if (onGetText)
        return onGetText(value);
    // With keys 1, 2, 3 and texts Low, High, the value 2 shows High, 3 shows nothing for want of a
    // text, and 7, not being a key, goes on to the display format.
    if (!m_keyList.isEmpty() && !value.isNull()) {
        const int at = m_keyList.indexOf(value.toString());
        if (at >= 0)
            return at < m_pickList.size() ? m_pickList[at] : QString();
    }
    return DisplayFormat::formatValue(value, m_displayFormat);
}

int DBGridColumn::addEditButton(const QString &text)
{
    m_buttons.append({text, true});
    emit changed();
    return int(m_buttons.size()) - 1;
}

QString DBGridColumn::editButtonText(int button) const
{
    return button >= 0 && button < m_buttons.size() ? m_buttons.at(button).text : QString();
}

bool DBGridColumn::isEditButtonVisible(int button) const
{
    return button >= 0 && button < m_buttons.size() && m_buttons.at(button).visible;
}

void DBGridColumn::setEditButtonVisible(int button, bool on)
{
    if (button < 0 || button >= m_buttons.size() || m_buttons[button].visible == on)
        return;
    m_buttons[button].visible = on;
    emit changed();
}

QRect DBGridColumn::editButtonRect(const QRect &cell, int button) const
{
    if (!isEditButtonVisible(button))
        return {};
    // The buttons stand square at the cell's right edge, the first one outermost.
    const int side = qMax(cell.height() - 2, 8);
    int right = cell.right();
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (!m_buttons.at(i).visible)
            continue;
        const QRect r(right - side + 1, cell.top() + (cell.height() - side) / 2, side, side);
        if (i == button)
            return r;
        right -= side;
    }
    return {};
}

int DBGridColumn::editButtonsWidth(const QRect &cell) const
{
    int width = 0;
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons.at(i).visible)
            width += editButtonRect(cell, i).width();
    }
    return width;
}

void DBGridColumn::setEditButtonMenu(int button, QMenu *menu)
{
    if (menu)
        m_buttonMenus.insert(button, menu);
    else
        m_buttonMenus.remove(button);
}

QMenu *DBGridColumn::editButtonMenu(int button) const
{
    // The map holds QPointers, so a menu deleted by its owner reads as null here, as does a button
    // without one.
    return m_buttonMenus.value(button);
}

void DBGridColumn::dropEditButtonMenu(int button)
{
    QMenu *menu = editButtonMenu(button);
    const FbDataSet *d = m_grid->dataSet();
    if (!menu || !d || d->currentRow() < 0)
        return;
    QTableView *view = m_grid->view();
    const QRect cell = view->visualRect(view->model()->index(d->currentRow(), index()));
    const QRect r = editButtonRect(cell, button);
    // A hidden or unknown button has no rectangle, so the menu opens at the cell's corner instead.
    const QPoint at = r.isEmpty() ? cell.bottomRight() : r.bottomLeft();
    menu->popup(view->viewport()->mapToGlobal(at));
}
