/*
 * Connects a line edit to the HTML editor by two buttons and a double click. All three end in
 * EditHtmlField, which hands the edit's text to EditHTMLText and writes a changed result back; the
 * visual flag is what tells them apart.
 */
#include "content/editor/HtmlEditButtons.h"

#include "content/editor/TFEditorHTML.h"
#include "platform/ui/DBEdit.h"
#include "shell/ProgramIcons.h"

#include <QAction>

#include <tuple>
#include <QEvent>

namespace {

// Turns the edit's double clicks into a visual edit.
class DoubleClickEdits : public QObject
{
public:
    // The edit is the parent and deletes this filter with itself. The row is copied, so the
    // caller's need not last.
    DoubleClickEdits(DBEdit *edit, QWidget *dialog, const HtmlFieldRow &row)
        : QObject(edit), m_edit(edit), m_dialog(dialog), m_row(row)
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_edit && event->type() == QEvent::MouseButtonDblClick) {
            EditHtmlField(m_edit, m_dialog, m_row, true);
            // Consumes the double click, so the edit does not also select a word.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    DBEdit *m_edit;
    QWidget *m_dialog;
    HtmlFieldRow m_row;
};

} // namespace

void AddHtmlEditButtons(DBEdit *edit, QWidget *dialog, const HtmlFieldRow &row)
{
    // Trailing actions line up from the right: the code button goes in first, so visual reads first.
    const std::tuple<const char *, bool, int> buttons[] = {{"Editor/ACodeEditor", false, 1}, {"EditorHTML", true, 0}};
    for (const auto &[icon, visual, n] : buttons) {
        QAction *a = edit->addAction(ProgramIcons::icon(QLatin1String(icon)), QLineEdit::TrailingPosition);
        // An edit named Body gets BodyEditButtons1 for code and BodyEditButtons0 for visual.
        a->setObjectName(edit->objectName() + QStringLiteral("EditButtons") + QString::number(n));
        // The lambda copies row because it runs long after the caller's reference may have ended.
        QObject::connect(a, &QAction::triggered, edit,
                         [edit, dialog, row, visual = visual]() { EditHtmlField(edit, dialog, row, visual); });
    }
    // No pointer is kept, since the edit owns the object.
    new DoubleClickEdits(edit, dialog, row);
}

void EditHtmlField(DBEdit *edit, QWidget *dialog, const HtmlFieldRow &row, bool visual)
{
    const QString before = edit->text();
    // A row without a userId or elementId function passes 0 for it.
    const QString after =
        EditHTMLText(dialog->mapToGlobal(QPoint(0, 0)), edit->height(), before, row.filesTable,
                     row.userId ? row.userId() : 0, row.elementId ? row.elementId() : 0, edit->isReadOnly(), visual);
    // A read-only field shows the editor but keeps its text.
    if (after != before && !edit->isReadOnly())
        edit->setValueText(after);
}
