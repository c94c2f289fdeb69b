/*
 * Runs a dialog around one edit and two buttons that a derived form supplies. setUpName() has to
 * run before the dialog is shown or its name is used, since the pointers are null until then.
 */
#include "shell/NameDialog.h"

#include "shell/LanguageSet.h"
#include "shell/MainServices.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

NameDialog::NameDialog(QWidget *parent) : QDialog(parent)
{
}

void NameDialog::setUpName(QLineEdit *edit, QPushButton *ok, QPushButton *cancel)
{
    m_edit = edit;
    m_ok = ok;
    m_cancel = cancel;
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    LoadLanguageSet(this, LangMessages, MainServices::language());
}

QString NameDialog::name() const
{
    return m_edit->text();
}

void NameDialog::setName(const QString &name)
{
    m_edit->setText(name);
}

void NameDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_edit->setFocus();
    // Selected text is replaced by the first key typed.
    m_edit->selectAll();
}

void NameDialog::keyPressEvent(QKeyEvent *event)
{
    // Goes through the button's click, so a disabled OK button also blocks Enter.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_ok->click();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        m_cancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
