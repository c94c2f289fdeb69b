#pragma once

#include <QDialog>
#include <QStringList>

class QPushButton;

// The base of the HTML editor's small modal dialogs: the confirm button BSave (closes with OK unless the
// dialog's BSaveClick keeps it open) and the cancel button BClose; they open in the middle of the screen,
// or where the user left them when they keep their layout; with key preview, Enter runs BSave and Escape
// BClose before the focused field sees the key.
class EditorDialog : public QDialog
{
    Q_OBJECT
public:
    explicit EditorDialog(QWidget *parent = nullptr);

    // The dialog's messages, filled by its language set.
    QStringList LangMessages;

    QPushButton *saveButton() const { return m_save; }
    QPushButton *closeButton() const { return m_close; }
    // Enter and Escape stay with this field (a memo's line breaks) instead of pressing the buttons.
    void keepKeysIn(QWidget *field) { m_keysKept << field; }

protected:
    // After setupUi: finds the two buttons, wires them and loads the language set.
    void setUpDialog(bool previewKeys, bool keepLayout);
    // BSave's work; the base closes with OK.
    virtual void BSaveClick();

    // A value of the dialog's own in the window layouts (FormDesign.ini, section of its name).
    QString layoutValue(const QString &key) const;
    void setLayoutValue(const QString &key, const QString &value);

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool keepsKeys(const QWidget *widget) const;
    void restorePlace();
    void savePlace();

    QPushButton *m_save = nullptr;
    QPushButton *m_close = nullptr;
    QList<QWidget *> m_keysKept;
    bool m_previewKeys = false;
    bool m_keepLayout = false;
};

// A language text as the lines of a list (the items of the free-text combo boxes).
QStringList LanguageLines(const QStringList &messages, const QString &key);
