/*
 * Turns the conditions a user ticks into an SQL fragment for the host. The FilterEditors object
 * works on the entry list and the value boxes; the frame hands it the widgets and a pointer to
 * Packs, then mostly forwards actions to it. An accept checks the shown entry, writes it back,
 * builds FilterText and calls the host; a reset takes the same path with nothing ticked.
 */
#include "catalogue/filters/TFrameLocalFilter.h"

#include "catalogue/filters/FilterEditors.h"
#include "shell/LanguageSet.h"
#include "ui_TFrameLocalFilter.h"

TFrameLocalFilter::TFrameLocalFilter(QWidget *parent)
    : LanguageFrame(QStringLiteral("FrameLocalFilter"), parent), ui(std::make_unique<Ui::TFrameLocalFilter>())
{
    ui->setupUi(this);
    AInit = ui->AInit;
    AAcceptFilter = ui->AAcceptFilter;
    AResetFilter = ui->AResetFilter;
    AHideAllValues = ui->AHideAllValues;
    AChecked = ui->AChecked;
    ui->BAcceptFilter->setDefaultAction(AAcceptFilter);
    ui->BResetFilter->setDefaultAction(AResetFilter);
    ui->SPFields->setStretchFactor(0, 1);
    ui->SPFields->setStretchFactor(1, 1);

    FilterEditors::Widgets w;
    w.fields = ui->CLBFields;
    w.gbString = ui->GBString;
    w.strVal = ui->DBEStrVal;
    w.strExact = ui->DBCBStrExact;
    w.gbInteger = ui->GBInteger;
    w.intFix = ui->RBIntFix;
    w.intFromTo = ui->RBIntFromTo;
    w.intEnum = ui->RBIntEnum;
    w.intFixEdit = ui->DBNEIntFix;
    w.intFrom = ui->DBNEIntFrom;
    w.intTo = ui->DBNEIntTo;
    w.intList = ui->MIntEnum;
    w.gbCurr = ui->GBCurr;
    w.currFrom = ui->DBNECurrFrom;
    w.currTo = ui->DBNECurrTo;
    w.gbDate = ui->GBDate;
    w.dateFrom = ui->DBDTDateFrom;
    w.dateTo = ui->DBDTDateTo;
    w.gbSet = ui->GBSet;
    w.setList = ui->CLBSet;
    // The editors get the address of the member, so a host may assign a new list to Packs, but has
    // to run AInitExecute afterwards to have the entries rebuilt from it.
    m_editors = new FilterEditors(w, &Packs, this);

    connect(AInit, &QAction::triggered, this, &TFrameLocalFilter::AInitExecute);
    connect(AAcceptFilter, &QAction::triggered, this, &TFrameLocalFilter::AAcceptFilterExecute);
    connect(AResetFilter, &QAction::triggered, this, &TFrameLocalFilter::AResetFilterExecute);
    connect(AHideAllValues, &QAction::triggered, this, &TFrameLocalFilter::AHideAllValuesExecute);
    connect(AChecked, &QAction::triggered, this, &TFrameLocalFilter::ACheckedExecute);
    connect(m_editors, &FilterEditors::enterPressed, this, &TFrameLocalFilter::AAcceptFilterExecute);
    m_editors->hideAllValues();
}

TFrameLocalFilter::~TFrameLocalFilter() = default;

int TFrameLocalFilter::LastIndex() const
{
    return m_editors->LastIndex;
}

void TFrameLocalFilter::AInitExecute()
{
    ui->RBFilterAnd->setChecked(true);
    m_editors->rebuild();
}

void TFrameLocalFilter::CLBFieldsClick()
{
    m_editors->showSelected();
}

void TFrameLocalFilter::AHideAllValuesExecute()
{
    m_editors->hideAllValues();
}

void TFrameLocalFilter::ACheckedExecute()
{
    m_editors->tickSelected();
}

void TFrameLocalFilter::AAcceptFilterExecute()
{
    QString bad;
    // The shown entry's values still sit in the editors, so the check comes before writeBack.
    // Returning here skips AfterAccept too, and the host keeps its last fragment.
    if (m_editors->isTicked(m_editors->LastIndex) && !m_editors->integerListGood(&bad)) {
        LangMessage(LangMessages, QStringLiteral("IntListBad"), {bad}, window()->windowTitle(), 48, this);
        ui->MIntEnum->setFocus();
        return;
    }
    m_editors->writeBack();
    FilterText = LocalFilterText(Packs, m_editors->ticked(), ui->RBFilterOr->isChecked());
    if (AfterAccept)
        AfterAccept();
}

void TFrameLocalFilter::AResetFilterExecute()
{
    ui->CLBFields->setFocus();
    // Comes before the accept: with the shown entry unticked its number list is not checked, so a
    // bad list cannot hold up a reset.
    m_editors->untickAll();
    AAcceptFilterExecute();
}
