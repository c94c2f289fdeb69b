/*
 * Switches windows between their read-only and edit looks, asks how a window is to be closed, and
 * paints colour edits. The looks find their widgets by object name, so a window without one of
 * them is served too. The close question ends in a click on one of the window's own buttons, so
 * the saving or cancelling itself stays in the window.
 */
#include "shell/WindowLooks.h"

#include "platform/ui/DBEdit.h"
#include "platform/ui/HtmlColor.h"
#include "platform/ui/ModalLayer.h"
#include "shell/TFWindowCloseType.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPalette>

namespace {

void setButtonsEnabled(QWidget *window, bool on)
{
    // Looked up as QObject and switched through the property name, so the named object need not be
    // a widget.
    for (const char *name : {"BReadOnly", "BAccept", "BSent"}) {
        if (QObject *b = window->findChild<QObject *>(QLatin1String(name)))
            b->setProperty("enabled", on);
    }
}

void paintStrip(QWidget *window, const QColor &color)
{
    auto *strip = window->findChild<QWidget *>(QStringLiteral("PRed"));
    if (!strip)
        return;
    QPalette p = strip->palette();
    p.setColor(QPalette::Window, color);
    strip->setPalette(p);
    // A plain child widget does not fill its background by itself, and the new Window colour would
    // not show.
    strip->setAutoFillBackground(true);
}

} // namespace

void AskCloseHow(QWidget *window, QAbstractButton *timeoutButton, QAbstractButton *saveButton,
                 QAbstractButton *cancelButton, const QStringList &mainMessages, const LanguageContext &context)
{
    // Only a present but disabled save button skips the question; with no save button at all the
    // question is still asked.
    if (saveButton && !saveButton->isEnabled()) {
        if (cancelButton)
            cancelButton->click();
        return;
    }
    window->activateWindow();
    window->setFocus();
    // One dialog serves all windows: context counts only when it is created, while the name and
    // description are set for each question.
    if (!FWindowCloseType)
        FWindowCloseType = new TFWindowCloseType(context);
    FWindowCloseType->setAskedFor(window->objectName());
    FWindowCloseType->setDescription(
        FormatMessage(LangText(mainMessages, QStringLiteral("FormCloseHow")), {window->windowTitle()}));
    switch (ModalLayer::execDialog(FWindowCloseType)) {
    case ModalLayer::IdOk:
        if (saveButton)
            saveButton->click();
        break;
    case ModalLayer::IdCancel:
        if (cancelButton)
            cancelButton->click();
        break;
    case ModalLayer::IdIgnore:
        if (timeoutButton)
            timeoutButton->click();
        break;
    default:
        break;
    }
}

void SetReadOnlyLook(QWidget *window)
{
    paintStrip(window, QApplication::palette().color(QPalette::Button));
    setButtonsEnabled(window, false);
}

void SetEditLook(QWidget *window)
{
    if (window->objectName() != QLatin1String("FUserFrame"))
        paintStrip(window, Qt::red);
    setButtonsEnabled(window, true);
}

QColor ContrastColor(const QColor &color)
{
    // Pure red gives 510 and so white, pure green 1275 and so black; grey 128 gives exactly 1024
    // and is the darkest grey with black text.
    return 2 * color.red() + 5 * color.green() + color.blue() >= 1024 ? Qt::black : Qt::white;
}

void ContrastFontColor(const QString &colorText, QColor &fontColor, QColor &color)
{
    color = ToQColor(HTMLColorToColor(colorText));
    fontColor = ContrastColor(color);
}

void PaintColorEdit(QLineEdit *edit)
{
    QColor font, background;
    ContrastFontColor(edit->text(), font, background);
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, background);
    p.setColor(QPalette::Text, font);
    edit->setPalette(p);
}

void SetColorEditText(QLineEdit *edit, const QString &colorText)
{
    const QString upper = colorText.toUpper();
    if (auto *dbEdit = qobject_cast<DBEdit *>(edit))
        dbEdit->setValueText(upper);
    else
        edit->setText(upper);
    // Painting comes last because it reads the colour back from the edit's text.
    PaintColorEdit(edit);
}

void SetFontBold(QWidget *widget, bool bold)
{
    QFont f = widget->font();
    if (f.bold() != bold) {
        f.setBold(bold);
        widget->setFont(f);
    }
}
