#pragma once

#include <QStringList>
#include <QTableWidget>

// A list of name=value rows the user edits in two columns: typing into the empty last row adds a row, the
// Delete key (outside an edit) removes the current row. The rows are read and set as "name=value" lines.
class ValueListEditor : public QTableWidget
{
    Q_OBJECT
public:
    explicit ValueListEditor(QWidget *parent = nullptr);

    // The rows with a name or a value, as "name=value" lines.
    QStringList strings() const;
    void setStrings(const QStringList &lines);
    // The rows the list holds (the empty last row not counted).
    int rows() const { return rowCount() - 1; }
    // The name and the value of a row (0 the first).
    QString name(int row) const { return text(row, 0); }
    QString value(int row) const { return text(row, 1); }
    // Whether a row has that name, compared without regard to case.
    bool hasName(const QString &name) const;
    void appendRow(const QString &name, const QString &value);
    void clearRows();

signals:
    // The user changed, added or removed a row.
    void edited();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void cellEdited(int row, int column);
    void addEmptyRow();
    QString text(int row, int column) const;

    bool m_loading = false;
};
