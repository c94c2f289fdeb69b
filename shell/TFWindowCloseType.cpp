/*
 * Asks how a window should close and returns the answer as the dialog's result code. The buttons
 * end it with ModalLayer ids; the actions, added to the dialog so that their shortcuts work in it,
 * click those buttons and so share their path. Showing picks the explanation by m_askedFor and
 * folds it away, so setAskedFor has to come before the dialog is shown.
 */
#include "shell/TFWindowCloseType.h"

#include "platform/ui/ModalLayer.h"
#include "ui_TFWindowCloseType.h"

TFWindowCloseType *FWindowCloseType = nullptr;

namespace {

constexpr int kShortHeight = 176;
constexpr int kTallHeight = 435;

} // namespace

TFWindowCloseType::TFWindowCloseType(const LanguageContext &context, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFWindowCloseType>())
{
    ui->setupUi(this);
    QFont bold = ui->LDescr->font();
    bold.setBold(true);
    ui->LDescr->setFont(bold);
    addAction(ui->ATimeOut);
    addAction(ui->ASaveAndExit);
    addAction(ui->ACancel);
    connect(ui->BSaveAndExit, &QPushButton::clicked, this, [this] { done(ModalLayer::IdOk); });
    connect(ui->BCancel, &QPushButton::clicked, this, [this] { done(ModalLayer::IdCancel); });
    connect(ui->BTimeOut, &QPushButton::clicked, this, [this] { done(ModalLayer::IdIgnore); });
    connect(ui->ATimeOut, &QAction::triggered, ui->BTimeOut, &QPushButton::click);
    connect(ui->ASaveAndExit, &QAction::triggered, ui->BSaveAndExit, &QPushButton::click);
    connect(ui->ACancel, &QAction::triggered, ui->BCancel, &QPushButton::click);
    connect(ui->DBCBMoreInfo, &QCheckBox::toggled, this, &TFWindowCloseType::DBCBMoreInfoClick);
    LoadLanguageSet(this, LangMessages, context);
}

TFWindowCloseType::~TFWindowCloseType()
{
    // A deleted dialog must not stay reachable through the global pointer; another instance's
    // pointer is left as it is.
    if (FWindowCloseType == this)
        FWindowCloseType = nullptr;
}

void TFWindowCloseType::setDescription(const QString &text)
{
    ui->LDescr->setText(text);
}

void TFWindowCloseType::showEvent(QShowEvent *event)
{
    ui->MInfo->setPlainText(LangText(LangMessages, m_askedFor == QLatin1String("FUserFrame")
                                                       ? QStringLiteral("UserFrame")
                                                       : QStringLiteral("Base"))
                                .replace(QLatin1Char('\r'), QLatin1Char('\n')));
    // setChecked emits toggled only when the state changes, so with the box already clear it is
    // the direct call after it that hides the text and sets the short height.
    ui->DBCBMoreInfo->setChecked(false);
    DBCBMoreInfoClick(false);
    QDialog::showEvent(event);
}

void TFWindowCloseType::DBCBMoreInfoClick(bool checked)
{
    ui->MInfo->setVisible(checked);
    setFixedHeight(checked ? kTallHeight : kShortHeight);
}
