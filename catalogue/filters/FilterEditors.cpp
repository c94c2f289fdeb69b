/*
 * Moves filter values between the descriptors and the form's editors, one entry at a time. rebuild
 * makes one row per descriptor, so a row number is also the index into the packs. Choosing a row
 * makes showSelected write the shown entry back, then fill and show the panel of the new one;
 * LastIndex remembers which entry the editors hold. User changes run through edited, which ticks
 * the entry, while m_filling keeps changes made by the code itself from counting. The descriptors
 * lag behind the editors until writeBack runs, so call it before reading them.
 */
#include "catalogue/filters/FilterEditors.h"

#include "catalogue/filters/SmartFilterLines.h"
#include "platform/editor/SyntaxEditor.h"
#include "platform/ui/DBDateTimeEdit.h"
#include "platform/ui/DBNumberEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// An empty editor gives 0. Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The
// bounds are applied before the cast, as converting a double outside the qint32 range is
// undefined: 3000000000 becomes 2147483647.
qint32 wholeNumber(const DBNumberEdit *edit)
{
    const QVariant v = edit->value();
    if (v.isNull() || !v.isValid())
        return 0;
    const double d = v.toDouble();
    return qint32(qBound(double(std::numeric_limits<qint32>::min()), std::round(d),
                         double(std::numeric_limits<qint32>::max())));
}

// An empty editor gives a default Money, not a null value.
Money amount(const DBNumberEdit *edit)
{
    const QVariant v = edit->value();
    return v.isNull() || !v.isValid() ? Money() : Money::fromDouble(v.toDouble());
}

// Skips null entries, so widgets a form lacks can be listed freely. Calls name T explicitly,
// because it cannot be deduced from a lambda passed as the std::function.
template <typename T> void each(std::initializer_list<T *> list, const std::function<void(T *)> &f)
{
    for (T *w : list)
        if (w)
            f(w);
}

} // namespace

// The packs are kept by pointer, not copied: they must outlive this object, and rebuild has to run
// after entries are added, removed or reordered. The field list itself must be given, since it is
// used without a null check.
FilterEditors::FilterEditors(const Widgets &widgets, TFilterPacks *packs, QObject *parent)
    : QObject(parent), m_w(widgets), m_packs(packs)
{
    each<DBNumberEdit>({m_w.intFixEdit, m_w.intFrom, m_w.intTo}, [](DBNumberEdit *e) {
        e->setDisplayFormat(QStringLiteral(",0"));
        e->setDecimals(0);
    });
    each<DBNumberEdit>({m_w.currFrom, m_w.currTo}, [](DBNumberEdit *e) {
        e->setDisplayFormat(QStringLiteral(",0.00"));
        e->setDecimals(4);
    });
    // A format without seconds gets them after the minutes: "dd.MM.yyyy hh:mm" becomes "dd.MM.yyyy
    // hh:mm:ss". The match is case sensitive, so the month's MM is left alone.
    each<DBDateTimeEdit>({m_w.dateFrom, m_w.dateTo}, [](DBDateTimeEdit *e) {
        e->setKind(DBDateTimeEdit::DateTime);
        // Seconds count: the end of a day is 23:59:59.
        e->setDisplayFormat(e->displayFormat().contains(QLatin1String("ss"))
                                ? e->displayFormat()
                                : e->displayFormat().replace(QStringLiteral("mm"), QStringLiteral("mm:ss")));
    });
    connectEditors();
}

