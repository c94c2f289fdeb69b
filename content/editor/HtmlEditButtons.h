#pragma once

#include <functional>

#include <QString>

class DBEdit;
class QWidget;

// The row an HTML text field belongs to, for the HTML editor: the files table it offers pictures and links
// from ("files_order_option"), the row's id and the user id of the window's check-out, read when the
// editor opens.
struct HtmlFieldRow
{
    QString filesTable;
    std::function<int()> elementId;
    std::function<int()> userId;
};

// An edit of an HTML text with its two buttons inside it at the right, visual and code editing, and a
// double click that edits visually: the HTML editor opens under the dialog's client origin, as far down as
// the edit is high, on the edit's text, and the edit (and so its field) takes the text it gives back; a read-only edit keeps its own.
void AddHtmlEditButtons(DBEdit *edit, QWidget *dialog, const HtmlFieldRow &row);
// What the buttons and the double click do.
void EditHtmlField(DBEdit *edit, QWidget *dialog, const HtmlFieldRow &row, bool visual);
