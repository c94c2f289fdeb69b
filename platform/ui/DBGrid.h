#pragma once

#include "platform/db/FbDataSet.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <functional>

#include "platform/ui/DataSource.h"
class DBGridColumn;
class DBGridDelegate;
class DBGridFooter;
class DBGridHeader;
class DBGridModel;
class DBGridView;
class IniFile;
class QTableView;

// What a cell is drawn with; a grid's cell-look handler may change font, colours and background.
struct DBGridCellParams
{
    const FbDataSet *dataSet = nullptr;
    int row = -1; // the dataset's row
    DBGridColumn *column = nullptr;
    QFont font;
    QColor fontColor;
    QColor background;
    bool selected = false; // in the grid's set of selected rows
    bool current = false;  // the dataset's current row

    // A field of the row being drawn (the dataset's current row may be another one).
    QVariant value(const QString &field) const
    {
        return dataSet ? dataSet->valueAt(row, dataSet->fieldIndex(field)) : QVariant();
    }
};

// A data grid over the dataset of a data source: columns bound to field names with titles, formats,
// check boxes, pick lists and lookup drop-downs; a footer row with counts, sums and averages; local sorting
// by title clicks (Ctrl adds a column); a filter row under the titles; its own set of selected rows
// (bookmarks, kept in dataset order); cell looks from a handler; its column layout kept in the layout store.
class DBGrid : public QFrame
{
    Q_OBJECT
public:
    enum EditAction { EditCopy = 1, EditCut = 2, EditPaste = 4, EditDelete = 8, EditSelectAll = 16, EditAll = 31 };

    explicit DBGrid(QWidget *parent = nullptr);
    ~DBGrid() override;

    QTableView *view() const;
    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return m_source; }
    FbDataSet *dataSet() const;

    DBGridColumn *addColumn(const QString &fieldName, const QString &title = QString());
    void clearColumns();
    int columnCount() const { return int(m_columns.size()); }
    DBGridColumn *column(int index) const { return m_columns.value(index); }
    const QList<DBGridColumn *> &columns() const { return m_columns; }
    // The columns in the order the user sees them.
    QList<DBGridColumn *> columnsInViewOrder() const;
    int columnWidth(const DBGridColumn *column) const;
    void setColumnWidth(DBGridColumn *column, int width);
    // The column of the cell the user is in; null without one.
    DBGridColumn *currentColumn() const;
    // A cell editor is open (and has the focus): keys then belong to it.
    bool cellEditing() const;

    void setReadOnly(bool on) { m_readOnly = on; }
    bool isReadOnly() const { return m_readOnly; }
    // The cell editor opens on every cell the user moves to (fast editing), not only on a double click or
    // a typed key.
    void setAlwaysShowEditor(bool on);
    bool alwaysShowEditor() const { return m_alwaysEditor; }
    void setMultiSelect(bool on);
    bool multiSelect() const { return m_multiSelect; }
    void setSortLocal(bool on) { m_sortLocal = on; }
    bool sortLocal() const { return m_sortLocal; }
    void setEnterMovesLikeTab(bool on) { m_enterLikeTab = on; }
    void setFooterVisible(bool on);
    bool footerVisible() const;
    void setFilterVisible(bool on);
    bool filterVisible() const;
    int editActions() const { return m_editActions; }
    void setEditActions(int actions) { m_editActions = actions; }

    // The selected rows, as bookmarks in the dataset's order.
    QList<FbDataSet::Bookmark> selectedRows() const;
    int selectedCount() const { return int(selectedRows().size()); }
    bool isSelected(FbDataSet::Bookmark b) const { return m_selected.contains(b); }
    void setSelected(FbDataSet::Bookmark b, bool on);
    void toggleSelected(FbDataSet::Bookmark b) { setSelected(b, !isSelected(b)); }
    // Every row the filter row lets through.
    void selectAllRows();
    void clearSelectedRows();

    // The fields the rows are sorted by, each with its direction (true ascending).
    QList<QPair<QString, bool>> sortFields() const { return m_sort; }
    void setSortFields(const QList<QPair<QString, bool>> &fields);

    // The rows the grid lays out, its title row included.
    int rowCountShown() const;
    // False for a row that the filter row hides.
    bool isRowShown(int row) const;

    // The footer of a column: the count, sum or average over the rows shown; 0 without a footer.
    double footerValue(int column) const;
    QString footerDisplay(int column) const;

    // The look: empty colours and fonts keep the grid's own.
    void setCellColor(const QColor &c);
    void setEvenRowColor(const QColor &c);
    void setOddRowColor(const QColor &c);
    void setFixedColor(const QColor &c);
    void setFooterColor(const QColor &c);
    QFont cellFont() const { return m_cellFont; }
    QColor cellFontColor() const { return m_cellFontColor; }
    void setCellFont(const QFont &font, const QColor &color);
    QFont titleFont() const;
    QColor titleFontColor() const { return m_titleFontColor; }
    void setTitleFont(const QFont &font, const QColor &color);
    QFont footerFont() const { return m_footerFont; }
    QColor footerFontColor() const { return m_footerFontColor; }
    void setFooterFont(const QFont &font, const QColor &color);
    QColor footerColor() const { return m_footerColor; }
    int rowHeight() const;
    void setRowHeight(int height);
    void setTitleHeight(int height);

    // Called for every cell drawn.
    std::function<void(DBGridCellParams &params)> onGetCellParams;
    // Called first with every key pressed in the grid; setting the key to 0 consumes it.
    std::function<void(int &key, Qt::KeyboardModifiers modifiers)> onKeyDown;
    // Asked before a cell opens for editing (the dataset's row given); false keeps the cell read-only.
    std::function<bool(int row, const DBGridColumn *column)> canEditCell;

    // The layout store's section of this grid: the object names from its window down to it.
    QString layoutSection() const;
    void saveLayout(IniFile &ini) const;
    void restoreLayout(const IniFile &ini);
    // The layout is read at the first show and written at every hide (when the store has a file).
    void setStoreLayout(bool on) { m_storeLayout = on; }

    // Used by the grid's parts.
    DBGridCellParams cellParams(int row, int column) const;
    bool writeCell(int row, int column, const QVariant &value);
    bool isCellEditable(int row, int column) const;
    void copyToClipboard() const;
    void viewKeyPressed(QKeyEvent *event, bool &handled);
    void viewMousePressed(QMouseEvent *event, bool &handled);
    void viewCurrentChanged(int row);
    void titleClicked(int column, Qt::KeyboardModifiers modifiers);
    QString sortMarker(int column) const;

