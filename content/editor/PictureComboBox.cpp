/*
 * Gives an editable combo box a trailing pick button and reports typing and list choices through
 * one signal, textChosen, while setPictures swaps the list without reporting anything.
 */
#include "content/editor/PictureComboBox.h"

#include "shell/ProgramIcons.h"

#include <QAction>
#include <QLineEdit>

PictureComboBox::PictureComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    QAction *pick =
        lineEdit()->addAction(ProgramIcons::icon(QStringLiteral("Editor/FilePick")), QLineEdit::TrailingPosition);
    pick->setObjectName(QStringLiteral("PickFile"));
    connect(pick, &QAction::triggered, this, &PictureComboBox::pickRequested);
    connect(lineEdit(), &QLineEdit::textEdited, this, &PictureComboBox::textChosen);
    connect(this, &QComboBox::textActivated, this, &PictureComboBox::textChosen);
}

void PictureComboBox::showPopup()
{
    emit listRequested();
    QComboBox::showPopup();
}

void PictureComboBox::setPictures(const QStringList &items)
{
    // clear() empties the edit text as well, so it is saved here and put back last, after the
    // index is reset.
    const QString text = currentText();
    const QSignalBlocker quiet(this);
    clear();
    addItems(items);
    setCurrentIndex(-1);
    setEditText(text);
}
