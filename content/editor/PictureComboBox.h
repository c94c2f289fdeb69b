#pragma once

#include <QComboBox>

// The editable combo box of a picture address in the HTML editor: opening its list asks for the pictures
// to offer (listRequested, before it shows), and its button asks for a file to be picked (pickRequested).
class PictureComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit PictureComboBox(QWidget *parent = nullptr);

    void showPopup() override;
    // The list's items, the text kept.
    void setPictures(const QStringList &items);

signals:
    void listRequested();
    void pickRequested();
    // The user typed or chose a text.
    void textChosen(const QString &text);
};
