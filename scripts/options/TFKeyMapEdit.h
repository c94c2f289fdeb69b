#pragma once

#include "platform/editor/SyntaxKeyMap.h"

#include <QDialog>
#include <QStringList>

class QTableWidget;

// The syntax editors' commands with their key and alternate key, edited as key texts ("Ctrl+Shift+D"). A
// text that names no key the editor takes is refused with "WrongKey" and the cell gets its key back; OK
// keeps the edits in the map, Cancel drops them.
class TFKeyMapEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TFKeyMapEdit(QWidget *parent = nullptr);

    QStringList LangMessages;

    static bool edit(QWidget *parent, SyntaxKeyMap *map);

    void setKeyMap(const SyntaxKeyMap &map);
    const SyntaxKeyMap &keyMap() const { return m_map; }
    QTableWidget *table() const { return DBKeys; }

private:
    void cellChanged(int row, int column);

    QTableWidget *DBKeys;
    SyntaxKeyMap m_map;
    bool m_filling = false;
};
