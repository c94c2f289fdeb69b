/*
 * Runs the smart filter dialog, in which the user ticks fields, sets their values and keeps the
 * result as named profiles. The host sets Packs, the modes and ProfileFile before showing it;
 * FormShow then rebuilds the page and loads the file. FilterEditors works on Packs itself, so its
 * values must be written back before anything here reads the descriptors. Saving turns Packs into
 * a "Profile" element and that element into QueryLines, ClearBefore and SubTopicId, which the host
 * reads afterwards. RunProfile reaches the same results from a stored profile without showing
 * anything.
 */
#include "catalogue/filters/TFSmartFilter.h"

#include "catalogue/filters/FilterEditors.h"
#include "catalogue/filters/SmartFilterLines.h"
#include "catalogue/TFProfileNameEdit.h"
#include "catalogue/filters/TFSmartFilterOrder.h"
#include "catalogue/pickers/TFStoreSelect.h"
#include "catalogue/TFTopicSelect.h"
#include "platform/editor/SyntaxEditor.h"
#include "platform/editor/SyntaxLexers.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/ModalLayer.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/TDMMain.h"
#include "ui_TFSmartFilter.h"

#include <QFile>
#include <QKeyEvent>
#include <QShowEvent>

TFSmartFilter *FSmartFilter = nullptr;