// textEdited reports typing alone, whereas textChanged, itemChanged and dateTimeChanged also fire
// when the code sets a value. Those rely on the m_filling check; without it, showing an entry
// would tick it.
void FilterEditors::connectEditors()
{
    connect(m_w.fields, &QListWidget::currentRowChanged, this, [this](int) { showSelected(); });
    if (m_w.strVal)
        connect(m_w.strVal, &QLineEdit::textEdited, this, [this] { edited(); });
    if (m_w.strMemo)
        connect(m_w.strMemo, &QPlainTextEdit::textChanged, this, [this] { edited(); });
    if (m_w.strExact)
        connect(m_w.strExact, &QCheckBox::clicked, this, [this] { edited(); });
    if (m_w.intFixEdit)
        connect(m_w.intFixEdit, &QLineEdit::textEdited, this, [this] { edited(m_w.intFix); });
    // Typing in either bound switches the entry to range mode, so the typed value is the one that
    // counts.
    each<DBNumberEdit>({m_w.intFrom, m_w.intTo}, [this](DBNumberEdit *e) {
        connect(e, &QLineEdit::textEdited, this, [this] { edited(m_w.intFromTo); });
    });
    // The list mode is chosen only when the user is typing here. Text set from elsewhere while the
    // list has no focus still ticks the entry but leaves the mode as it is.
    if (m_w.intList)
        connect(m_w.intList, &QPlainTextEdit::textChanged, this,
                [this] { edited(m_w.intList->hasFocus() ? m_w.intEnum : nullptr); });
    each<QRadioButton>({m_w.intFix, m_w.intFromTo, m_w.intEnum},
                       [this](QRadioButton *r) { connect(r, &QRadioButton::clicked, this, [this] { edited(); }); });
    each<DBNumberEdit>({m_w.currFrom, m_w.currTo},
                       [this](DBNumberEdit *e) { connect(e, &QLineEdit::textEdited, this, [this] { edited(); }); });
    const auto dateTyped = [this](DBDateTimeEdit *edit, QComboBox *choice) {
        connect(edit, &QDateTimeEdit::dateTimeChanged, this, [this, edit, choice] {
            if (m_filling)
                return;
            // A date typed in gives up the chosen period.
            if (choice && edit->hasFocus() && choice->currentIndex() != 0) {
                m_filling = true;
                choice->setCurrentIndex(0);
                m_filling = false;
            }
            edited();
        });
    };
    if (m_w.dateFrom)
        dateTyped(m_w.dateFrom, m_w.dateFromChoice);
    if (m_w.dateTo)
        dateTyped(m_w.dateTo, m_w.dateToChoice);
    // activated fires for the user's choice alone, and also when the same period is picked again,
    // which works the date out anew.
    if (m_w.dateFromChoice)
        connect(m_w.dateFromChoice, &QComboBox::activated, this,
                [this] { dateChoiceChosen(m_w.dateFromChoice, m_w.dateFrom, false); });
    if (m_w.dateToChoice)
        connect(m_w.dateToChoice, &QComboBox::activated, this,
                [this] { dateChoiceChosen(m_w.dateToChoice, m_w.dateTo, true); });
    // itemChanged covers the check boxes; itemClicked adds clicks that change no box, so touching
    // the set is enough to tick the entry.
    if (m_w.setList) {
        connect(m_w.setList, &QListWidget::itemChanged, this, [this] { edited(); });
        connect(m_w.setList, &QListWidget::itemClicked, this, [this] { edited(); });
    }
    if (m_w.sql)
        connect(m_w.sql, &SyntaxEditor::textChanged, this, [this] { edited(); });
    each<QLineEdit>({m_w.ipFrom, m_w.ipTo}, [this](QLineEdit *e) {
        connect(e, &QLineEdit::textEdited, this, [this] { edited(); });
        e->installEventFilter(this);
    });
    // These are watched for Enter. The text memo and the SQL editor are left out, so Enter starts
    // a new line there.
    for (QWidget *w : std::initializer_list<QWidget *>{m_w.strVal, m_w.strExact, m_w.intFixEdit, m_w.intFrom, m_w.intTo,
                                                       m_w.currFrom, m_w.currTo, m_w.dateFrom, m_w.dateTo, m_w.setList})
        if (w)
            w->installEventFilter(this);
    if (m_w.intList)
        m_w.intList->installEventFilter(this);
}

