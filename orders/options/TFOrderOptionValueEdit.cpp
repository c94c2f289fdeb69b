/*
 * Binds the controls to the current row of the value list and keeps the colour edit painted in the
 * colour its text names. The constructor prepares what does not depend on data, such as buttons,
 * number keys and lookup fields; setUp then attaches the value list, the currencies and the user
 * id source, and must come before the first showing. Each showing fills the key combos and
 * repaints the colour. The row is neither posted nor cancelled here.
 */
#include "orders/options/TFOrderOptionValueEdit.h"

#include "content/colour/ColorEditButtons.h"
#include "content/files/TFFilesControl.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/DBNumberEdit.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/HtmlColor.h"
#include "shell/RowFields.h"
#include "shell/WindowLooks.h"
#include "ui_TFOrderOptionValueEdit.h"

#include <QShowEvent>

TFOrderOptionValueEdit *FOrderOptionValueEdit = nullptr;

namespace {

// The description and the message offer the value's files.
const QString kFilesTable = QStringLiteral("files_order_option_value");

// The operation and the pass are small numbers; the language set names them.
QStringList numberKeys()
{
    // Gives eleven keys, "0" to "10", both ends included. A caption belongs to a key by position
    // only if the captions are listed in this same order.
    QStringList keys;
    for (int n = 0; n <= 10; ++n)
        keys << QString::number(n);
    return keys;
}

} // namespace

TFOrderOptionValueEdit::TFOrderOptionValueEdit(QWidget *parent)
    : EditorDialog(parent), ui(std::make_unique<Ui::TFOrderOptionValueEdit>())
{
    ui->setupUi(this);
    // Description and message share this one record. It holds functions instead of ids, since the
    // value list is attached later and its current row changes.
    m_row = {kFilesTable, [this]() { return valueId(); }, [this]() { return userId(); }};
    AddHtmlEditButtons(ui->DBEDescr, this, m_row);
    AddHtmlEditButtons(ui->DBEMessage, this, m_row);
    AddColorPickerButton(ui->DBEColorSet, nullptr);
    // Covers typing, the colour picker and a change of row alike, as far as they alter the text.
    connect(ui->DBEColorSet, &QLineEdit::textChanged, this, &TFOrderOptionValueEdit::DBEColorSetChange);
    ui->DBEModifySum->setDisplayFormat(QStringLiteral(",0.0000"));
    ui->DBLCBSumCurr->setKeyField(QStringLiteral("ID"));
    ui->DBLCBSumCurr->setListField(QStringLiteral("NAME"));
    ui->DBLCBSumCurr->setEmptyEntry(true);
    connect(ui->BBFilesControl, &QPushButton::clicked, this, &TFOrderOptionValueEdit::BBFilesControlClick);
    setUpDialog(true, false);
    // The captions come from the language set; the keys are the numbers they stand for.
    ui->DBCBOperNum->setKeyItems(numberKeys());
    ui->DBCBSourceNum->setKeyItems(numberKeys());
}

TFOrderOptionValueEdit::~TFOrderOptionValueEdit()
{
    // Another instance may own the global pointer, so it is cleared only when it points to this
    // one.
    if (FOrderOptionValueEdit == this)
        FOrderOptionValueEdit = nullptr;
}

void TFOrderOptionValueEdit::setUp(DataSource *values, DataSource *currencies, std::function<int()> userId)
{
    m_values = values;
    m_userId = std::move(userId);
    BindRowEdits(values, {{ui->DBEID, "ID"},
                          {ui->DBESkey, "SKEY"},
                          {ui->DBEName, "NAME"},
                          {ui->DBEColorSet, "COLOR_SET"},
                          {ui->DBEDescr, "DESCR"},
                          {ui->DBEEmails, "EMAILS"},
                          {ui->DBEMessage, "MESSAGE"}});
    const std::pair<DBComboBox *, const char *> combos[] = {{ui->DBCBKindKey, "KIND_KEY"},
                                                            {ui->DBCBOperNum, "OPER_NUM"},
                                                            {ui->DBCBSourceNum, "SOURCE_NUM"},
                                                            {ui->DBCBEmailKey, "EMAIL_KEY"}};
    // These four combos store a key in the row, not the caption the user sees, so they are bound
    // apart from the plain edits above.
    for (const auto &[combo, field] : combos) {
        combo->setDataSource(values);
        combo->setDataField(QLatin1String(field));
    }
    ui->DBEModifySum->setDataSource(values);
    ui->DBEModifySum->setDataField(QStringLiteral("MODIFY_SUM"));
    // Two sources meet here: the currencies supply the names to choose from, and the chosen
    // currency's ID goes into SUM_CURR_ID of the value row.
    ui->DBLCBSumCurr->setListSource(currencies);
    ui->DBLCBSumCurr->setDataSource(values);
    ui->DBLCBSumCurr->setDataField(QStringLiteral("SUM_CURR_ID"));
}

int TFOrderOptionValueEdit::valueId() const
{
    return CurrentRowId(m_values);
}

int TFOrderOptionValueEdit::userId() const
{
    // Before setUp there is no function to call, and 0 stands for no user.
    return m_userId ? m_userId() : 0;
}

void TFOrderOptionValueEdit::showEvent(QShowEvent *event)
{
    EditorDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored. Going on would move the focus away from the field being edited.
    if (event->spontaneous())
        return;
    FillKeyComboFirst(ui->DBCBKindKey, QStringLiteral("ORDER_OPTION_VALUE_KIND_KEY"));
    FillKeyComboFirst(ui->DBCBEmailKey, QStringLiteral("ORDER_OPTION_VALUE_EMAIL_KEY"));
    // textChanged is not emitted when the text stays the same, so the colour is set once here for
    // each showing.
    DBEColorSetChange();
    FocusRowName(ui->DBEName);
}

void TFOrderOptionValueEdit::DBEColorSetChange()
{
    // A text that is no colour shows the edit as it always looks.
    if (IsHTMLColor(ui->DBEColorSet->text()))
        PaintColorEdit(ui->DBEColorSet);
    else
        ui->DBEColorSet->setPalette(QPalette());
}

void TFOrderOptionValueEdit::DBEDescrEditButtons0Click()
{
    EditHtmlField(ui->DBEDescr, this, m_row, true);
}

void TFOrderOptionValueEdit::DBEDescrEditButtons1Click()
{
    EditHtmlField(ui->DBEDescr, this, m_row, false);
}

void TFOrderOptionValueEdit::DBEMessageEditButtons0Click()
{
    EditHtmlField(ui->DBEMessage, this, m_row, true);
}

void TFOrderOptionValueEdit::DBEMessageEditButtons1Click()
{
    EditHtmlField(ui->DBEMessage, this, m_row, false);
}

void TFOrderOptionValueEdit::BBFilesControlClick()
{
    // Both ids are read at the click, so the window opens for the value that is current now.
    ShowFilesControl(kFilesTable, valueId(), userId());
}
