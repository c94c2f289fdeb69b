#pragma once

#include <QDialog>
#include <QStringList>

// The base of a dialog that shows in the main window's window bar while it is open (the connection
// settings): the tab protocol of the tool windows, with the tab removed when the dialog hides.
class TFToolDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TFToolDialog(QWidget *parent = nullptr);

    // The window's messages, filled by its language set.
    QStringList LangMessages;

    void setIconName(const QString &name) { m_iconName = name; }
    QString iconName() const { return m_iconName; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_iconName;
};