bool FilterEditors::eventFilter(QObject *watched, QEvent *event)
{
    // A click into an IP editor already counts as an edit and ticks the entry. Returning false
    // lets the click go on to the editor.
    if (event->type() == QEvent::MouseButtonPress && (watched == m_w.ipFrom || watched == m_w.ipTo)) {
        edited();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // This branch returns before the Enter check below, so Enter adds a line to the number list
    // instead of emitting enterPressed.
    if (watched == m_w.intList) {
        // Only whole numbers, one per line: other characters are refused as they are typed.
        const QString text = key->text();
        // Control and Alt combinations pass, so shortcuts such as paste keep working. Pasted text
        // is therefore not filtered here; integerListGood judges the whole list.
        if (!text.isEmpty() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // "7" and "-" pass; a letter, a comma, a space or a digit outside ASCII is swallowed.
            // Backspace and Enter carry unprintable characters and pass too.
            const QChar c = text.at(0);
            if (c.isPrint() && !(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('-'))
                return true;
        }
        return false;
    }
    // The key is consumed, so neither the editor nor a default button of the dialog acts on it as
    // well.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
        emit enterPressed();
        return true;
    }
    return false;
}

// Null for a heading, for an unknown kind and for a panel the form lacks; showSelected then leaves
// all the panels hidden.
QWidget *FilterEditors::panelOf(quint8 kind) const
{
    switch (kind) {
    case FilterText:
        return m_w.gbString;
    case FilterInteger:
        return m_w.gbInteger;
    case FilterMoney:
        return m_w.gbCurr;
    case FilterDate:
        return m_w.gbDate;
    case FilterSql:
        return m_w.gbSql;
    case FilterIp:
        return m_w.gbIp;
    case FilterSet:
        return m_w.gbSet;
    default:
        return nullptr;
    }
}

void FilterEditors::hideAllValues()
{
    for (QWidget *w : {m_w.gbString, m_w.gbInteger, m_w.gbCurr, m_w.gbDate, m_w.gbSet, m_w.gbSql, m_w.gbIp})
        if (w)
            w->hide();
}

bool FilterEditors::heading(int entry) const
{
    return entry >= 0 && entry < m_packs->size() && m_packs->at(entry).Kind == FilterHeading;
}

void FilterEditors::rebuild()
{
    hideAllValues();
    // Clearing and filling would otherwise emit currentRowChanged and run showSelected on a
    // half-built list. The blocker also silences setCurrentRow below, hence the direct call at the
    // end.
    const QSignalBlocker block(m_w.fields);
    m_w.fields->clear();
    for (const TFilterPack &p : std::as_const(*m_packs)) {
        auto *item = new QListWidgetItem(p.Caption, m_w.fields);
        if (p.Kind == FilterHeading) {
            QFont f = item->font();
            f.setBold(true);
            item->setFont(f);
            item->setBackground(m_w.fields->palette().button());
            item->setForeground(m_w.fields->palette().buttonText());
            // Without the checkable flag and a check state, a heading gets no check box.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        } else {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }
    // Must be reset before showSelected, which would otherwise write the old editor contents into
    // whichever descriptor now has that index.
    LastIndex = -1;
    m_w.fields->setCurrentRow(m_packs->isEmpty() ? -1 : 0);
    showSelected();
}

// Going from row 2 to row 5 writes the editors into entry 2, fills them from entry 5 and sets
// LastIndex to 5. Called again on the same row, it stores the values and shows them back as
// stored.
void FilterEditors::showSelected()
{
    if (LastIndex >= 0)
        writeBack();
    hideAllValues();
    const int entry = m_w.fields->currentRow();
    if (entry < 0 || entry >= m_packs->size()) {
        LastIndex = -1;
        return;
    }
    const TFilterPack &p = m_packs->at(entry);
    if (QWidget *panel = panelOf(p.Kind)) {
        fill(p);
        panel->show();
    }
    LastIndex = entry;
}

void FilterEditors::fill(const TFilterPack &p)
{
    // From here to the end the editors' signals are ignored by edited and by the date handlers, so
    // filling neither ticks the entry nor resets a chosen period.
    m_filling = true;
    switch (p.Kind) {
    case FilterText:
        if (m_w.strVal)
            m_w.strVal->setText(p.StrCond.StrVal);
        if (m_w.strMemo)
            m_w.strMemo->setPlainText(p.StrCond.StrVal);
        m_w.strExact->setChecked(p.StrCond.Exact);
        break;
    case FilterInteger:
        m_w.intFixEdit->setValue(p.IntCond.FixVal);
        m_w.intFrom->setValue(p.IntCond.FromVal);
        m_w.intTo->setValue(p.IntCond.ToVal);
        m_w.intList->setPlainText(p.IntCond.EnumVal.split(QLatin1Char(','), Qt::SkipEmptyParts).join(QLatin1Char('\n')));
        (p.IntCond.Kind == 1 ? m_w.intFromTo : p.IntCond.Kind == 0 ? m_w.intFix : m_w.intEnum)->setChecked(true);
        if (m_w.storeSelect)
            m_w.storeSelect->setVisible(p.IntCond.GoodsPicker);
        break;
    case FilterMoney:
        m_w.currFrom->setValue(p.CurrFrom.toDouble());
        m_w.currTo->setValue(p.CurrTo.toDouble());
        break;
    case FilterDate:
        m_w.dateFrom->setDateTime(p.DateFrom);
        m_w.dateTo->setDateTime(p.DateTo);
        // A stored period outside the box's entries shows as entry 0: with 5 entries, a FromTempl
        // of 9 gives 0. The next writeBack then stores that 0.
        if (m_w.dateFromChoice)
            m_w.dateFromChoice->setCurrentIndex(p.FromTempl >= 0 && p.FromTempl < m_w.dateFromChoice->count() ? p.FromTempl : 0);
        if (m_w.dateToChoice)
            m_w.dateToChoice->setCurrentIndex(p.ToTempl >= 0 && p.ToTempl < m_w.dateToChoice->count() ? p.ToTempl : 0);
        break;
    case FilterSet:
        m_w.setList->clear();
        // Rows follow the order of SetItems; writeBack relies on this to match row and item by
        // index.
        for (const QString &line : p.SetItems) {
            auto *item = new QListWidgetItem(FilterPacks::itemCaption(line), m_w.setList);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(p.SetCond.contains(FilterPacks::itemKey(line)) ? Qt::Checked : Qt::Unchecked);
        }
        break;
    case FilterSql:
        if (m_w.sql)
            m_w.sql->setText(p.SqlTxt);
        break;
    case FilterIp:
        if (m_w.ipFrom)
            m_w.ipFrom->setText(p.IpCond.IpFrom);
        if (m_w.ipTo)
            m_w.ipTo->setText(p.IpCond.IpTo);
        break;
    default:
        break;
    }
    m_filling = false;
}

// Works on LastIndex and not on the current row, because the list has already moved on when
// showSelected calls this. A heading falls to the default case and nothing is written.
void FilterEditors::writeBack()
{
    if (LastIndex < 0 || LastIndex >= m_packs->size())
        return;
    TFilterPack &p = (*m_packs)[LastIndex];
    switch (p.Kind) {
    case FilterText:
        // The single-line editor wins when the form has it; otherwise the memo must exist.
        p.StrCond.StrVal = m_w.strVal ? m_w.strVal->text() : m_w.strMemo->toPlainText();
        p.StrCond.Exact = m_w.strExact->isChecked();
        break;
    case FilterInteger: {
        // The reverse of the choice in fill: 0 fixed, 1 range, 2 list. All three values are stored
        // whatever the mode, so switching modes loses none of them.
        p.IntCond.Kind = m_w.intFix->isChecked() ? 0 : m_w.intFromTo->isChecked() ? 1 : 2;
        p.IntCond.FixVal = wholeNumber(m_w.intFixEdit);
        p.IntCond.FromVal = wholeNumber(m_w.intFrom);
        p.IntCond.ToVal = wholeNumber(m_w.intTo);
        QStringList items;
        // The result is not looked at here; integerListGood is the method that reports an item
        // that is no whole number.
        FilterPacks::integerItems(m_w.intList->toPlainText(), &items);
        p.IntCond.EnumVal = items.join(QLatin1Char(','));
        break;
    }
    case FilterMoney:
        p.CurrFrom = amount(m_w.currFrom);
        p.CurrTo = amount(m_w.currTo);
        break;
    case FilterDate: {
        // An emptied editor stands for today, as a new descriptor does.
        const QDate today = QDate::currentDate();
        p.DateFrom = m_w.dateFrom->isEmpty() ? FilterPacks::startOfDay(today) : m_w.dateFrom->dateTime();
        p.DateTo = m_w.dateTo->isEmpty() ? FilterPacks::endOfDay(today) : m_w.dateTo->dateTime();
        // A combo box without a current entry reports -1, which is stored as 0.
        if (m_w.dateFromChoice)
            p.FromTempl = qMax(0, m_w.dateFromChoice->currentIndex());
        if (m_w.dateToChoice)
            p.ToTempl = qMax(0, m_w.dateToChoice->currentIndex());
        break;
    }
    case FilterSet:
        p.SetCond.clear();
        // Stores the keys of the ticked items, not their captions. The second bound keeps the
        // index inside SetItems if the list has more rows.
        for (int i = 0; i < m_w.setList->count() && i < p.SetItems.size(); ++i) {
            if (m_w.setList->item(i)->checkState() == Qt::Checked)
                p.SetCond << FilterPacks::itemKey(p.SetItems.at(i));
        }
        break;
    case FilterSql:
        if (m_w.sql)
            p.SqlTxt = m_w.sql->text();
        break;
    case FilterIp:
        if (m_w.ipFrom)
            p.IpCond.IpFrom = m_w.ipFrom->text();
        if (m_w.ipTo)
            p.IpCond.IpTo = m_w.ipTo->text();
        break;
    default:
        break;
    }
}

// setChecked does not emit clicked, so switching the mode does not come back here through the
// radio buttons.
void FilterEditors::edited(QRadioButton *mode)
{
    if (m_filling)
        return;
    if (mode)
        mode->setChecked(true);
    tickSelected();
}

// Turns the chosen period into a date, with end selecting the template for the upper bound.
// m_filling silences the editor's own change signal, so edited runs once, after the date is in
// place.
void FilterEditors::dateChoiceChosen(QComboBox *choice, DBDateTimeEdit *edit, bool end)
{
    if (m_filling || !edit)
        return;
    const int key = choice->currentIndex();
    const QDateTime typed = edit->dateTime();
    m_filling = true;
    edit->setDateTime(end ? SmartFilter::DateToTemplate(key, typed) : SmartFilter::DateFromTemplate(key, typed));
    m_filling = false;
    edited();
}

// While the field list has the focus, its check boxes are left to the user. Headings are passed
// over.
void FilterEditors::tickSelected()
{
    if (m_w.fields->hasFocus())
        return;
    const int entry = m_w.fields->currentRow();
    if (entry >= 0 && !heading(entry))
        setTicked(entry, true);
}

// An index outside the list yields a null item and counts as not ticked.
bool FilterEditors::isTicked(int entry) const
{
    const QListWidgetItem *item = m_w.fields->item(entry);
    return item && !heading(entry) && item->checkState() == Qt::Checked;
}

void FilterEditors::setTicked(int entry, bool on)
{
    if (QListWidgetItem *item = m_w.fields->item(entry); item && !heading(entry))
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Clears the check boxes alone; the values in the descriptors stay and show again when an entry is
// selected.
void FilterEditors::untickAll()
{
    for (int i = 0; i < m_w.fields->count(); ++i)
        setTicked(i, false);
}

// Ascending row numbers, which can be used directly as indexes into the packs.
QList<int> FilterEditors::ticked() const
{
    QList<int> list;
    for (int i = 0; i < m_w.fields->count(); ++i)
        if (isTicked(i))
            list << i;
    return list;
}

// Looks at the text in the editor, not at the stored EnumVal, and so judges the shown entry alone.
// If that entry is not an integer one, or none is shown, the answer is true and bad stays
// untouched.
bool FilterEditors::integerListGood(QString *bad) const
{
    if (LastIndex < 0 || LastIndex >= m_packs->size() || m_packs->at(LastIndex).Kind != FilterInteger || !m_w.intList)
        return true;
    QStringList items;
    return FilterPacks::integerItems(m_w.intList->toPlainText(), &items, bad);
}
