#pragma once

#include "shell/LanguageSet.h"

#include <QColor>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QLineEdit;
class QWidget;

// How a window that holds a table set for editing is closed by its title bar: a read-only window presses
// its cancel button at once; otherwise the close question (main window text "FormCloseHow" with the
// window's caption) decides between the save, cancel and timeout buttons, and its close box decides nothing.
void AskCloseHow(QWidget *window, QAbstractButton *timeoutButton, QAbstractButton *saveButton,
                 QAbstractButton *cancelButton, const QStringList &mainMessages, const LanguageContext &context);
// The read-only look: the strip PRed gets the button face, BReadOnly, BAccept and BSent are disabled (each
// only where the window has it).
void SetReadOnlyLook(QWidget *window);
// A widget's font bold or not (a chooser's label marking a choice).
void SetFontBold(QWidget *widget, bool bold);
// The edit look: PRed turns red (not in the user frame, FUserFrame), the three buttons are enabled.
void SetEditLook(QWidget *window);
// The black or white that stays readable on a colour: black when 2 R + 5 G + B is at least 1024.
QColor ContrastColor(const QColor &color);
// The colour of an HTML colour text ("#RRGGBB", "RRGGBB" or a colour name; empty is white, anything else
// black) and the font colour that stays readable on it.
void ContrastFontColor(const QString &colorText, QColor &fontColor, QColor &color);
// Paints a colour edit with the colour it holds and a readable text colour.
void PaintColorEdit(QLineEdit *edit);
// Sets a colour edit's value to the text in upper case (a data edit writes it to its field) and paints it.
void SetColorEditText(QLineEdit *edit, const QString &colorText);