namespace {

const QString kNoProfile = QStringLiteral("nil");

QString boolText(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

TFSmartFilter *TFSmartFilter::instance()
{
    // Created on first use and shared by all callers, so what one host sets in it stays until the
    // next one sets it again.
    if (!FSmartFilter) {
        MainServices *main = MainServices::instance();
        FSmartFilter = new TFSmartFilter(main ? main->mainWidget() : nullptr);
    }
    return FSmartFilter;
}

TFSmartFilter::TFSmartFilter(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFSmartFilter>())
{
    ui->setupUi(this);
    ui->LayoutPage->setStretch(1, 1);
    ui->SPFields->setStretchFactor(0, 1);
    ui->SPFields->setStretchFactor(1, 1);
    // The choices of a date end; the language set names them.
    for (QComboBox *choice : {ui->DBCBDateFromTemplate, ui->DBCBDateToTemplate})
        choice->addItems({QStringLiteral("Select DateTime"), QStringLiteral("Today"), QStringLiteral("Yesterday"),
                          QStringLiteral("This Week"), QStringLiteral("Last Week"), QStringLiteral("This Month"),
                          QStringLiteral("Last Month"), QStringLiteral("This Year"), QStringLiteral("Last Year")});
    for (QComboBox *choice : {ui->DBCBDateFromTemplate, ui->DBCBDateToTemplate})
        choice->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ui->LayoutDate->setColumnStretch(1, 1);
    // The general SQL lexer steps in when the editor library has no MySQL one.
    const QString sqlLexer =
        SyntaxLexers::names().contains(QStringLiteral("MySQL SQL")) ? QStringLiteral("MySQL SQL") : QStringLiteral("SQL");
    SyntaxLexers::apply(ui->SMSQLQuery, sqlLexer);

    FilterEditors::Widgets w;
    w.fields = ui->CLBFields;
    w.gbString = ui->GBString;
    w.strMemo = ui->MStrEnum;
    w.strExact = ui->DBCBStrExact;
    w.gbInteger = ui->GBInteger;
    w.intFix = ui->RBIntFix;
    w.intFromTo = ui->RBIntFromTo;
    w.intEnum = ui->RBIntEnum;
    w.intFixEdit = ui->DBNEIntFix;
    w.intFrom = ui->DBNEIntFrom;
    w.intTo = ui->DBNEIntTo;
    w.intList = ui->MIntEnum;
    w.storeSelect = ui->BStoreSelect;
    w.gbCurr = ui->GBCurr;
    w.currFrom = ui->DBNECurrFrom;
    w.currTo = ui->DBNECurrTo;
    w.gbDate = ui->GBDate;
    w.dateFrom = ui->DBDTDateFrom;
    w.dateTo = ui->DBDTDateTo;
    w.dateFromChoice = ui->DBCBDateFromTemplate;
    w.dateToChoice = ui->DBCBDateToTemplate;
    w.gbSet = ui->GBSet;
    w.setList = ui->CLBSet;
    w.gbSql = ui->GBSql;
    w.sql = ui->SMSQLQuery;
    w.gbIp = ui->GBIp;
    w.ipFrom = ui->DBEIpFrom;
    w.ipTo = ui->DBEIpTo;
    // The editors get the address of Packs, not a copy. A host may assign a new list to it, but
    // the editors' fields match that list only after the rebuild in FormShow.
    m_editors = new FilterEditors(w, &Packs, this);
    m_editors->hideAllValues();
    // The field group keeps what it measured while every panel showed until the splitter tells it anew: the
    // first show would take that height.
    ui->SPFields->updateGeometry();

    // Enter goes through the button's own click, so it has the same effect as the mouse and none
    // while the button is disabled.
    connect(m_editors, &FilterEditors::enterPressed, this, [this] { ui->BSave->click(); });
    connect(ui->BSave, &QPushButton::clicked, this, &TFSmartFilter::BSaveClick);
    connect(ui->BClose, &QPushButton::clicked, this, &TFSmartFilter::BCloseClick);
    connect(ui->AHideAllValues, &QAction::triggered, this, &TFSmartFilter::AHideAllValuesExecute);
    connect(ui->AChecked, &QAction::triggered, this, &TFSmartFilter::ACheckedExecute);
    connect(ui->BNewProfile, &QPushButton::clicked, this, &TFSmartFilter::BNewProfileClick);
    connect(ui->BRenameProfile, &QPushButton::clicked, this, &TFSmartFilter::BRenameProfileClick);
    connect(ui->BDelProfile, &QPushButton::clicked, this, &TFSmartFilter::BDelProfileClick);
    connect(ui->BOrderProfile, &QPushButton::clicked, this, &TFSmartFilter::BOrderProfileClick);
    // Only the user's choice loads a profile; the show's own changes of the combo do not.
    connect(ui->DBCBProfile, &QComboBox::activated, this, &TFSmartFilter::DBCBProfileChange);
    connect(ui->BStoreSelect, &QPushButton::clicked, this, &TFSmartFilter::BStoreSelectClick);
    connect(ui->BTopicSelect, &QToolButton::clicked, this, &TFSmartFilter::BTopicSelectClick);

    // The texts are translated after the choices were added and before their width is measured
    // below; otherwise the minimum width would fit the untranslated words.
    LoadLanguageSet(this, LangMessages, MainServices::language());
    // The chosen period is read whole, in the language's words.
    for (QComboBox *choice : {ui->DBCBDateFromTemplate, ui->DBCBDateToTemplate})
        choice->setMinimumWidth(choice->sizeHint().width());
}

TFSmartFilter::~TFSmartFilter()
{
    // Clearing the pointer lets instance() build a new dialog after this one is destroyed, for
    // example along with its parent window.
    if (FSmartFilter == this)
        FSmartFilter = nullptr;
}

int TFSmartFilter::LastIndex() const
{
    return m_editors->LastIndex;
}

int TFSmartFilter::profileIndex() const
{
    // A combo without a selection reports -1, which is given as 0, the entry for no profile.
    return qMax(0, ui->DBCBProfile->currentIndex());
}

QString TFSmartFilter::ProfilePath(const QString &profileFile)
{
    MainServices *main = MainServices::instance();
    // Without the main services the path is the bare file name, relative to the current folder.
    return (main ? main->shopFolder() : QString()) + profileFile;
}

QStringList TFSmartFilter::ProfileNames(const QString &profileFile)
{
    // Read only: a file that cannot be read is put aside by the dialog, not by a host filling its combo.
    QFile file(ProfilePath(profileFile));
    QDomDocument document;
    // A missing file and damaged XML both give an empty list, without a message.
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(file.readAll()))
        return {};
    QStringList names;
    for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names << e.attribute(QStringLiteral("name"));
    return names;
}

void TFSmartFilter::showEvent(QShowEvent *event)
{

    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, as when a minimised window is restored.
    // Running FormShow then would throw away what the user has entered.
    if (!event->spontaneous())
        FormShow();
}

// Brings the dialog to its starting state: default modes, no topic, rebuilt fields and no profile
// chosen. It runs on each show the program asks for and again after the profiles are reordered.
void TFSmartFilter::FormShow()
{

    ui->PFilterMode->setVisible(ShowFilterMode);
    ui->RBFilterAnd->setChecked(true);
    ui->PGoodsMode->setVisible(ShowGoodsMode);
    ui->DBCBClearBefore->setChecked(false);
    ui->DBCBSubTopic->setChecked(false);
    TopicId = 0;
    ui->DBETopicName->clear();

    m_editors->rebuild();

    ui->DBCBProfile->clearLists();
    ui->DBCBProfile->addEntry(LangText(LangMessages, QStringLiteral("SelectProfile")), kNoProfile);
    // A missing file starts an empty document; one that cannot be read is put aside, so no save overwrites it.
    Profiles.load(ProfilePath(ProfileFile));
    for (const QString &name : Profiles.names())
        ui->DBCBProfile->addEntry(name, name);
    // The old element belonged to the document loaded before, so it is dropped before anything can
    // use it.
    CurrentProfile = QDomElement();
    ui->DBCBProfile->setCurrentIndex(0);
}

bool TFSmartFilter::chosen() const
{
    // Both tests are needed: the first entry is no profile, and a listed name may have had no
    // element in the document.
    return ui->DBCBProfile->currentIndex() > 0 && !CurrentProfile.isNull();
}

bool TFSmartFilter::saveDocument()
{
    QString error;
    if (Profiles.save(&error))
        return true;
    // A failed save only shows this message. The callers here ignore the result and carry on, so
    // the dialog can still be used or closed.
    LangMessage(LangMessages, QStringLiteral("ProfileNotSaved"), {Profiles.path(), error}, windowTitle(), 48, this);
    return false;
}

void TFSmartFilter::setTopic(int id)
{
    TopicId = id;
    // The name is only for display; without a data module it stays blank while TopicId still
    // counts.
    ui->DBETopicName->setText(
        DMMain ? DMMain->SingleValue(QStringLiteral("SELECT NAME FROM CUT_TOPIC WHERE ID = :ID"), {{QStringLiteral("ID"), id}})
               : QString());
}

void TFSmartFilter::BSaveClick()
{
    QString bad;
    // Only the entry last shown is tested, and only when it is ticked, so a bad number in a field
    // that takes no part does not block saving. On failure the dialog stays open with the cursor
    // in the list.
    if (m_editors->isTicked(m_editors->LastIndex) && !m_editors->integerListGood(&bad)) {
        LangMessage(LangMessages, QStringLiteral("IntListBad"), {bad}, windowTitle(), 48, this);
        ui->MIntEnum->setFocus();
        return;
    }
    // This comes before the elements are built below, as they take their values from Packs and not
    // from the widgets.
    m_editors->writeBack();
    // Saved before a temporary profile is attached below, so that new, deleted and renamed
    // profiles reach the file without it.
    saveDocument();
    const bool existed = !CurrentProfile.isNull();
    QDomDocument &doc = Profiles.document();
    if (!existed) {
        // Used for this request only: it never reaches the file.
        CurrentProfile = doc.createElement(QStringLiteral("Profile"));
        doc.documentElement().appendChild(CurrentProfile);
    }
    // The old "Filter" elements go first; appending to them would leave each field in the profile
    // twice.
    while (!CurrentProfile.firstChild().isNull())
        CurrentProfile.removeChild(CurrentProfile.firstChild());
    CurrentProfile.setAttribute(QStringLiteral("Mode"),
                                ui->RBFilterAnd->isChecked() ? QStringLiteral("and") : QStringLiteral("or"));
    CurrentProfile.setAttribute(QStringLiteral("ClearBefore"), boolText(ui->DBCBClearBefore->isChecked()));
    CurrentProfile.setAttribute(QStringLiteral("SubTopic"), boolText(ui->DBCBSubTopic->isChecked()));
    CurrentProfile.setAttribute(QStringLiteral("SubTopicId"), QString::number(TopicId));
    // Unticked fields are written too, so their values come back when the profile is loaded again.
    for (int i = 0; i < Packs.size(); ++i)
        CurrentProfile.appendChild(SmartFilter::FilterElement(doc, Packs.at(i), m_editors->isTicked(i)));
    if (existed)
        saveDocument();
    // The lines are built from the element rather than the widgets, so a request made now and the
    // same profile run later take one path.
    BuildQueryLines(CurrentProfile);
    // The temporary element is taken out only after its lines were read, and before any later save
    // of the document.
    if (!existed) {
        doc.documentElement().removeChild(CurrentProfile);
        CurrentProfile = QDomElement();
    }
    accept();
}

void TFSmartFilter::BCloseClick()
{
    reject();
}

// Escape, the close button and the window's own close all end here. A dialog that is not visible
// has nothing of the user's to save.
void TFSmartFilter::reject()
{
    // New, deleted and reordered profiles and new names are kept, whichever way the dialog closes.
    if (isVisible())
        saveDocument();
    QDialog::reject();
}

void TFSmartFilter::BuildQueryLines(const QDomElement &profile)
{
    const SmartFilter::QueryLines q = SmartFilter::BuildQueryLines(profile);
    QueryLines = q.lines;
    ClearBefore = q.clearBefore;
    SubTopicId = q.subTopicId;
}

// Works without Packs and the widgets and reads the file afresh. The first profile with exactly
// this name is used; when it returns false, the lines of an earlier run are still in place.
bool TFSmartFilter::RunProfile(const QString &profileFile, const QString &name)
{
    QFile file(ProfilePath(profileFile));
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(file.readAll()))
        return false;
    for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.attribute(QStringLiteral("name")) == name) {
            BuildQueryLines(e);
            return true;
        }
    }
    return false;
}