signals:
    void doubleClicked();
    // The user left a column (or the grid).
    void columnExit();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void attach();
    void applySort();
    void applyFilter();
    void syncCurrent();
    void columnChanged(DBGridColumn *column);
    void footerDirty();
    double footerFigure(const DBGridColumn *column, int col) const;
    void runEditAction(int action);
    bool filterMatches(int row) const;

    DBGridView *m_view;
    DBGridHeader *m_header;
    DBGridModel *m_model;
    DBGridDelegate *m_delegate;
    DBGridFooter *m_footer;
    // The footer's figures by column, worked out when first painted after the rows or columns changed.
    mutable QHash<int, double> m_footerValues;
    QPointer<DataSource> m_source;
    QPointer<FbDataSet> m_attached;
    QList<QMetaObject::Connection> m_connections;
    QList<DBGridColumn *> m_columns;
    QSet<FbDataSet::Bookmark> m_selected;
    FbDataSet::Bookmark m_anchor = 0;
    QList<QPair<QString, bool>> m_sort;
    bool m_readOnly = false;
    bool m_alwaysEditor = false;
    bool m_multiSelect = false;
    bool m_sortLocal = false;
    bool m_enterLikeTab = false;
    int m_editActions = EditAll;
    bool m_storeLayout = true;
    QString m_layoutFile; // the store's file the layout was read from
    bool m_syncing = false;
    // Rows the filter row hid; a scroll to the current row waiting for the grid to show.
    bool m_rowsHidden = false;
    bool m_scrollOnShow = false;
    int m_lastColumn = -1;

    QColor m_cellColor;
    QColor m_evenColor;
    QColor m_oddColor;
    QColor m_footerColor;
    QFont m_cellFont;
    QColor m_cellFontColor;
    QColor m_titleFontColor;
    QFont m_footerFont;
    QColor m_footerFontColor;
};
