#pragma once

#include "catalogue/filters/FilterPack.h"

#include <QObject>
#include <QPointer>

class DBDateTimeEdit;
class DBNumberEdit;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QRadioButton;
class QWidget;
class SyntaxEditor;

// The field list and the value panels that the local filter frame and the smart filter share: the list of
// entries (headings drawn as headers, never ticked), one panel at a time showing the selected entry's
// values, the values written back into the descriptor when another entry is chosen, and the entry ticked
// as soon as one of its values changes. The tools give the widgets of their forms; what a form lacks (the
// smart filter's panels in the frame) stays null.
class FilterEditors : public QObject
{
    Q_OBJECT
public:
    struct Widgets
    {
        QListWidget *fields = nullptr; // CLBFields
        QWidget *gbString = nullptr;
        QLineEdit *strVal = nullptr;      // DBEStrVal: one line (the frame)
        QPlainTextEdit *strMemo = nullptr; // MStrEnum: several lines (the smart filter)
        QCheckBox *strExact = nullptr;
        QWidget *gbInteger = nullptr;
        QRadioButton *intFix = nullptr;
        QRadioButton *intFromTo = nullptr;
        QRadioButton *intEnum = nullptr;
        DBNumberEdit *intFixEdit = nullptr;
        DBNumberEdit *intFrom = nullptr;
        DBNumberEdit *intTo = nullptr;
        QPlainTextEdit *intList = nullptr;
        QWidget *storeSelect = nullptr; // BStoreSelect
        QWidget *gbCurr = nullptr;
        DBNumberEdit *currFrom = nullptr;
        DBNumberEdit *currTo = nullptr;
        QWidget *gbDate = nullptr;
        DBDateTimeEdit *dateFrom = nullptr;
        DBDateTimeEdit *dateTo = nullptr;
        QComboBox *dateFromChoice = nullptr;
        QComboBox *dateToChoice = nullptr;
        QWidget *gbSet = nullptr;
        QListWidget *setList = nullptr; // CLBSet
        QWidget *gbSql = nullptr;
        SyntaxEditor *sql = nullptr;
        QWidget *gbIp = nullptr;
        QLineEdit *ipFrom = nullptr;
        QLineEdit *ipTo = nullptr;
    };

    FilterEditors(const Widgets &widgets, TFilterPacks *packs, QObject *parent = nullptr);

    const Widgets &widgets() const { return m_w; }

    // The entry whose values the editors show; -1 before the first.
    int LastIndex = -1;

    // Hides every value panel (AHideAllValues).
    void hideAllValues();
    // Rebuilds the field list from the descriptors (nothing ticked), shows the first entry.
    void rebuild();
    // Writes the shown entry back and shows the selected one (CLBFieldsClick).
    void showSelected();
    // Writes the editors of the shown entry into its descriptor.
    void writeBack();
    // Ticks the selected entry unless the field list has the focus (AChecked).
    void tickSelected();

    bool isTicked(int entry) const;
    void setTicked(int entry, bool on);
    void untickAll();
    QList<int> ticked() const;

    // The integer list as typed holds only whole numbers; otherwise false with the first other item.
    bool integerListGood(QString *bad) const;

signals:
    // Enter in a value editor that is not a memo.
    void enterPressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectEditors();
    void fill(const TFilterPack &pack);
    QWidget *panelOf(quint8 kind) const;
    // A value editor changed through the user: ticks, and switches the integer mode where it calls for it.
    void edited(QRadioButton *mode = nullptr);
    void dateChoiceChosen(QComboBox *choice, DBDateTimeEdit *edit, bool end);
    bool heading(int entry) const;

    Widgets m_w;
    TFilterPacks *m_packs;
    bool m_filling = false;
};