void TFSmartFilter::CLBFieldsClick()
{
    m_editors->showSelected();
}

void TFSmartFilter::AHideAllValuesExecute()
{
    m_editors->hideAllValues();
}

void TFSmartFilter::ACheckedExecute()
{
    m_editors->tickSelected();
}

void TFSmartFilter::DBCBProfileChange()
{
    // Values still in the editors are handed back before the profile's own values replace them.
    m_editors->writeBack();
    CurrentProfile = QDomElement();
    const int index = ui->DBCBProfile->currentIndex();
    if (index > 0)
        CurrentProfile = Profiles.find(ui->DBCBProfile->currentText());
    // Choosing the first entry, or a name without an element, ends here and leaves ticks and
    // values as they are, so the user can go on from them without a profile.
    if (CurrentProfile.isNull())
        return;
    const QDomElement &p = CurrentProfile;
    (p.attribute(QStringLiteral("Mode")) == QLatin1String("and") ? ui->RBFilterAnd : ui->RBFilterOr)->setChecked(true);
    ui->DBCBClearBefore->setChecked(p.attribute(QStringLiteral("ClearBefore")) == QLatin1String("True"));
    ui->DBCBSubTopic->setChecked(p.attribute(QStringLiteral("SubTopic")) == QLatin1String("True"));
    bool ok = false;
    const int topic = p.attribute(QStringLiteral("SubTopicId")).toInt(&ok);
    setTopic(ok ? topic : 0);
    if (ui->GBFields->isVisible())
        ui->CLBFields->setFocus();
    // Fields the profile does not mention end up unticked, though they keep their values.
    m_editors->untickAll();
    for (QDomElement f = p.firstChildElement(QStringLiteral("Filter")); !f.isNull();
         f = f.nextSiblingElement(QStringLiteral("Filter"))) {
        // Elements are matched by identity, not position, so a profile still loads when the host's
        // field order has changed. An element without a matching field is skipped, and the first
        // match takes the values.
        for (int i = 0; i < Packs.size(); ++i) {
            TFilterPack &pack = Packs[i];
            if (!SmartFilter::FilterMatches(f, pack))
                continue;
            bool checked = false;
            SmartFilter::ReadFilter(f, &pack, &checked);
            if (pack.Kind == FilterDate) {
                // The choice is turned into dates so that the descriptor holds the period it means
                // today: with FromTempl 5 on 14 June, DateFrom becomes 1 June 00:00. FromTempl and
                // ToTempl stay set, so a later run works the period out again.
                pack.DateFrom = SmartFilter::DateFromTemplate(pack.FromTempl, pack.DateFrom);
                pack.DateTo = SmartFilter::DateToTemplate(pack.ToTempl, pack.DateTo);
            }
            m_editors->setTicked(i, checked);
            break;
        }
    }
    // No entry counts as last shown any more when showSelected runs, because the editors still
    // hold values from before the load.
    m_editors->LastIndex = -1;
    m_editors->showSelected();
}

