// The HTML editor's element path and property inspector: the path strip of the current element's
// ancestors, the property pages of its kind with the common fields and its event handlers, every change
// written back into the element 500 ms after the last one.

#include "content/editor/TFEditorHTML.h"

#include "content/colour/ColorEditButtons.h"
#include "content/editor/EditorDialog.h"
#include "content/markup/EditorHtmlText.h"
#include "content/editor/PictureComboBox.h"
#include "content/markup/StyleValues.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/browser/HtmlDocumentBridge.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/ModalLayer.h"
#include "platform/ui/ValueListEditor.h"
#include "shell/FileStore.h"
#include "shell/LanguageSet.h"
#include "shell/ProgramIcons.h"
#include "shell/TDMMain.h"
#include "shell/WindowLooks.h"

#include "ui_TFEditorHTML.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTimer>
#include <QToolButton>

namespace {

// One inspector field: the edit kind that writes it and the attribute it stands for.
struct InspectorField
{
    // The same number as TagPage::kind and PendingEdit. Kinds 0 (events), 1 (id, class, style) and
    // 12 (span styles) have no rows here, because writeEditKind gives them branches of their own.
    int kind;
    const char *field;
    const char *attribute;
    // Handed on to SetElementAttribute when the field is written; reading the element makes no use
    // of it.
    bool numeric;
};

// One row serves three places: buildInspector connects the widget, fillInspector reads the
// attribute into it and writeEditKind writes it back. The widget is found by its object name under
// POptions, so renaming it in the form means changing it here too.
const InspectorField kFields[] = {
    {2, "DBETableBorder", "border", true},
    {2, "DBETableWidth", "width", false},
    {2, "DBETableHeight", "height", false},
    {2, "DBETableSpacing", "cellSpacing", true},
    {2, "DBETablePadding", "cellPadding", true},
    {2, "DBCBTableBackgroud", "background", false},
    {2, "DBETableBgColor", "bgColor", false},
    {2, "DBETableBorderColor", "borderColor", false},
    {3, "DBETDRowSpan", "rowspan", true},
    {3, "DBETDColSpan", "colspan", true},
    {3, "DBCBTDAlign", "align", false},
    {3, "DBCBTDVAlign", "vAlign", false},
    {3, "DBETDWidth", "width", false},
    {3, "DBETDHeight", "height", false},
    {3, "DBCBTDNoWrap", "noWrap", false},
    {3, "DBETDBgColor", "bgColor", false},
    {3, "DBCBTDBackground", "background", false},
    {4, "DBCBTRAlign", "align", false},
    {4, "DBCBTRVAlign", "vAlign", false},
    {4, "DBETRBorderColor", "borderColor", false},
    {4, "DBETRBgColor", "bgColor", false},
    {5, "DBEImgWidth", "width", true},
    {5, "DBEImgHeight", "height", true},
    {5, "DBEImgHSpace", "hspace", true},
    {5, "DBEImgVSpace", "vspace", true},
    {5, "DBEImgBorder", "border", true},
    {5, "DBEImgAlt", "alt", false},
    {5, "DBCBImgSrc", "src", false},
    {5, "DBCBImgAlign", "align", false},
    {6, "DBEAHref", "href", false},
    {6, "DBEAName", "name", false},
    {6, "DBEATitle", "title", false},
    {6, "DBCBATarget", "target", false},
    {7, "DBCBPAlign", "align", false},
    {8, "DBCBDivAlign", "align", false},
    {8, "DBEDivTitle", "title", false},
    {9, "DBCBULType", "type", false},
    {10, "DBCBOLType", "type", false},
    {10, "DBEOLStart", "Start", true},
    {11, "DBCBLIType", "type", false},
    {11, "DBELIValue", "value", true},
};

// The page, the edit kind and the extra event rows of a tag.
struct TagPage
{
    QString page;
    int kind = 0;
    QStringList events;
};

// Expects the tag in upper case, as InspectElement passes it. Headings share the paragraph page:
// "H3" passes the digit test and gets TSP, while "HR" fails it, as R lies beyond 6, and ends on
// TSEmpty. Kind 0 there matches no row of kFields, so only the events and the common fields
// remain.
TagPage pageOf(const QString &tag)
{
    const QStringList focus = {QStringLiteral("onfocus"), QStringLiteral("onblur")};
    if (tag == QLatin1String("TABLE"))
        return {QStringLiteral("TSTable"), 2, focus};
    if (tag == QLatin1String("TD"))
        return {QStringLiteral("TSTableTD"), 3, focus};
    if (tag == QLatin1String("TR"))
        return {QStringLiteral("TSTableTR"), 4, focus};
    if (tag == QLatin1String("IMG"))
        return {QStringLiteral("TSImg"), 5,
                focus + QStringList{QStringLiteral("onabort"), QStringLiteral("onerror"), QStringLiteral("onload"),
                                    QStringLiteral("onreadystatechange")}};
    if (tag == QLatin1String("A"))
        return {QStringLiteral("TSA"), 6, focus};
    if (tag == QLatin1String("P") ||
        (tag.size() == 2 && tag[0] == QLatin1Char('H') && tag[1] >= QLatin1Char('1') && tag[1] <= QLatin1Char('6')))
        return {QStringLiteral("TSP"), 7, focus};
    if (tag == QLatin1String("DIV"))
        return {QStringLiteral("TSDiv"), 8, focus};
    if (tag == QLatin1String("UL"))
        return {QStringLiteral("TSUL"), 9, focus};
    if (tag == QLatin1String("OL"))
        return {QStringLiteral("TSOL"), 10, focus};
    if (tag == QLatin1String("LI"))
        return {QStringLiteral("TSLI"), 11, focus};
    if (tag == QLatin1String("SPAN"))
        return {QStringLiteral("TSSpan"), 12, {}};
    return {QStringLiteral("TSEmpty"), 0, {}};
}

const QStringList &commonEvents()
{
    static const QStringList events = {
        QStringLiteral("onclick"),     QStringLiteral("ondblclick"),  QStringLiteral("onmouseup"),
        QStringLiteral("onmousedown"), QStringLiteral("onmouseover"), QStringLiteral("onmouseout"),
        QStringLiteral("onmousemove"), QStringLiteral("onkeydown"),   QStringLiteral("onkeypress"),
        QStringLiteral("onkeyup"),     QStringLiteral("onhelp")};
    return events;
}

// The order is a contract: refreshSpanFields reads the values by index 0 to 3 and writeEditKind
// pairs the same indexes with the font, size, colour and background fields.
const QStringList &spanStyleNames()
{
    static const QStringList names = {QStringLiteral("font-family"), QStringLiteral("font-size"),
                                      QStringLiteral("color"), QStringLiteral("background-color")};
    return names;
}

// The suffix is compared with case, so DBETableBgColor counts as a colour field and
// DBCBTableBackgroud does not. The name alone decides whether a field is painted and gets a picker
// button.
bool isColorField(const QString &name)
{
    return name.endsWith(QLatin1String("Color"));
}

// A value the combo box's list lacks is kept as it came until the user chooses an entry, so writing the
// field's group leaves it in the element.
constexpr char kUnlistedValue[] = "unlistedValue";

// Selects the entry for an attribute value. An exact match is tried before one that ignores case,
// because the list types hold both "A" and "a": "a" must not land on "A", while "LEFT" still finds
// "left".
void setComboValue(DBComboBox *combo, const QString &value)
{
    // Clears what the previous element may have left; otherwise its unlisted value could be
    // written into this one.
    combo->setProperty(kUnlistedValue, QVariant());
    if (value.isEmpty()) {
        combo->setValue(QString());
        return;
    }
    const QStringList keys = combo->keyItems();
    qsizetype at = keys.indexOf(value);
    for (qsizetype i = 0; at < 0 && i < keys.size(); ++i) {
        if (keys[i].compare(value, Qt::CaseInsensitive) == 0)
            at = i;
    }
    if (at >= 0) {
        combo->setValue(keys[at]);
    } else {
        // For example, an align of "char" is in no list: no entry is chosen and the text is kept
        // in the property, from which fieldValue returns it while the index is negative.
        combo->setValue(QVariant());
        combo->setProperty(kUnlistedValue, value);
    }
}

// Reads a field for writing back. DBComboBox is tried before QComboBox so that its value, or the
// kept unlisted one, is returned instead of the visible text. Check boxes give an invalid value
// here; writeEditKind deals with them before calling this.
QVariant fieldValue(QWidget *w)
{
    if (auto *combo = qobject_cast<DBComboBox *>(w)) {
        const QVariant unlisted = combo->property(kUnlistedValue);
        return combo->currentIndex() < 0 && unlisted.isValid() ? unlisted : combo->value();
    }
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return combo->currentText().trimmed();
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return edit->text().trimmed();
    return {};
}

// The index is cleared first, because setting it to -1 also empties the edit text of an editable
// combo box; in the other order the new text would be lost.
void setEditText(QComboBox *combo, const QString &text)
{
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}

// Waits, with a bound, until a picture has loaded, so its own size can be read.
void waitForPicture(HtmlDocumentBridge *bridge, const HtmlElement &image)
{
    // At most 100 pauses of 20 ms, about two seconds, so a picture that never completes cannot
    // hold the editor. User input is held back during the pauses, but timers and other events
    // still run, so callers must keep their own copy of the element.
    for (int waited = 0; waited < 2000 && !bridge->domProperty(image, QStringLiteral("complete")).toBool();
         waited += 20) {
        QEventLoop pause;
        QTimer::singleShot(20, &pause, &QEventLoop::quit);
        pause.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

} // namespace

// Connects the inspector's widgets to the delayed write. It is meant to run once, after the form
// is set up, since a second run would double the connections. The signals used here are those of
// user actions, so filling the fields from an element schedules nothing.
void TFEditorHTML::buildInspector()
{
    const QString none;
    const QStringList align = {none, QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right"),
                               QStringLiteral("justify")};
    const QStringList vAlign = {none, QStringLiteral("top"), QStringLiteral("middle"), QStringLiteral("bottom")};
    const QStringList marks = {none, QStringLiteral("disc"), QStringLiteral("circle"), QStringLiteral("square")};
    // Has no empty entry of its own because it is appended to lists that begin with one: the OL
    // list becomes 1 + 5 entries and the LI list 4 + 5.
    const QStringList numbers = {QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("I"), QStringLiteral("i"),
                                 QStringLiteral("1")};
    const QList<QPair<DBComboBox *, QStringList>> lists = {
        {ui->DBCBTRAlign, align},
        {ui->DBCBTDAlign, align},
        {ui->DBCBPAlign, align},
        {ui->DBCBDivAlign, align},
        {ui->DBCBTRVAlign, vAlign},
        {ui->DBCBTDVAlign, vAlign},
        {ui->DBCBImgAlign,
         {none, QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("top"), QStringLiteral("texttop"),
          QStringLiteral("middle"), QStringLiteral("absmiddle"), QStringLiteral("baseline"), QStringLiteral("bottom"),
          QStringLiteral("absbottom")}},
        {ui->DBCBATarget,
         {none, QStringLiteral("_blank"), QStringLiteral("_self"), QStringLiteral("_parent"), QStringLiteral("_top")}},
        {ui->DBCBULType, marks},
        {ui->DBCBOLType, QStringList{none} + numbers},
        {ui->DBCBLIType, marks + numbers},
    };
    // Items and keys are the same strings, so what the user sees is what goes into the attribute.
    for (const auto &[combo, keys] : lists) {
        combo->setItems(keys);
        combo->setKeyItems(keys);
    }

    for (const InspectorField &f : kFields) {
        QWidget *w = ui->POptions->findChild<QWidget *>(QString::fromLatin1(f.field));
        const int kind = f.kind;
        const auto schedule = [this, kind]() { ScheduleElementApply(kind); };
        // Tested ahead of the general PictureComboBox case, because a new source is written at
        // once and not after the delay: the picture has to load before its size can be shown.
        if (w == ui->DBCBImgSrc) {
            connect(ui->DBCBImgSrc, &PictureComboBox::textChosen, this, [this](const QString &source) {
                // A copy, because CurrentElement may change while waitForPicture runs its event
                // loop.
                const HtmlElement image = CurrentElement;
                // The old size attributes go first; left in place, they would be read back below
                // instead of the new picture's own size.
                m_bridge->removeAttribute(image, QStringLiteral("width"));
                m_bridge->removeAttribute(image, QStringLiteral("height"));
                m_bridge->setAttribute(image, QStringLiteral("src"), QString());
                m_bridge->setAttribute(image, QStringLiteral("src"), source);
                waitForPicture(m_bridge, image);
                // setText raises no textEdited, so showing the measured size does not schedule a
                // write by itself.
                ui->DBEImgWidth->setText(m_bridge->domProperty(image, QStringLiteral("width")).toString());
                ui->DBEImgHeight->setText(m_bridge->domProperty(image, QStringLiteral("height")).toString());
            });
        } else if (auto *pictures = qobject_cast<PictureComboBox *>(w)) {
            connect(pictures, &PictureComboBox::textChosen, this, schedule);
        } else if (auto *combo = qobject_cast<DBComboBox *>(w)) {
            // The kept unlisted value is dropped before scheduling, so the entry the user chose is
            // what gets written.
            connect(combo, &DBComboBox::valueChosen, this, [combo, schedule]() {
                combo->setProperty(kUnlistedValue, QVariant());
                schedule();
            });
        } else if (auto *box = qobject_cast<QCheckBox *>(w)) {
            connect(box, &QCheckBox::clicked, this, schedule);
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            // The row's colour edits are painted when filled and picked, not while typing.
            const bool repaint =
                isColorField(edit->objectName()) && !edit->objectName().startsWith(QLatin1String("DBETR"));
            connect(edit, &QLineEdit::textEdited, this, [edit, repaint, schedule]() {
                if (repaint)
                    PaintColorEdit(edit);
                schedule();
            });
            if (isColorField(edit->objectName()))
                AddColorPickerButton(edit, schedule);
        }
    }
    // The list is fetched when a combo box asks for it, not when an element is inspected, which
    // spares a database query for every click in the page.
    for (PictureComboBox *pictures : {ui->DBCBTableBackgroud, ui->DBCBTDBackground, ui->DBCBImgSrc}) {
        connect(pictures, &PictureComboBox::listRequested, this,
                [this, pictures]() { pictures->setPictures(LoadElementFiles()); });
        connect(pictures, &PictureComboBox::pickRequested, this, [this, pictures]() { PickElementFile(pictures); });
    }

    for (QLineEdit *edit : {ui->DBEID, ui->DBEClass, ui->DBEStyleLine})
        connect(edit, &QLineEdit::textEdited, this, [this]() { ScheduleElementApply(1); });
    // These need two signals, one for typed text and one for a chosen entry. textActivated comes
    // only from the user, so refreshSpanFields can set the text without starting a write.
    for (QComboBox *combo : {ui->DBCBSpanFont, ui->DBCBSpanSize}) {
        connect(combo->lineEdit(), &QLineEdit::textEdited, this, [this]() { ScheduleElementApply(12); });
        connect(combo, &QComboBox::textActivated, this, [this]() { ScheduleElementApply(12); });
    }
    for (QLineEdit *edit : {ui->DBESpanColor, ui->DBESpanBgColor}) {
        connect(edit, &QLineEdit::textEdited, this, [this, edit]() {
            PaintColorEdit(edit);
            ScheduleElementApply(12);
        });
        AddColorPickerButton(edit, [this]() { ScheduleElementApply(12); });
    }
    QAction *styleButton =
        ui->DBEStyleLine->addAction(ProgramIcons::icon(QStringLiteral("Editor/EditMore")), QLineEdit::TrailingPosition);
    styleButton->setObjectName(QStringLiteral("DBEStyleLineButton"));
    connect(styleButton, &QAction::triggered, this, &TFEditorHTML::DBEStyleLineEditButtons0Click);
    QAction *classButton =
        ui->DBEClass->addAction(ProgramIcons::icon(QStringLiteral("Editor/EditMore")), QLineEdit::TrailingPosition);
    classButton->setObjectName(QStringLiteral("DBEClassButton"));
    connect(classButton, &QAction::triggered, this, &TFEditorHTML::DBEClassEditButtons0Click);

    ui->VLEEvents->verticalHeader()->setDefaultSectionSize(ui->VLEEvents->fontMetrics().height() + 4);
    connect(ui->VLEEvents, &ValueListEditor::edited, this, &TFEditorHTML::VLEEventsSetEditText);
    connect(TimerHTMLEdit, &QTimer::timeout, this, &TFEditorHTML::TimerHTMLEditTimer);
    // tabBarClicked answers to the mouse alone. SelectElement can therefore rebuild the strip and
    // set its current tab without inspecting an element twice, and a click on the tab already
    // current still works.
    connect(ui->TCPath, &QTabBar::tabBarClicked, this, &TFEditorHTML::TCPathChange);

    for (const char *name :
         {"MergeTop", "MergeBottom", "MergeLeft", "MergeRight", "SplitVert", "SplitHoriz", "InsertRow", "InsertCol"}) {
        // The names pair up by their ending: button BTDMergeTop takes action ATDMergeTop. With a
        // default action the button follows that action's enabled state, so setCellActions governs
        // both.
        auto *button = ui->TSTableTD->findChild<QToolButton *>(QStringLiteral("BTD") + QLatin1String(name));
        button->setDefaultAction(action(QStringLiteral("ATD") + QLatin1String(name)));
        button->setAutoRaise(true);
    }
}

// Forgets the element and empties the strip. The timer is stopped first, so a waiting edit is
// dropped here, whereas InspectElement writes it before moving on.
void TFEditorHTML::resetInspector()
{
    TimerHTMLEdit->stop();
    PathElement = CurrentElement = {};
    ui->POptions->hide();
    ui->TCPath->setUpdatesEnabled(false);
    while (ui->TCPath->count() > 0)
        ui->TCPath->removeTab(0);
    ui->TCPath->setUpdatesEnabled(true);
    action(QStringLiteral("ARemoveTag"))->setEnabled(false);
    action(QStringLiteral("ARemoveTagContent"))->setEnabled(false);
    setCellActions(false);
}

// Rebuilds the path strip for an element and inspects it. PathElement stays at this deepest
// element while clicks on the strip move only CurrentElement, so the user can go up to the table
// and back down to the cell.
void TFEditorHTML::SelectElement(const HtmlElement &element)
{
    PathElement = element;
    QTabBar *path = ui->TCPath;
    path->setUpdatesEnabled(false);
    while (path->count() > 0)
        path->removeTab(0);
    for (const HtmlDocumentBridge::Ancestor &a : m_bridge->ancestors(element)) {
        // The caption is looked up under a key such as html_td; a tag without a text there is
        // shown as <TD>.
        QString caption = LangText(LangMessages, QStringLiteral("html_") + a.tag.toLower());
        if (caption.isEmpty())
            caption = QLatin1Char('<') + a.tag.toUpper() + QLatin1Char('>');
        // The chain runs from the element upwards, so inserting each tab at the front puts the
        // outermost ancestor on the left and the element itself last, where the current tab is
        // set.
        path->insertTab(0, caption);
    }
    if (path->count() > 0)
        path->setCurrentIndex(path->count() - 1);
    path->setUpdatesEnabled(true);
    InspectElement(element);
}

// Turns a tab position into a step up the chain. With the tabs BODY, TABLE, TR, TD, index 1 gives
// 4 - 1 - 1 = 2, and entry 2 of the chain TD, TR, TABLE, BODY is the table.
void TFEditorHTML::TCPathChange(int index)
{
    const int count = ui->TCPath->count();
    if (index < 0 || index >= count)
        return;
    const QList<HtmlDocumentBridge::Ancestor> chain = m_bridge->ancestors(PathElement);
    // The chain is read afresh and may have become shorter than the strip, so the step is limited
    // to its last entry. An empty chain gives -1 and nothing happens.
    const qsizetype up = qMin(qsizetype(count - 1 - index), chain.size() - 1);
    if (up >= 0)
        InspectElement(chain[up].element);
}

void TFEditorHTML::EditDesignerPostEditorNotify(const QPoint &position)
{
    if (!visualReady())
        return;
    HtmlElement element = m_bridge->elementFromPoint(position);
    // Below the content the point is the document's, which stands for the body.
    if (element.isNull() || m_bridge->tagName(element) == QLatin1String("HTML"))
        element = m_bridge->body();
    SelectElement(element);
}

void TFEditorHTML::SelectElementText(const HtmlElement &element)
{
    m_bridge->selectElementText(element);
    SelectElement(element);
}

// Makes an element the target of the inspector's edits. A waiting edit has to be written before
// CurrentElement and the fields change, because writeEditKind reads both at the time it runs.
void TFEditorHTML::InspectElement(const HtmlElement &element)
{
    // An edit still waiting belongs to the element shown until now.
    if (TimerHTMLEdit->isActive())
        TimerHTMLEditTimer();
    // The general menu and disabled cell actions are set for each element; fillInspector replaces
    // them when the element is a TD.
    browser()->setBrowserMenu(menu(QStringLiteral("PMVisualBody")));
    CurrentElement = element;
    const QString tag = m_bridge->tagName(element).toUpper();
    // The body can be reached through the strip but has no property page, and the two remove
    // actions stay disabled for it.
    const bool shown = !tag.isEmpty() && tag != QLatin1String("BODY");
    ui->POptions->setVisible(shown);
    action(QStringLiteral("ARemoveTag"))->setEnabled(shown && !ReadOnly);
    action(QStringLiteral("ARemoveTagContent"))->setEnabled(shown && !ReadOnly);
    setCellActions(false);
    if (!shown)
        return;
    // Done before the fields are filled, so the style line is read after the flashing border has
    // been taken away again.
    if (action(QStringLiteral("ASelectLight"))->isChecked())
        flashElement(element);
    fillInspector(element, tag);
}

void TFEditorHTML::flashElement(const HtmlElement &element)
{
    // The style attribute goes back as it was written, or away when there was none: inspecting changes
    // nothing of the text.
    const QVariant written = m_bridge->attribute(element, QStringLiteral("style"));
    // Three borders of 33 ms each, about a tenth of a second in all. The event loop lets the page
    // paint each one, with user input held back so that no click changes the element in between.
    for (const char *border : {"1px dashed red", "1px dashed white", "1px dashed black"}) {
        m_bridge->setStyleProperty(element, QStringLiteral("border"), QString::fromLatin1(border));
        QEventLoop pause;
        QTimer::singleShot(33, &pause, &QEventLoop::quit);
        pause.exec(QEventLoop::ExcludeUserInputEvents);
    }
    putBackStyle(element, written);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// A null value means the element had no style attribute, which differs from an empty one.
// writeEditKind passes null as well, to remove the attribute when the style line is blank.
void TFEditorHTML::putBackStyle(const HtmlElement &element, const QVariant &written)
{
    // Set as text first: after a change through the style object the engine writes an emptied style back as
    // style="" unless the attribute itself was set since.
    m_bridge->setAttribute(element, QStringLiteral("style"), written.isNull() ? QString() : written.toString());
    if (written.isNull())
        m_bridge->removeAttribute(element, QStringLiteral("style"));
}

// Reads all attributes in one call to the bridge and hands them out by position: events first,
// then id and class, then the page's fields in kFields order. For a TABLE there are 11 + 2 events,
// so id is at 13, class at 14 and border at 15.
void TFEditorHTML::fillInspector(const HtmlElement &element, const QString &tag)
{
    const TagPage page = pageOf(tag);
    const QStringList events = commonEvents() + page.events;
    QStringList names = events;
    names << QStringLiteral("id") << QStringLiteral("class");
    QList<const InspectorField *> fields;
    for (const InspectorField &f : kFields) {
        if (f.kind == page.kind) {
            fields << &f;
            names << QString::fromLatin1(f.attribute);
        }
    }
    const QVariantList values = m_bridge->attributeValues(element, names);
    ui->VLEEvents->clearRows();
    for (qsizetype i = 0; i < events.size(); ++i)
        ui->VLEEvents->appendRow(events[i], values.value(i).toString());
    ui->DBEID->setText(values.value(events.size()).toString());
    ui->DBEClass->setText(values.value(events.size() + 1).toString());
    ui->DBEStyleLine->setText(m_bridge->styleText(element));

    ui->PCElemControl->setCurrentWidget(ui->TSEmpty);
    ui->PCElemControl->setCurrentWidget(ui->PCElemControl->findChild<QWidget *>(page.page));
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString name = QString::fromLatin1(fields[i]->field);
        QWidget *w = ui->POptions->findChild<QWidget *>(name);
        // The 2 steps over id and class. The list of names above and this offset have to change
        // together.
        const QVariant raw = values.value(events.size() + 2 + i);
        QString value = raw.toString();
        // The size comes from the DOM property, so a picture without width or height attributes
        // still shows the size it has. Source and link need both forms: the text as written and
        // the address the browser resolved.
        if (w == ui->DBEImgWidth || w == ui->DBEImgHeight)
            value = m_bridge->domProperty(element, QString::fromLatin1(fields[i]->attribute)).toString();
        else if (w == ui->DBCBImgSrc || w == ui->DBEAHref)
            value = relativeAddress(
                raw, m_bridge->domProperty(element, QString::fromLatin1(fields[i]->attribute)).toString());
        // The type decides how a value is shown, with DBComboBox tried before the plain combo box.
        // A check box looks only at whether the attribute exists, so an empty noWrap counts as
        // ticked.
        if (auto *combo = qobject_cast<DBComboBox *>(w))
            setComboValue(combo, value);
        else if (auto *combo = qobject_cast<QComboBox *>(w))
            setEditText(combo, value);
        else if (auto *box = qobject_cast<QCheckBox *>(w))
            box->setChecked(!raw.isNull());
        else if (auto *edit = qobject_cast<QLineEdit *>(w); edit && isColorField(name))
            SetColorEditText(edit, value);
        else if (edit)
            edit->setText(value);
    }
    if (page.kind == 12)
        refreshSpanFields();
    if (tag == QLatin1String("TD")) {
        browser()->setBrowserMenu(menu(QStringLiteral("PMVisualTD")));
        fillCellState(element);
    }
}

// Fills the four span fields from the element's style. Besides filling a SPAN page, it runs after
// the style line has been written, so both views of the same style agree.
void TFEditorHTML::refreshSpanFields()
{
    const QStringList style = m_bridge->styleProperties(CurrentElement, spanStyleNames());
    setEditText(ui->DBCBSpanFont, style.value(0));
    setEditText(ui->DBCBSpanSize, style.value(1));
    SetColorEditText(ui->DBESpanColor, CssColorText(style.value(2)));
    SetColorEditText(ui->DBESpanBgColor, CssColorText(style.value(3)));
}

// Only addresses that resolve to a local file are made relative; an http or mailto address stays
// as it was written, and a missing attribute gives an empty text. Letter escapes are decoded
// before the path is shortened.
QString TFEditorHTML::relativeAddress(const QVariant &written, const QString &resolved) const
{
    if (written.isNull() || !resolved.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return written.toString();
    return MakeRelativeURL(DecodeLetterEscapes(resolved));
}

// Each edit restarts the wait: changes at 0, 300 and 600 ms lead to one write at 1100 ms. Only one
// kind can wait at a time, which is why a change of kind writes the earlier one first.
void TFEditorHTML::ScheduleElementApply(int kind)
{
    // Another group waiting is written now: an edit is never dropped for a later one.
    if (TimerHTMLEdit->isActive() && PendingEdit != kind)
        TimerHTMLEditTimer();
    PendingEdit = quint8(kind);
    TimerHTMLEdit->stop();
    TimerHTMLEdit->setInterval(500);
    TimerHTMLEdit->start();
}

void TFEditorHTML::VLEEventsSetEditText()
{
    ScheduleElementApply(0);
}

// Writes the waiting edit, either when the time is up or when called directly to finish it early.
// Stopping the timer first marks the edit as taken and keeps it from firing again. Without a ready
// page or an element the edit is dropped.
void TFEditorHTML::TimerHTMLEditTimer()
{
    TimerHTMLEdit->stop();
    if (!visualReady() || CurrentElement.isNull())
        return;
    writeEditKind(PendingEdit);
    scheduleCommandState();
}

// Writes a whole group from the fields, not just the one that changed, so the fields must still
// show CurrentElement when this runs.
void TFEditorHTML::writeEditKind(int kind)
{
    const HtmlElement element = CurrentElement;
    if (kind == 0) {
        for (const QString &line : ui->VLEEvents->strings()) {
            // Split at the first equals sign, so a handler may contain more of them: "onclick=x=1"
            // gives the name onclick and the value "x=1".
            const int eq = int(line.indexOf(QLatin1Char('=')));
            const QString name = line.left(eq).trimmed();
            if (!name.isEmpty())
                SetElementAttribute(element, name, false, line.mid(eq + 1));
        }
        return;
    }
    if (kind == 1) {
        // Only what the user changed is written: an untouched field adds no attribute and rewrites none.
        const QString style = ui->DBEStyleLine->text();
        // Compared with the element's present style. A text of blanks removes the attribute
        // altogether instead of leaving an empty one.
        if (style != m_bridge->styleText(element)) {
            if (style.trimmed().isEmpty())
                putBackStyle(element, QVariant());
            else
                m_bridge->setStyleText(element, style);
        }
        const QVariantList written =
            m_bridge->attributeValues(element, {QStringLiteral("id"), QStringLiteral("class")});
        const QString id = ui->DBEID->text().trimmed();
        const QString className = ui->DBEClass->text().trimmed();
        // A missing attribute reads as an empty text, so an empty field equals it and no id is
        // added.
        if (id != written.value(0).toString())
            SetElementAttribute(element, QStringLiteral("id"), false, id);
        if (className != written.value(1).toString())
            SetElementAttribute(element, QStringLiteral("class"), false, className);
        refreshSpanFields();
        return;
    }
    // The reverse of kind 1: the span fields are written into the style and the style line is then
    // read again, so that a later write of the line does not bring back old text.
    if (kind == 12) {
        m_bridge->setStyleProperties(element, {{spanStyleNames()[0], ui->DBCBSpanFont->currentText().trimmed()},
                                               {spanStyleNames()[1], ui->DBCBSpanSize->currentText().trimmed()},
                                               {spanStyleNames()[2], ui->DBESpanColor->text().trimmed()},
                                               {spanStyleNames()[3], ui->DBESpanBgColor->text().trimmed()}});
        ui->DBEStyleLine->setText(m_bridge->styleText(element));
        return;
    }
    // Fields the user left alone are written too. This is why setComboValue keeps values its list
    // lacks: otherwise changing a cell's width would lose an unusual align.
    for (const InspectorField &f : kFields) {
        if (f.kind != kind)
            continue;
        QWidget *w = ui->POptions->findChild<QWidget *>(QString::fromLatin1(f.field));
        const QString attribute = QString::fromLatin1(f.attribute);
        // noWrap works by being present, so it is set to an empty text or removed, with no value
        // to read.
        if (auto *box = qobject_cast<QCheckBox *>(w)) {
            if (box->isChecked())
                m_bridge->setAttribute(element, attribute, QString());
            else
                m_bridge->removeAttribute(element, attribute);
            continue;
        }
        SetElementAttribute(element, attribute, f.numeric, fieldValue(w));
    }
}

// Gives the pictures on offer: the page's own addresses in page mode, otherwise the stored paths
// of the row's files in their pos order. Without a saved row, a connection or the table, the list
// is empty.
QStringList TFEditorHTML::LoadElementFiles()
{
    if (PageMode)
        return ImageURLs;
    QStringList files;
    // Only a row of a files table has files; nothing is asked of a table the schema lacks.
    if (FilesTable.isEmpty() || ElementId <= 0 || !DMMain || !DMMain->FIBDatabase ||
        !DMMain->FIBDatabase->isConnected() || !DMMain->FIBDatabase->hasTable(FilesTable))
        return files;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // QSelect belongs to the data module and is shared, so it is closed before use and again
    // afterwards. A failed query gives an empty list and still reaches the lines that close it and
    // restore the cursor.
    FbQuery *q = DMMain->QSelect;
    q->close();
    // A table name cannot be bound as a parameter, so it is joined into the text, after hasTable
    // has found it in the schema.
    q->setSql(QStringLiteral("SELECT id, file_name, upload_time FROM ") + FilesTable +
              QStringLiteral(" WHERE elem_id = :ELEM_ID ORDER BY pos"));
    q->setParam(QStringLiteral("ELEM_ID"), ElementId);
    if (q->exec()) {
        for (; !q->eof(); q->next()) {
            // The folder is derived from the upload time, so a row without one has no path to show
            // and is skipped.
            if (!q->isNull(QStringLiteral("UPLOAD_TIME")))
                files << FileStoreFolder(q->asDateTime(QStringLiteral("UPLOAD_TIME"))) + QLatin1Char('/') +
                             q->asString(QStringLiteral("FILE_NAME"));
        }
    }
    q->close();
    QGuiApplication::restoreOverrideCursor();
    return files;
}

// Lets the user choose a local file and records it for the edited row. The stored path is
// returned; page mode, a cancelled dialog and a failed record all give an empty text, which
// callers take as nothing added.
QString TFEditorHTML::AddElementFile()
{
    if (PageMode || !DMMain)
        return {};
    QFileDialog pick(this);
    pick.setObjectName(QStringLiteral("ODFile"));
    pick.setFileMode(QFileDialog::ExistingFile);
    pick.setNameFilter(QStringLiteral("*.*"));
    if (ModalLayer::execDialog(&pick) != QDialog::Accepted || pick.selectedFiles().isEmpty())
        return {};
    NewFileRecord record;
    record.sourceFile = pick.selectedFiles().constFirst();
    record.table = FilesTable;
    record.userId = UserId;
    record.elemId = ElementId;
    record.kindKey = QStringLiteral("kDescr");
    const AddedFile added = AddFileRecord(*DMMain->QAutoCommit, shopFolder(), record);
    return added.ok() ? added.path : QString();
}

// Sets the path and then emits textChosen itself, as if the user had chosen it from the list. The
// text has to be in place first, because for the background fields the delayed write reads it from
// the combo box, while the picture source is written by its own handler.
void TFEditorHTML::PickElementFile(PictureComboBox *combo)
{
    const QString path = AddElementFile();
    if (path.isEmpty())
        return;
    combo->setEditText(path);
    emit combo->textChosen(path);
}
