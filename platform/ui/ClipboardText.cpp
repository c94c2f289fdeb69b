/*
 * Hands copied text to an installed writer function, or to the system clipboard when none is set;
 * an empty function passed as writer brings the system clipboard back.
 */
#include "platform/ui/ClipboardText.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

std::function<void(const QString &)> &writer()
{
    static std::function<void(const QString &)> w;
    return w;
}

} // namespace

void SetClipboardText(const QString &text)
{
    if (writer()) {
        writer()(text);
        return;
    }
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

void SetClipboardTextWriter(std::function<void(const QString &)> w)
{
    writer() = std::move(w);
}
