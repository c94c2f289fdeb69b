#pragma once

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QPushButton;

// The base of the small dialogs that ask for one name (a profile's, a topic's): the caller puts the
// starting text into the edit, shows the dialog and reads the edit after OK. Enter presses OK, Escape
// Cancel, and the edit has the focus when the dialog shows. The dialog checks nothing.
class NameDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NameDialog(QWidget *parent = nullptr);

    QStringList LangMessages;

    // The name edit (DBEName).
    QLineEdit *nameEdit() const { return m_edit; }
    QString name() const;
    void setName(const QString &name);

protected:
    // Wires the form's edit and its two buttons (BSave: OK, BClose: Cancel) and loads the language set.
    void setUpName(QLineEdit *edit, QPushButton *ok, QPushButton *cancel);
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *m_edit = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
