#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>

class DBGrid;
class FbDataSet;
class QAction;
class QWidget;
class TFToolWindow;

// One list of a window whose rows keep their order in POS, edited the way every list window edits it:
// - Add (Insert): the grid's selection is cleared and a row appended (the dataset's onNewRecord gives it its
//   ID and its defaults), named by a message of the window and its ID ("NewParam" + " " + "12"), with POS =
//   its ID where the list has a POS, and posted;
// - Delete (Delete): after the window's Yes/No question ("SureDelValue"), the selected rows (the current one
//   when none is selected) go in one transaction;
// - Up and Down (Ctrl+Up, Ctrl+Down): the selected rows move one place in the list only and the list is
//   marked moved; savePositions() writes POS = 1, 2, 3 ... in the shown order, and only when it is marked
//   (also before a list of a master's row is read again for another row, so its moves are never lost);
// - the actions follow the rows whenever the list opens, posts, scrolls or changes: Delete with one row, Up
//   and Down with two, Add while the list is open (or while canAdd says so);
// - the grid's keys run those actions (when enabled) and are consumed, then the selection keys follow;
//   nothing of this while a cell editor of the grid is open.
// A list whose rows are not moved passes no Up and Down; one that adds or deletes another way (a dialog,
// checks of its own) sets onAdd or onDelete, which replace the steps above once the action is enabled.
class OrderedList : public QObject
{
    Q_OBJECT
public:
    struct Actions
    {
        QAction *add = nullptr;
        QAction *del = nullptr;
        QAction *up = nullptr;
        QAction *down = nullptr;
    };

    // Owned by the window; connects the actions and takes the grid's key handler.
    OrderedList(TFToolWindow *window, FbDataSet *dataSet, DBGrid *grid, const Actions &actions);
    // The same in a window of another kind (a dialog), whose messages the questions come from.
    OrderedList(QWidget *window, const QStringList &messages, FbDataSet *dataSet, DBGrid *grid,
                const Actions &actions);

    // The message that names a new row (in NAME, or the field given), and whether a blank parts it from the
    // ID; no key, no name.
    void setNewName(const QString &messageKey, bool blank = true, const QString &field = QStringLiteral("NAME"));
    // The question asked before a delete ("SureDelValue" unless set).
    void setDeleteQuestion(const QString &messageKey) { m_deleteQuestion = messageKey; }

    std::function<bool()> canAdd;
    std::function<void()> onAdd;
    std::function<void()> onDelete;

    FbDataSet *dataSet() const { return m_dataSet; }
    DBGrid *grid() const { return m_grid; }
    const Actions &actions() const { return m_actions; }

    // Rows were moved since the positions were last written.
    bool moved() const { return m_moved; }
    void setMoved(bool on) { m_moved = on; }
    // Writes the positions when the list is marked moved, and clears the mark; false when they could not
    // be written (the mark stays, so the next save writes them again).
    bool savePositions();

    void add();
    // The add's own steps, without onAdd: true when the new row was posted (it is the current row).
    bool appendRow();
    void remove();
    void moveUp();
    void moveDown();
    void updateActions();
    // The list's keys, for a window that handles keys of its own in the grid first.
    void keyDown(int &key, Qt::KeyboardModifiers modifiers);

private:
    void move(bool up);

    QWidget *m_window;
    const QStringList &m_messages;
    FbDataSet *m_dataSet;
    DBGrid *m_grid;
    Actions m_actions;
    QString m_newName;
    QString m_nameField = QStringLiteral("NAME");
    bool m_blank = true;
    QString m_deleteQuestion = QStringLiteral("SureDelValue");
    bool m_moved = false;
};
