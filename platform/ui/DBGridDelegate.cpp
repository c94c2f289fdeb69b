/*
 * Paints the cells of a grid and moves values between the model and the editors. Each method looks
 * up the column by the index's column number and lets its settings choose the branch. For an edit,
 * createEditor picks the widget, setEditorData fills it from the dataset row, and setModelData
 * writes the result through the model. The last two recognise the widget by its class, so a new
 * kind of editor needs a branch in all three. Check box columns are toggled in editorEvent by the
 * mouse.
 */
#include "platform/ui/DBGridDelegate.h"

#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/EditMask.h"
#include "platform/ui/LookupListCombo.h"
#include "platform/ui/NumberValidator.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleValidator>
#include <QIntValidator>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>

DBGridDelegate::DBGridDelegate(DBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid)
{
}

void DBGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const DBGridCellParams p = m_grid->cellParams(index.row(), index.column());
    // Font, pen and colours change below; the restore at the end keeps them from leaking into the
    // next cell.
    painter->save();
    painter->fillRect(option.rect, p.background);
    const DBGridColumn *c = m_grid->column(index.column());
    if (c && c->isCheckBox()) {
        QStyleOptionButton box;
        // The box is at most 14 pixels and leaves a pixel above and below in low rows: a row 20
        // high gives 14, one 12 high gives 10.
        const int side = qMin(option.rect.height() - 2, 14);
        box.rect = QRect(0, 0, side, side);
        box.rect.moveCenter(option.rect.center());
        const int state = index.data(Qt::CheckStateRole).toInt();
        // A state that is neither checked nor unchecked, for a value matching neither setting, is
        // drawn as the style's undecided box.
        box.state = QStyle::State_Enabled |
                    (state == Qt::Checked ? QStyle::State_On
                                          : (state == Qt::Unchecked ? QStyle::State_Off : QStyle::State_NoChange));
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter);
    } else if (c && c->isImage()) {
        bool ok = false;
        const int image = index.data(Qt::EditRole).toInt(&ok);
        // A value that is no number, or lies outside the list, leaves just the background.
        if (ok && image >= 0 && image < c->images().size()) {
            const int side = qMin(option.rect.height() - 2, 16);
            QRect at(0, 0, side, side);
            at.moveCenter(option.rect.center());
            c->images()[image].paint(painter, at);
        }
    } else {
        painter->setFont(p.font);
        painter->setPen(p.fontColor);
        // The text gives up the room of the visible buttons, so it is elided before them rather
        // than drawn beneath.
        const int buttons = c ? c->editButtonsWidth(option.rect) : 0;
        const QRect text = option.rect.adjusted(3, 0, -3 - buttons, 0);
        const Qt::Alignment align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
        const QString shown = index.data(Qt::DisplayRole).toString();
        // Just the first line is shown. The second cut removes the carriage return that a Windows
        // line end leaves: "a\r\nb" becomes "a\r", then "a".
        const QString firstLine = shown.section(QLatin1Char('\n'), 0, 0).section(QLatin1Char('\r'), 0, 0);
        painter->drawText(text, int(align), QFontMetrics(p.font).elidedText(firstLine, Qt::ElideRight, text.width()));
    }
    // Runs after every kind of content, so check box and image columns get their buttons too.
    for (int b = 0; c && b < c->editButtonCount(); ++b) {
        const QRect r = c->editButtonRect(option.rect, b);
        if (r.isEmpty())
            continue;
        QStyleOptionButton button;
        button.rect = r;
        button.text = c->editButtonText(b);
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        button.fontMetrics = option.fontMetrics;
        QApplication::style()->drawControl(QStyle::CE_PushButton, &button, painter);
    }
    const QTableView *view = m_grid->view();
    if (view->currentIndex() == index && view->hasFocus()) {
        // The pen is set anew because the check box and image branches have not set the font
        // colour. The rectangle is one pixel smaller since drawRect draws its right and bottom
        // lines just outside the given size.
        QPen pen(p.fontColor);
        pen.setStyle(Qt::DotLine);
        painter->setPen(pen);
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

QWidget *DBGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const DBGridColumn *c = m_grid->column(index.column());
    const FbDataSet *d = m_grid->dataSet();
    if (!c || !d)
        return nullptr;
    const int f = d->fieldIndex(c->fieldName());
    // The order of the tests decides: a lookup field wins over a pick list, and a pick list over
    // the field's type.
    if (const FbDataSet::LookupField *l = d->lookupField(f)) {
        auto *combo = new LookupListCombo(parent);
        combo->setListField(l->lookupResultField);
        combo->setKeyField(l->lookupKeyField);
        combo->setColumns(c->dropDownColumns());
        combo->setEmptyEntry(c->dropDownEmptyEntry());
        combo->setListDataSet(l->lookupDataSet);
        return combo;
    }
    if (!c->pickList().isEmpty()) {
        auto *combo = new QComboBox(parent);
        combo->addItems(c->pickList());
        // With a key list the user may choose but not type, since free text would have no key to
        // store.
        combo->setEditable(c->keyList().isEmpty());
        return combo;
    }
    const QMetaType::Type type = f >= 0 ? d->field(f).metaType : QMetaType::UnknownType;
    if (type == QMetaType::QDateTime) {
        auto *edit = new QDateTimeEdit(parent);
        edit->setCalendarPopup(true);
        const QLocale l;
        edit->setDisplayFormat(l.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') +
                               l.timeFormat(QLocale::ShortFormat));
        return edit;
    }
    auto *edit = new QLineEdit(parent);
    edit->setFrame(false);
    // A secret column takes no edit mask even when one is set; the number validators below are
    // chosen by field type and apply regardless.
    if (c->isSecret())
        edit->setEchoMode(QLineEdit::Password);
    else if (!c->editMask().isEmpty())
        ApplyEditMask(edit, c->editMask());
    if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Short)
        edit->setValidator(new QIntValidator(edit));
    else if (type == QMetaType::Double || type == QMetaType::Float)
        edit->setValidator(new NumberValidator(edit));
    return edit;
}

void DBGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const DBGridColumn *c = m_grid->column(index.column());
    const FbDataSet *d = m_grid->dataSet();
    if (!c || !d)
        return;
    const int f = d->fieldIndex(c->fieldName());
    const QVariant v = d->valueAt(index.row(), f);
    // The lookup class is tested before QComboBox here and in setModelData, so a lookup editor
    // does not reach the pick list branch.
    if (auto *lookup = qobject_cast<LookupListCombo *>(editor)) {
        const FbDataSet::LookupField *l = d->lookupField(f);
        // The selection comes from the row's key field, not from this column's own value, which is
        // the text looked up.
        lookup->setCurrentKey(l ? d->valueAt(index.row(), d->fieldIndex(l->keyField)) : QVariant());
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // A key list column is found by its text, not its key. A value outside the list selects
        // nothing (-1), and setModelData then writes nothing, so an unlisted key survives the
        // edit.
        const QString shown = c->displayText(v);
        const int at = combo->findText(shown);
        combo->setCurrentIndex(at);
        // Must follow setCurrentIndex, which replaces the edit's text. This way a value that is
        // not among the offered texts can still be edited.
        if (combo->isEditable())
            combo->setEditText(v.toString());
    } else if (auto *dt = qobject_cast<QDateTimeEdit *>(editor)) {
        // A QDateTimeEdit cannot stand empty, so a null value starts from the present moment.
        dt->setDateTime(v.isNull() ? QDateTime::currentDateTime() : v.toDateTime());
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        // A secret never reaches the editor: what is typed there replaces it.
        if (c->isSecret()) {
            edit->clear();
            // setModelData relies on this flag to tell an untouched secret from one that was typed
            // over.
            edit->setModified(false);
            return;
        }
        // Written in the user's locale to match the parsing in setModelData, with up to 15
        // significant digits and no group separators: 1234567.5 becomes "1234567.5" in an English
        // locale, "1234567,5" in a German one.
        const bool number = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
        edit->setText(number ? QLocale().toString(v.toDouble(), 'g', 15).remove(QLocale().groupSeparator())
                             : v.toString());
    }
}

void DBGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const DBGridColumn *c = m_grid->column(index.column());
    const FbDataSet *d = m_grid->dataSet();
    if (!c || !d)
        return;
    const int f = d->fieldIndex(c->fieldName());
    if (auto *lookup = qobject_cast<LookupListCombo *>(editor)) {
        const FbDataSet::LookupField *l = d->lookupField(f);
        // What goes to the model is the key of the chosen row, not its text; with nothing chosen
        // the field keeps its value.
        if (l && lookup->currentIndex() >= 0)
            model->setData(index, lookup->currentKey(), Qt::EditRole);
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        if (!c->keyList().isEmpty()) {
            const int at = combo->currentIndex();
            // Keys and texts pair by position: choosing the second text stores the second key. A
            // text beyond the end of the key list stores nothing.
            if (at >= 0 && at < c->keyList().size())
                model->setData(index, c->keyList()[at], Qt::EditRole);
        } else {
            model->setData(index, combo->currentText(), Qt::EditRole);
        }
    } else if (auto *dt = qobject_cast<QDateTimeEdit *>(editor)) {
        model->setData(index, dt->dateTime(), Qt::EditRole);
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        const QMetaType::Type type = f >= 0 ? d->field(f).metaType : QMetaType::UnknownType;
        const QString text = edit->text();
        if (c->isSecret() && !edit->isModified())
            return;
        // Emptying the editor means null for numbers and other non-text types, while a text field
        // gets an empty string.
        if (text.isEmpty() && type != QMetaType::QString) {
            model->setData(index, QVariant(), Qt::EditRole);
        } else if (type == QMetaType::Double || type == QMetaType::Float) {
            bool ok = false;
            const double v = QLocale().toDouble(text, &ok);
            // Text that does not parse as a number is dropped and the old value stays.
            if (ok)
                model->setData(index, v, Qt::EditRole);
        } else {
            // Integers pass here too, as text; converting them is left to the model.
            model->setData(index, text, Qt::EditRole);
        }
    }
}

bool DBGridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    const DBGridColumn *c = m_grid->column(index.column());
    // The toggle comes on release of the left button anywhere in the cell, not just on the box,
    // and an undecided state becomes checked.
    if (c && c->isCheckBox() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && (index.flags() & Qt::ItemIsUserCheckable)) {
        const int state = index.data(Qt::CheckStateRole).toInt();
        return model->setData(index, state == Qt::Checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    // Other events stop here, since the base class has its own check box handling and could toggle
    // the value as well.
    if (c && c->isCheckBox())
        return false;
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
