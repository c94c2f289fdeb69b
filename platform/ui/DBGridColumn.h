#pragma once

#include "platform/ui/LookupListCombo.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QVariant>

#include <functional>

class DBGrid;
class QMenu;

// One column of a data grid, bound to a field of the grid's dataset by name. A column of a lookup field
// edits through a drop-down of the lookup rows; a column with a pick list offers those texts; with a key
// list as well, the field stores the key at the place of the chosen text.
class DBGridColumn : public QObject
{
    Q_OBJECT
public:
    enum FooterKind { NoFooter, FooterCount, FooterSum, FooterAvg, FooterText };

    DBGridColumn(DBGrid *grid, const QString &fieldName);

    DBGrid *grid() const { return m_grid; }
    // The place in the grid's column collection (not the place the user dragged it to).
    int index() const;

    QString fieldName() const { return m_fieldName; }
    void setFieldName(const QString &name);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    bool isVisible() const { return m_visible; }
    void setVisible(bool on);
    int width() const;
    void setWidth(int width);
    // The width set in code, applied when the grid lays the column out (0: the grid decides).
    int designWidth() const { return m_width; }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }
    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &mask);
    // 0 lets the field's type decide (numbers to the right).
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment a);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    bool isCheckBox() const { return m_checkBox; }
    // Shown as a check box: ticked for the checked value, clear for the unchecked one, neither otherwise.
    void setCheckBox(bool on, const QVariant &checked = 1, const QVariant &unchecked = 0);
    QVariant checkedValue() const { return m_checked; }
    QVariant uncheckedValue() const { return m_unchecked; }

    // Shows the image of the list that the value numbers (0 the first) in place of a text; none for a value
    // outside the list.
    void setImages(const QList<QIcon> &images);
    const QList<QIcon> &images() const { return m_images; }
    bool isImage() const { return !m_images.isEmpty(); }
    // A secret column (a password): its cells show a fixed mask when they hold a value, its editor opens empty
    // with the typed characters hidden, and only what was typed replaces the value.
    bool isSecret() const { return m_secret; }
    void setSecret(bool on) { m_secret = on; }
    static QString secretMask() { return QStringLiteral("********"); }
    // The input mask of the column's editor, in the shop's edit mask notation (EditMask; a broken one is
    // none); empty for none.
    QString editMask() const { return m_editMask; }
    void setEditMask(const QString &mask) { m_editMask = mask; }

    QStringList pickList() const { return m_pickList; }
    void setPickList(const QStringList &lines);
    QStringList keyList() const { return m_keyList; }
    void setKeyList(const QStringList &keys);
    // The columns of a lookup column's drop-down list.
    QList<LookupListColumn> &dropDownColumns() { return m_dropDown; }
    const QList<LookupListColumn> &dropDownColumns() const { return m_dropDown; }
    void setDropDownColumns(const QList<LookupListColumn> &columns) { m_dropDown = columns; }
    // The drop-down of a lookup column offers an empty entry that clears the key.
    bool dropDownEmptyEntry() const { return m_emptyEntry; }
    void setDropDownEmptyEntry(bool on) { m_emptyEntry = on; }

    FooterKind footerKind() const { return m_footerKind; }
    // The footer's mask (the column's display format when empty) and, for FooterText, its text.
    void setFooter(FooterKind kind, const QString &mask = QString(), const QString &text = QString());
    QString footerFormat() const { return m_footerFormat; }
    QString footerText() const { return m_footerText; }

    QString filterText() const { return m_filterText; }
    void setFilterText(const QString &text);

    // An edit button that drops a menu under itself when clicked (editButtonClicked is emitted too); null
    // takes the menu away. The column does not own the menu.
    void setEditButtonMenu(int button, QMenu *menu);
    QMenu *editButtonMenu(int button) const;
    // Drops a button's menu as a click does (at the button of the current row's cell).
    void dropEditButtonMenu(int button);

    // Called with the value a user entered before it reaches the field; set handled to keep it from the
    // field (the handler wrote what it needed), or change the value.
    std::function<void(DBGridColumn *column, QVariant &value, bool &handled)> onUpdateData;

    // Buttons at the right of every cell of the column (a text such as "..." each); a click on one makes its
    // row the current one and emits editButtonClicked. A hidden button takes no room.
    int addEditButton(const QString &text);
    int editButtonCount() const { return int(m_buttons.size()); }
    QString editButtonText(int button) const;
    bool isEditButtonVisible(int button) const;
    void setEditButtonVisible(int button, bool on);
    // Where a visible button lies in a cell (an empty rectangle for a hidden one), and the room the text
    // keeps beside the visible ones.
    QRect editButtonRect(const QRect &cell, int button) const;
    int editButtonsWidth(const QRect &cell) const;

    // What a cell of this column shows for a value.
    QString displayText(const QVariant &value) const;
    // Gives the text of every cell of the column in place of the format (a text that depends on the time).
    std::function<QString(const QVariant &value)> onGetText;
    // The same for a text that depends on other fields of the row (the dataset's row given); it comes first.
    std::function<QString(int row, const QVariant &value)> onGetRowText;
    QString displayText(int row, const QVariant &value) const;

signals:
    void changed();
    void editButtonClicked(int button);

private:
    friend class DBGrid; // keeps the width of a hidden column
    DBGrid *m_grid;
    QString m_fieldName;
    QString m_title;
    bool m_visible = true;
    int m_width = 0;
    bool m_readOnly = false;
    QString m_displayFormat;
    Qt::Alignment m_alignment;
    int m_tag = 0;
    bool m_checkBox = false;
    bool m_secret = false;
    QString m_editMask;
    QVariant m_checked = 1;
    QVariant m_unchecked = 0;
    QList<QIcon> m_images;
    QStringList m_pickList;
    QStringList m_keyList;
    QList<LookupListColumn> m_dropDown;
    bool m_emptyEntry = false;
    QHash<int, QPointer<QMenu>> m_buttonMenus;
    FooterKind m_footerKind = NoFooter;
    QString m_footerFormat;
    QString m_footerText;
    QString m_filterText;
    struct EditButton
    {
        QString text;
        bool visible = true;
    };
    QList<EditButton> m_buttons;
};
