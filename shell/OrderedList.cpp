/*
 * Connects a dataset, a grid and up to four actions into one editable ordered list. Menu, button
 * and key all end in the same actions, whose enabled state updateActions() recomputes from the
 * dataset's signals and which the handlers test again. Adding and deleting write to the dataset at
 * once, while moving only sets a mark that savePositions() later turns into stored positions. The
 * owning window has to call savePositions() itself where no master row change does it.
 */
#include "shell/OrderedList.h"

#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ModalLayer.h"
#include "shell/GridRoutines.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/TFToolWindow.h"

#include <QAction>

OrderedList::OrderedList(TFToolWindow *window, FbDataSet *dataSet, DBGrid *grid, const Actions &actions)
    : OrderedList(window, window->LangMessages, dataSet, grid, actions)
{
}

// The messages are kept by reference, so the list passed in must live as long as this object; a
// temporary would dangle.
OrderedList::OrderedList(QWidget *window, const QStringList &messages, FbDataSet *dataSet, DBGrid *grid,
                         const Actions &actions)
    : QObject(window), m_window(window), m_messages(messages), m_dataSet(dataSet), m_grid(grid), m_actions(actions)
{
    // An action the window did not pass is null and stays unconnected.
    const auto on = [this](QAction *a, void (OrderedList::*handler)()) {
        if (a)
            connect(a, &QAction::triggered, this, handler);
    };
    on(m_actions.add, &OrderedList::add);
    on(m_actions.del, &OrderedList::remove);
    on(m_actions.up, &OrderedList::moveUp);
    on(m_actions.down, &OrderedList::moveDown);
    m_grid->onKeyDown = [this](int &key, Qt::KeyboardModifiers modifiers) { keyDown(key, modifiers); };
    // One braced list needs signals of one type, so those with another signature are connected
    // singly below.
    for (auto signal : {&FbDataSet::opened, &FbDataSet::closed, &FbDataSet::rowsReset, &FbDataSet::afterPost,
                        &FbDataSet::afterScroll})
        connect(m_dataSet, signal, this, &OrderedList::updateActions);
    connect(m_dataSet, &FbDataSet::currentChanged, this, &OrderedList::updateActions);
    connect(m_dataSet, &FbDataSet::rowInserted, this, &OrderedList::updateActions);
    connect(m_dataSet, &FbDataSet::rowRemoved, this, &OrderedList::updateActions);
    // A list of a master's row keeps the order it was given before it shows another row's.
    connect(m_dataSet, &FbDataSet::masterMoving, this, &OrderedList::savePositions);
    // The dataset may already be open, in which case no signal would come to set the first state.
    updateActions();
}

void OrderedList::setNewName(const QString &messageKey, bool blank, const QString &field)
{
    m_newName = messageKey;
    m_blank = blank;
    m_nameField = field;
}

bool OrderedList::savePositions()
{
    // A closed dataset has no rows to number; this counts as success and the mark stays.
    if (!m_moved || !m_dataSet->isActive())
        return true;
    if (!RenumberPos(m_dataSet))
        return false;
    m_moved = false;
    return true;
}

void OrderedList::updateActions()
{
    const int rows = m_dataSet->isActive() ? m_dataSet->recordCount() : 0;
    // When canAdd is set it replaces the check for an open dataset, so it has to cover that
    // itself.
    if (m_actions.add)
        m_actions.add->setEnabled(canAdd ? canAdd() : m_dataSet->isActive());
    if (m_actions.del)
        m_actions.del->setEnabled(rows > 0);
    for (QAction *a : {m_actions.up, m_actions.down}) {
        if (a)
            a->setEnabled(rows > 1);
    }
}

void OrderedList::add()
{
    if (!m_actions.add || !m_actions.add->isEnabled())
        return;
    if (onAdd) {
        onAdd();
        return;
    }
    appendRow();
}

bool OrderedList::appendRow()
{
    // An edit still pending is posted first; if that fails, no row is appended.
    if (!m_dataSet->isActive() || !m_dataSet->postPending())
        return false;
    // With old rows still selected, a Delete right after the add would take those instead of the
    // new row.
    m_grid->clearSelectedRows();
    if (!m_dataSet->append()) {
        m_dataSet->cancel();
        return false;
    }
    // The ID must exist as soon as append() returns, since both the name and the position are
    // built from it.
    const QVariant id = m_dataSet->value(QStringLiteral("ID"));
    bool named = true;
    if (!m_newName.isEmpty())
        named = m_dataSet->setValue(m_nameField, LangText(m_messages, m_newName) +
                                                                (m_blank ? QStringLiteral(" ") : QString()) +
                                                                id.toString());
    // POS starts as the ID until a renumbering replaces it. A dataset without the field skips this
    // step, and a name that could not be set goes straight to the cancel below.
    if (named && m_dataSet->fieldIndex(QStringLiteral("POS")) >= 0)
        named = m_dataSet->setValue(QStringLiteral("POS"), id);
    // A row that cannot be written is not left half made.
    if (!named || !m_dataSet->post()) {
        m_dataSet->cancel();
        return false;
    }
    return true;
}

void OrderedList::remove()
{
    if (!m_actions.del || !m_actions.del->isEnabled())
        return;
    if (onDelete) {
        onDelete();
        return;
    }
    // The pending edit is posted before the question is asked, so a row that cannot be posted ends
    // the delete without asking.
    if (!m_dataSet->postPending() ||
        LangMessage(m_messages, m_deleteQuestion, {}, m_window->windowTitle(),
                    ModalLayer::MbDestructiveQuestion, m_window) != ModalLayer::IdYes)
        return;
    DeleteSelectedRows(m_dataSet, m_grid, nullptr, MainServices::instance());
}

void OrderedList::moveUp()
{
    move(true);
}

void OrderedList::moveDown()
{
    move(false);
}

void OrderedList::move(bool up)
{
    QAction *a = up ? m_actions.up : m_actions.down;
    if (!a || !a->isEnabled())
        return;
    if (up)
        MoveRowsUp(m_dataSet, m_grid);
    else
        MoveRowsDown(m_dataSet, m_grid);
    // Set whether or not a row changed place, so the next save renumbers in either case.
    m_moved = true;
}

void OrderedList::keyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    // An open cell editor needs these keys for its text.
    if (GridEditorOpen(m_grid))
        return;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    QAction *chosen = nullptr;
    // Insert and Delete count only without Ctrl and Shift, while Ctrl+Up and Ctrl+Down ignore
    // Shift.
    if (key == Qt::Key_Insert && !ctrl && !shift)
        chosen = m_actions.add;
    else if (key == Qt::Key_Delete && !ctrl && !shift)
        chosen = m_actions.del;
    else if (key == Qt::Key_Up && ctrl)
        chosen = m_actions.up;
    else if (key == Qt::Key_Down && ctrl)
        chosen = m_actions.down;
    // A matching key is consumed even when its action is disabled, so Ctrl+Up in a list of one row
    // does not fall through to the selection keys. If the window passed no such action, chosen is
    // null and the key does go on to them.
    if (chosen) {
        if (chosen->isEnabled())
            chosen->trigger();
        key = 0;
        return;
    }
    GridSelectKeys(m_grid, m_dataSet, key, modifiers);
}