void TFSmartFilter::BNewProfileClick()
{
    if (!FProfileNameEdit)
        FProfileNameEdit = new TFProfileNameEdit(this);
    FProfileNameEdit->setName(QString());
    if (ModalLayer::execDialog(FProfileNameEdit) != QDialog::Accepted)
        return;
    const QString name = FProfileNameEdit->name();
    // The combo's items include its first entry, so that caption cannot be used as a profile name
    // either.
    if (ui->DBCBProfile->items().contains(name)) {
        LangMessage(LangMessages, QStringLiteral("ProfileExists"), {name}, windowTitle(), 16, this);
        return;
    }
    ui->DBCBProfile->addEntry(name, name);
    // The new profile exists only in memory until the next saveDocument, and has no filters until
    // BSaveClick fills it.
    CurrentProfile = Profiles.add(name);
    // Setting the index in code does not emit activated, so DBCBProfileChange does not run and the
    // values on the page stay, ready to be saved under the new name.
    ui->DBCBProfile->setCurrentIndex(ui->DBCBProfile->count() - 1);
}

void TFSmartFilter::BRenameProfileClick()
{
    if (!chosen())
        return;
    if (!FProfileNameEdit)
        FProfileNameEdit = new TFProfileNameEdit(this);
    FProfileNameEdit->setName(CurrentProfile.attribute(QStringLiteral("name")));
    if (ModalLayer::execDialog(FProfileNameEdit) != QDialog::Accepted)
        return;
    const QString name = FProfileNameEdit->name();
    const int index = ui->DBCBProfile->currentIndex();
    QStringList items = ui->DBCBProfile->items();
    // Captions and keys are two parallel lists, so both change at the same index. The index is set
    // again afterwards, since replacing the lists may move the selection.
    QStringList keys = ui->DBCBProfile->keyItems();
    items[index] = name;
    keys[index] = name;
    ui->DBCBProfile->setItems(items);
    ui->DBCBProfile->setKeyItems(keys);
    ui->DBCBProfile->setCurrentIndex(index);
    // Changes the element in the loaded document; the file gets the new name with the next save.
    ProfileDocument::rename(CurrentProfile, name);
}

