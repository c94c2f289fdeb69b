/*
 * Reads the clipboard's text, which is empty when it holds none.
 */
#include "content/EditorClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

QString ClipboardPlainText()
{
    return QGuiApplication::clipboard()->text();
}
