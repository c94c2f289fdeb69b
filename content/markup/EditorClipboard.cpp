/*
 * Opens a clipboard object, copies its plain text and closes it again.
 */
#include "content/markup/EditorClipboard.h"

#include "shell/TRusClipboard.h"

QString ClipboardPlainText()
{
    TRusClipboard clipboard;
    clipboard.Open();
    const QString text = clipboard.AsText();
    clipboard.Close();
    return text;
}
