#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QStringList>

class DBComboBox;
class DBEdit;
class DataSource;
class QPushButton;

// The base of the info fields manager's row dialogs (a field, a value): a modal dialog over the current row of
// the window's data source, which the caller has put into edit state; OK (BSave) lets the caller post the
// row, Cancel (BClose) cancel its edits. At every show the key combos are filled from their key sets (one that
// shows no key takes its first) and the name edit takes the focus with its text selected. The HTML texts
// open the HTML editor, the files button the site files window, both on the row's files table with the row's
// id and the check-out's user id. The adverts and brands dialogs are made on it too (a row without files passes
// no files button).
class InfoRowDialog : public QDialog
{
    Q_OBJECT
public:
    explicit InfoRowDialog(QWidget *parent = nullptr);

    QStringList LangMessages;

    // The check-out's user id, handed to the HTML editor and the files window.
    void setUserId(int userId) { m_userId = userId; }
    int userId() const { return m_userId; }
    // The ID of the row shown; 0 without one.
    int rowId() const;
    void BFilesControlClick();

protected:
    // Wires the form's parts and loads the language set; the combos with their key sets.
    void setUpRow(DataSource *source, const QString &filesTable, DBEdit *name, const QList<DBEdit *> &htmlEdits,
                  QPushButton *files, QPushButton *ok, QPushButton *cancel,
                  const QList<QPair<DBComboBox *, QString>> &combos);
    void showEvent(QShowEvent *event) override;

private:
    DataSource *m_source = nullptr;
    QString m_filesTable;
    DBEdit *m_name = nullptr;
    QList<QPair<DBComboBox *, QString>> m_combos;
    int m_userId = 0;
};
