/*
 * Binds the dialog's controls to the current row of the option list it is given; posting or
 * cancelling that row is left to the caller. setUp has to run before the dialog is shown, because
 * it supplies both the row and the source of the user id. The HTML editor gets functions that
 * yield the option id and user id, while the file window gets their values at the click.
 */
#include "orders/options/TFOrderOptionEdit.h"

#include "content/editor/HtmlEditButtons.h"
#include "content/files/TFFilesControl.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DataSource.h"
#include "shell/RowFields.h"
#include "ui_TFOrderOptionEdit.h"

#include <QShowEvent>

TFOrderOptionEdit *FOrderOptionEdit = nullptr;

namespace {

const QString kFilesTable = QStringLiteral("files_order_option");

} // namespace

TFOrderOptionEdit::TFOrderOptionEdit(QWidget *parent)
    : EditorDialog(parent), ui(std::make_unique<Ui::TFOrderOptionEdit>())
{
    ui->setupUi(this);
    // The ids are wrapped in functions because no list is set yet during construction and the
    // current row changes between showings.
    m_descr = {kFilesTable, [this]() { return optionId(); }, [this]() { return userId(); }};
    AddHtmlEditButtons(ui->DBEDescr, this, m_descr);
    connect(ui->BBFilesControl, &QPushButton::clicked, this, &TFOrderOptionEdit::BBFilesControlClick);
    setUpDialog(true, false);
}

TFOrderOptionEdit::~TFOrderOptionEdit()
{
    if (FOrderOptionEdit == this)
        FOrderOptionEdit = nullptr;
}

void TFOrderOptionEdit::setUp(DataSource *options, std::function<int()> userId)
{
    m_options = options;
    m_userId = std::move(userId);
    BindRowEdits(options, {{ui->DBEID, "ID"}, {ui->DBESkey, "SKEY"}, {ui->DBEName, "NAME"}, {ui->DBEDescr, "DESCR"}});
    ui->DBCBKindKey->setDataSource(options);
    ui->DBCBKindKey->setDataField(QStringLiteral("KIND_KEY"));
}

int TFOrderOptionEdit::optionId() const
{
    return CurrentRowId(m_options);
}

int TFOrderOptionEdit::userId() const
{
    // Calling an empty std::function throws, so until setUp supplies one the user id is 0.
    return m_userId ? m_userId() : 0;
}

void TFOrderOptionEdit::showEvent(QShowEvent *event)
{
    EditorDialog::showEvent(event);
    if (event->spontaneous())
        return;
    FillKeyComboFirst(ui->DBCBKindKey, QStringLiteral("ORDER_OPTION_KIND_KEY"));
    FocusRowName(ui->DBEName);
}

void TFOrderOptionEdit::DBEDescrEditButtons0Click()
{
    EditHtmlField(ui->DBEDescr, this, m_descr, true);
}

void TFOrderOptionEdit::DBEDescrEditButtons1Click()
{
    EditHtmlField(ui->DBEDescr, this, m_descr, false);
}

void TFOrderOptionEdit::BBFilesControlClick()
{
    ShowFilesControl(kFilesTable, optionId(), userId());
}
