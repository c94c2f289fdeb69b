/*
 * Binds the edits of one buyer profile field to the row its caller's data source stands on, and
 * leaves posting or cancelling to that caller. setUp has to come before the first show, because it
 * stores the source and builds the parent list that the show and hide handlers work on. Each show
 * the program makes refills the key combos and reads the parent list again for the current row;
 * the hide closes that list.
 */
#include "orders/clientrules/TFClientRulesFieldEdit.h"

#include "content/files/TFFilesControl.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/EditMask.h"
#include "shell/FormDataSets.h"
#include "shell/RowFields.h"
#include "ui_TFClientRulesFieldEdit.h"

#include <QHideEvent>
#include <QShowEvent>

TFClientRulesFieldEdit *FClientRulesFieldEdit = nullptr;

namespace {

const QString kFilesTable = QStringLiteral("files_client_field");

} // namespace

TFClientRulesFieldEdit::TFClientRulesFieldEdit(QWidget *parent)
    : EditorDialog(parent), ui(std::make_unique<Ui::TFClientRulesFieldEdit>())
{
    ui->setupUi(this);
    // The ids are passed as callables, so they are read when an HTML button is used; here m_fields
    // is still null.
    m_row = {kFilesTable, [this]() { return fieldId(); }, [this]() { return userId(); }};
    AddHtmlEditButtons(ui->DBEDescr, this, m_row);
    ui->DBLCBParent->setKeyField(QStringLiteral("ID"));
    ui->DBLCBParent->setListField(QStringLiteral("TAB_NAME"));
    ui->DBLCBParent->setEmptyEntry(true);
    ui->DBCBReadOnly->setValueChecked(1);
    ui->DBCBReadOnly->setValueUnchecked(0);
    connect(ui->DBEMaskEdit, &QLineEdit::textChanged, this, &TFClientRulesFieldEdit::DBEMaskEditChange);
    connect(ui->BBFilesControl, &QPushButton::clicked, this, &TFClientRulesFieldEdit::BBFilesControlClick);
    setUpDialog(true, false);
}

TFClientRulesFieldEdit::~TFClientRulesFieldEdit()
{
    if (FClientRulesFieldEdit == this)
        FClientRulesFieldEdit = nullptr;
}

// The parent list takes the edited data set as its master, so :ID is the current field and is left
// out of the list. LPAD adds two spaces per level: a field with TLEVEL 2 is shown after four.
void TFClientRulesFieldEdit::setUp(DataSource *fields, std::function<int()> userId)
{
    m_fields = fields;
    m_userId = std::move(userId);
    BindRowEdits(fields, {{ui->DBEID, "ID"},
                          {ui->DBESkey, "SKEY"},
                          {ui->DBEName, "NAME"},
                          {ui->DBEDescr, "DESCR"},
                          {ui->DBEMaskEdit, "MASK_EDIT"}});
    ui->DBCBKindKey->setDataSource(fields);
    ui->DBCBKindKey->setDataField(QStringLiteral("KIND_KEY"));
    ui->DBCBSpecKey->setDataSource(fields);
    ui->DBCBSpecKey->setDataField(QStringLiteral("SPEC_KEY"));
    ui->DBCBReadOnly->setDataSource(fields);
    ui->DBCBReadOnly->setDataField(QStringLiteral("READ_ONLY"));
    // Never the field itself: a field cannot narrow its own list.
    FDSFieldParent = NewDataSet(this, "FDSFieldParent",
                                {.select = "SELECT ID, NAME, LPAD('', 2 * TLEVEL, ' ') || NAME AS TAB_NAME "
                                           "FROM CLIENT_FIELD WHERE ID <> :ID ORDER BY ABSINDEX",
                                 .master = fields->dataSet()});
    m_parents = NewDataSource(this, "DSFieldParent", FDSFieldParent);
    ui->DBLCBParent->setListSource(m_parents);
    ui->DBLCBParent->setDataSource(fields);
    ui->DBLCBParent->setDataField(QStringLiteral("PARENT_ID"));
}

int TFClientRulesFieldEdit::fieldId() const
{
    return CurrentRowId(m_fields);
}

int TFClientRulesFieldEdit::userId() const
{
    return m_userId ? m_userId() : 0;
}

void TFClientRulesFieldEdit::showEvent(QShowEvent *event)
{
    EditorDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance on restoring; going on would
    // wipe the text being tried against the mask and move the focus.
    if (event->spontaneous())
        return;
    FillKeyComboFirst(ui->DBCBKindKey, QStringLiteral("CLIENT_FIELD_KIND_KEY"));
    FillKeyComboFirst(ui->DBCBSpecKey, QStringLiteral("CLIENT_FIELD_SPEC_KEY"));
    if (FDSFieldParent) {
        // Closing first makes the select run again for the row now current; the key is set after
        // the list it is looked up in.
        FDSFieldParent->close();
        FDSFieldParent->open();
        ui->DBLCBParent->setKeyValue(m_fields->dataSet()->value(QStringLiteral("PARENT_ID")));
    }
    ui->DBETryMask->clear();
    // textChanged stays silent when two rows have the same mask text, so the mask is applied here
    // by hand.
    DBEMaskEditChange();
    FocusRowName(ui->DBEName);
}

void TFClientRulesFieldEdit::hideEvent(QHideEvent *event)
{
    EditorDialog::hideEvent(event);
    if (FDSFieldParent && !event->spontaneous())
        FDSFieldParent->close();
}

void TFClientRulesFieldEdit::DBEMaskEditChange()
{
    ApplyEditMask(ui->DBETryMask, ui->DBEMaskEdit->text());
}

void TFClientRulesFieldEdit::DBEDescrEditButtons0Click()
{
    EditHtmlField(ui->DBEDescr, this, m_row, true);
}

void TFClientRulesFieldEdit::DBEDescrEditButtons1Click()
{
    EditHtmlField(ui->DBEDescr, this, m_row, false);
}

void TFClientRulesFieldEdit::BBFilesControlClick()
{
    ShowFilesControl(kFilesTable, fieldId(), userId());
}