void TFSmartFilter::BDelProfileClick()
{
    if (!chosen())
        return;
    const QString name = ui->DBCBProfile->currentText();
    // Any answer but No goes on to delete.
    if (LangMessage(LangMessages, QStringLiteral("SureRemoveProfile"), {name}, windowTitle(), 68, this) ==
        ModalLayer::IdNo)
        return;
    Profiles.remove(name);
    // The index is read before the lists are cleared, while it still points at the deleted name.
    // chosen() has made sure that it is above 0, so the first entry cannot be removed.
    const int index = ui->DBCBProfile->currentIndex();
    QStringList items = ui->DBCBProfile->items();
    QStringList keys = ui->DBCBProfile->keyItems();
    items.removeAt(index);
    keys.removeAt(index);
    ui->DBCBProfile->clearLists();
    for (int i = 0; i < items.size(); ++i)
        ui->DBCBProfile->addEntry(items.at(i), keys.value(i));
    // The element has left the document; without this, a later save would write into it instead of
    // starting a temporary profile.
    CurrentProfile = QDomElement();
    ui->DBCBProfile->setCurrentIndex(0);
}

void TFSmartFilter::BOrderProfileClick()
{
    // Made once and kept as a child of this dialog, which also deletes it.
    if (!FSmartFilterOrder)
        FSmartFilterOrder = new TFSmartFilterOrder(this);
    // The names come from the loaded document, so profiles not yet saved can be ordered as well.
    FSmartFilterOrder->setNames(Profiles.names());
    if (ModalLayer::execDialog(FSmartFilterOrder) != QDialog::Accepted)
        return;
    m_editors->writeBack();
    Profiles.reorder(FSmartFilterOrder->names());
    // The save has to come before FormShow, which loads the file again and would bring back the
    // old order. FormShow also returns the combo to its first entry.
    saveDocument();
    FormShow();
}

void TFSmartFilter::BStoreSelectClick()
{
    TFStoreSelect *picker = TFStoreSelect::instance();
    if (ModalLayer::execDialog(picker) != QDialog::Accepted)
        return;
    // The list mode is switched on first, since picked goods make sense only as a list.
    ui->RBIntEnum->setChecked(true);
    // Picked keys are added below what is already typed, one per line, which is a form
    // integerItems can split.
    for (const QString &line : std::as_const(picker->SelectedList))
        ui->MIntEnum->appendPlainText(FilterPacks::itemKey(line));
    m_editors->tickSelected();
}

void TFSmartFilter::BTopicSelectClick()
{
    TFTopicSelect *picker = TFTopicSelect::instance();
    if (ModalLayer::execDialog(picker) != QDialog::Accepted)
        return;
    // Picking a topic also ticks its box, so the user need not do both; cancelling changes
    // neither.
    ui->DBCBSubTopic->setChecked(true);
    setTopic(int(picker->SelectedId));
}

void TFSmartFilter::keyPressEvent(QKeyEvent *event)
{
    const QWidget *focus = focusWidget();
    // In these three multi-line editors Enter has to start a new line, so it is passed on instead
    // of saving.
    const bool memo = focus == ui->MIntEnum || focus == ui->MStrEnum || focus == ui->SMSQLQuery;
    if (!memo && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        ui->BSave->click();
        return;
    }
    // Escape is handled even inside the multi-line editors, and goes through the button so that
    // both ways of closing share one path.
    if (event->key() == Qt::Key_Escape) {
        ui->BClose->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
