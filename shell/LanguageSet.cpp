/*
 * Gives windows their texts from XML language files, styles their grids and formats message texts.
 * LoadLanguageSet settles the default locale, has the grids styled, then streams the window's file
 * through applyFile, which collects messages in a list and passes other entries by way of
 * findComponent to ApplyLanguageElement. Embedded language frames then go through applyFile with
 * their own file and list. LangText and LangMessage look keys up in such a list, and LangMessage
 * fills the text with FormatMessage before showing it. The default QLocale is shared state that
 * number formatting reads at the time of the call.
 */
#include "shell/LanguageSet.h"

#include "platform/ui/ColorText.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBDateTimeEdit.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/DBNumberEdit.h"
#include "platform/ui/ModalLayer.h"
#include "platform/ui/RadioGroup.h"
#include "shell/GridRoutines.h"
#include "shell/LanguageFrame.h"
#include "shell/PlatformProbes.h"
#include "shell/ProgramPaths.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QQueue>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBox>
#include <QTreeView>
#include <QTreeWidget>
#include <QXmlStreamReader>

namespace {

const QString kLineBreak = QStringLiteral("#13");

// The breaks become bare carriage returns here. LangMessage turns them into line feeds before
// showing, while LangText hands them out as they are.
QString withBreaks(const QString &value)
{
    QString text = value;
    return text.replace(kLineBreak, QStringLiteral("\r"));
}

// The lines of a value split at "#13"; a trailing break adds no empty line.
QStringList linesOf(const QString &value)
{
    // Splitting an empty text would give one empty string, and a combo box would then get a blank
    // item.
    if (value.isEmpty())
        return {};
    QStringList lines = value.split(kLineBreak);
    // "A#13B#13" splits into "A", "B" and an empty text, and gives two lines. Just one empty text
    // is dropped, so "A#13#13" still ends in a blank line.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void errorBox(const QString &text)
{
    ModalLayer::messageBox(QApplication::activeWindow(), text, QStringLiteral("Error"),
                           ModalLayer::MbOk | ModalLayer::MbIconError);
}

// A widget without the property yields an invalid QVariant, which reads as 0, so untagged widgets
// are styled.
bool isTag33(const QObject *o)
{
    return o->property("tag").toInt() == 33;
}

// Compares the exact class name, unlike qobject_cast: a subclass with its own Q_OBJECT reports
// another name and does not match.
bool hasClass(const QObject *o, const char *name)
{
    return qstrcmp(o->metaObject()->className(), name) == 0;
}

// The component of that name within a window or frame; an embedded language frame keeps its own
// components, as it takes their texts from its own file.
QObject *findComponent(QObject *root, const QString &name)
{
    // Objects without a name have an empty objectName, so an empty search name would hit the first
    // unnamed child.
    if (name.isEmpty())
        return nullptr;
    // Searches level by level, so of two components with the same name the one nearer the root
    // wins. The name test comes before the frame test: a language frame can be found by its own
    // name, but nothing inside it can.
    QQueue<QObject *> queue;
    queue.enqueue(root);
    while (!queue.isEmpty()) {
        QObject *o = queue.dequeue();
        for (QObject *child : o->children()) {
            if (child->objectName() == name)
                return child;
            if (!qobject_cast<LanguageFrame *>(child))
                queue.enqueue(child);
        }
    }
    return nullptr;
}

// The search is recursive, so a language frame nested inside another one is listed too.
QList<LanguageFrame *> framesOf(QWidget *window)
{
    QList<LanguageFrame *> frames;
    for (LanguageFrame *f : window->findChildren<LanguageFrame *>())
        frames << f;
    return frames;
}

// The object's real class decides here, not the type written in the file. The special classes are
// tried before the plain widget case because menus, labels, buttons and group boxes are widgets
// too and would end up with a window title. False means the object is neither an action nor a
// widget.
bool setCaption(QObject *target, const QString &text)
{
    if (auto *action = qobject_cast<QAction *>(target)) {
        action->setText(text);
        return true;
    }
    if (auto *menu = qobject_cast<QMenu *>(target)) {
        menu->setTitle(text);
        return true;
    }
    if (auto *label = qobject_cast<QLabel *>(target)) {
        label->setText(text);
        return true;
    }
    if (auto *button = qobject_cast<QAbstractButton *>(target)) {
        button->setText(text);
        return true;
    }
    if (auto *group = qobject_cast<QGroupBox *>(target)) {
        group->setTitle(text);
        return true;
    }
    auto *widget = qobject_cast<QWidget *>(target);
    if (!widget)
        return false;
    // A page of a tab widget or tool box shows its caption on its tab.
    if (auto *stack = qobject_cast<QStackedWidget *>(widget->parentWidget())) {
        // QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the page's
        // grandparent. A page of a stack that stands alone falls through to the steps below.
        if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget())) {
            tabs->setTabText(tabs->indexOf(widget), text);
            return true;
        }
    }
    // QToolBox wraps its pages in scroll areas, so the box is several parents up. indexOf knows
    // just the page itself: for a widget deeper inside a page it gives -1, and the search ends at
    // that nearest box.
    for (QWidget *p = widget->parentWidget(); p; p = p->parentWidget()) {
        if (auto *box = qobject_cast<QToolBox *>(p)) {
            const int at = box->indexOf(widget);
            if (at >= 0) {
                box->setItemText(at, text);
                return true;
            }
            break;
        }
    }
    // What is left takes the text as its window title, and the entry counts as applied.
    widget->setWindowTitle(text);
    return true;
}

// The label that names an edit: the label whose buddy it is, or its label in a form layout.
QLabel *labelOf(QWidget *edit)
{
    // The search covers the whole window because a label need not share the edit's parent. A buddy
    // is preferred to a form row.
    QWidget *top = edit->window();
    for (QLabel *l : top->findChildren<QLabel *>()) {
        if (l->buddy() == edit)
            return l;
    }
    for (QFormLayout *form : top->findChildren<QFormLayout *>()) {
        if (auto *l = qobject_cast<QLabel *>(form->labelForField(edit)))
            return l;
    }
    return nullptr;
}

// Reads a language file entry by entry, applying each as it comes, so that a broken entry or a broken
// tail of the file leaves what came before in place. False at the first failure.
bool applyFile(QWidget *target, QStringList &messages, const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    // Steps into the root element, whose name is not checked.
    if (!xml.readNextStartElement())
        return false;
    bool inEntries = false;
    bool entriesDone = false;
    while (!xml.atEnd() && !entriesDone) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // Until ELEMENT is met, its sibling sections are skipped whole. Once inside, each
            // start element is taken as an entry, whatever its tag is called.
            if (!inEntries) {
                if (xml.name() == QLatin1String("ELEMENT"))
                    inEntries = true;
                else
                    xml.skipCurrentElement();
                continue;
            }
            const QXmlStreamAttributes a = xml.attributes();
            LanguageEntry e{a.value(QLatin1String("type")).toString(), a.value(QLatin1String("name")).toString(),
                            a.value(QLatin1String("value")).toString(), a.value(QLatin1String("column")).toString(),
                            a.value(QLatin1String("num")).toString()};
            // Moves the reader to the entry's end tag, so the loop does not see that tag. The next
            // end element it meets inside ELEMENT is therefore the one of ELEMENT itself.
            xml.skipCurrentElement();
            // Checked before the entry is used, so one that is cut off midway is not applied.
            if (xml.hasError())
                return false;
            // Stored as "name=text". The lookups split at the first "=", so the text may contain
            // that sign but the name may not.
            if (e.type == QLatin1String("Message")) {
                messages << e.name + QLatin1Char('=') + withBreaks(e.value);
            } else if (e.type == QLatin1String("TForm")) {
                // The entry's name is not looked at: findComponent searches below the target and
                // would not return the window itself.
                target->setWindowTitle(e.value);
            } else if (QObject *component = findComponent(target, e.name)) {
                // A name that matches no component is passed over silently, but a component that
                // refuses its entry ends the reading here, and the entries after it are not
                // applied.
                if (!ApplyLanguageElement(component, e))
                    return false;
            }
        } else if (token == QXmlStreamReader::EndElement && inEntries) {
            entriesDone = true; // the end of ELEMENT: the rest of the file is not ours
        }
    }
    // An XML error counts only if it comes before the end of ELEMENT. A well-formed file without
    // an ELEMENT section returns true with nothing applied.
    return !xml.hasError() || entriesDone;
}

// Uses the default locale, which SetProgramLocale sets. In English, 1234.5 with 2 decimals gives
// "1,234.50" when grouped and "1234.50" when not.
QString formatNumber(double v, int decimals, bool grouped)
{
    QLocale l;
    if (!grouped)
        l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(v, 'f', decimals);
}

} // namespace

QLocale::Language LanguageOf(const QString &languageName)
{
    // Starts past AnyLanguage because that value is the answer for an unknown name. Case does not
    // matter, so "russian" finds Russian.
    for (int l = QLocale::AnyLanguage + 1; l <= QLocale::LastLanguage; ++l) {
        const auto language = QLocale::Language(l);
        if (QLocale::languageToString(language).compare(languageName, Qt::CaseInsensitive) == 0)
            return language;
    }
    return QLocale::AnyLanguage;
}

void SetProgramLocale(const QString &languageName)
{
    const QLocale::Language language = LanguageOf(languageName);
    if (language == QLocale::AnyLanguage)
        return;
    // The default must change before the loop, because QLocale() there reads it.
    QLocale::setDefault(QLocale(language));
    // A window takes the default locale when it is made and hands it to its children: those made before
    // take it now.
    for (QWidget *w : QApplication::topLevelWidgets())
        w->setLocale(QLocale());
}

// The folder is joined without a separator, so programFolder() has to end in one. "English" and
// "FMain" give "Language/English/FMain.xml" below it.
QString LanguageFileName(const QString &languageName, const QString &setName)
{
    return ProgramPaths::programFolder() + QStringLiteral("Language/") + languageName + QLatin1Char('/') + setName +
           QStringLiteral(".xml");
}

bool ApplyLanguageElement(QObject *component, const LanguageEntry &e)
{
    static const QStringList captionTypes = {
        QStringLiteral("TLabel"),        QStringLiteral("TPanel"),    QStringLiteral("TButton"),
        QStringLiteral("TBitBtn"),       QStringLiteral("TCheckBox"), QStringLiteral("TRadioButton"),
        QStringLiteral("TDBCheckBoxEh"), QStringLiteral("TGroupBox"), QStringLiteral("TRadioGroup"),
        QStringLiteral("TTabSheet"),     QStringLiteral("TMenuItem"), QStringLiteral("TForm")};
    const QString &type = e.type;
    if (captionTypes.contains(type))
        return setCaption(component, e.value);
    if (type == QLatin1String("TLabeledEdit")) {
        auto *edit = qobject_cast<QWidget *>(component);
        // Null for an object that is not a widget as well as for an edit without a label. Both
        // refuse the entry.
        QLabel *label = edit ? labelOf(edit) : nullptr;
        if (!label)
            return false;
        label->setText(e.value);
        return true;
    }
    if (type == QLatin1String("TAction")) {
        auto *action = qobject_cast<QAction *>(component);
        if (!action)
            return false;
        // The caption types above set just an action's text, while this type replaces its tool tip
        // and status tip too.
        action->setText(e.value);
        action->setToolTip(e.value);
        action->setStatusTip(e.value);
        return true;
    }
    if (type == QLatin1String("TDBComboBoxEh")) {
        if (auto *combo = qobject_cast<DBComboBox *>(component)) {
            combo->setItems(linesOf(e.value));
            return true;
        }
        auto *combo = qobject_cast<QComboBox *>(component);
        if (!combo)
            return false;
        // The choice is kept by position, as the texts change with the language. clear() loses it
        // and addItems() would select row 0 by itself, so it is always set again: index 2 survives
        // three new items, but with two items it becomes -1, no choice.
        const int keep = combo->currentIndex();
        combo->clear();
        combo->addItems(linesOf(e.value));
        combo->setCurrentIndex(keep < combo->count() ? keep : -1);
        return true;
    }
    if (type == QLatin1String("RGItems")) {
        if (auto *group = qobject_cast<RadioGroup *>(component)) {
            group->setItems(linesOf(e.value));
            return true;
        }
        auto *box = qobject_cast<QGroupBox *>(component);
        if (!box)
            return false;
        const QStringList lines = linesOf(e.value);
        const QList<QRadioButton *> buttons = box->findChildren<QRadioButton *>();
        // Lines go to the buttons in the order findChildren returns them. With three buttons and
        // two lines the third button keeps its text, and surplus lines are ignored.
        for (int i = 0; i < buttons.size() && i < lines.size(); ++i)
            buttons[i]->setText(lines[i]);
        return true;
    }
    if (type == QLatin1String("TMemo")) {
        const QString text = linesOf(e.value).join(QLatin1Char('\n'));
        if (auto *memo = qobject_cast<QPlainTextEdit *>(component)) {
            memo->setPlainText(text);
            return true;
        }
        if (auto *memo = qobject_cast<QTextEdit *>(component)) {
            memo->setPlainText(text);
            return true;
        }
        return false;
    }
    if (type == QLatin1String("TSaveDialog") || type == QLatin1String("TOpenDialog")) {
        auto *dialog = qobject_cast<QDialog *>(component);
        if (!dialog)
            return false;
        dialog->setWindowTitle(e.value);
        return true;
    }
    if (type == QLatin1String("TitleCaption")) {
        const QStringList titles = linesOf(e.value);
        if (auto *table = qobject_cast<QTableWidget *>(component)) {
            // The table only grows, because labels beyond its last column would be dropped. With
            // fewer titles than columns the remaining headers stay as they are.
            if (table->columnCount() < titles.size())
                table->setColumnCount(int(titles.size()));
            table->setHorizontalHeaderLabels(titles);
            return true;
        }
        if (auto *tree = qobject_cast<QTreeWidget *>(component)) {
            tree->setHeaderLabels(titles);
            return true;
        }
        return false;
    }
    if (type == QLatin1String("ColumnTitle") || type == QLatin1String("SubColumnTitle") ||
        type == QLatin1String("PickList")) {
        auto *grid = qobject_cast<DBGrid *>(component);
        // Something that is not a grid gives -1 as well, so one test covers a wrong component and
        // an unknown column.
        const int at = grid ? GridColumnIndex(grid, e.column) : -1;
        if (at < 0)
            return false;
        DBGridColumn *column = grid->column(at);
        if (type == QLatin1String("ColumnTitle")) {
            column->setTitle(e.value);
        } else if (type == QLatin1String("PickList")) {
            column->setPickList(linesOf(e.value));
        } else {
            bool ok = false;
            // The number counts from 0: with two drop-down columns "0" and "1" are accepted, while
            // "2", an empty text or a word refuses the entry.
            const int num = e.num.trimmed().toInt(&ok);
            if (!ok || num < 0 || num >= column->dropDownColumns().size())
                return false;
            column->dropDownColumns()[num].title = e.value;
        }
        return true;
    }
    if (type == QLatin1String("SpecRow")) {
        auto *combo = qobject_cast<LookupListCombo *>(component);
        // The combo must already have its special entry. The file can rename it but does not
        // create it.
        if (!combo || !combo->hasSpecialEntry())
            return false;
        combo->setSpecialEntryText(e.value);
        return true;
    }
    if (type == QLatin1String("BoxColumnTitle")) {
        auto *combo = qobject_cast<DBLookupComboBox *>(component);
        const int at = combo ? LookupColumnIndex(combo, e.column) : -1;
        if (at < 0)
            return false;
        combo->setColumnTitle(at, e.value);
        return true;
    }
    // True, because false would make applyFile stop at the first entry of an unknown type and lose
    // the ones after it.
    return true;
}

void ApplyGridLook(QWidget *window, const TDBGridSetupOptions &options)
{
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // The tag exempts this widget alone. Its children are in the list by themselves and need
        // their own tag.
        if (isTag33(w))
            continue;
        if (hasClass(w, "DBGrid")) {
            auto *grid = static_cast<DBGrid *>(w);
            const auto colour = [](const QString &text) { return ColorText::toColor(text); };
            // A text that gives no valid colour leaves the grid's present cell colour alone. The
            // row and footer colours follow the same rule.
            if (colour(options.Color).isValid())
                grid->setCellColor(colour(options.Color));
            if (colour(options.EvenRowColor).isValid())
                grid->setEvenRowColor(colour(options.EvenRowColor));
            if (colour(options.OddRowColor).isValid())
                grid->setOddRowColor(colour(options.OddRowColor));
            grid->setFixedColor(colour(options.FixedColor));
            if (colour(options.FooterColor).isValid())
                grid->setFooterColor(colour(options.FooterColor));
            // ApplyMyFont starts from the grid's present font and colour, and the pair is then set
            // together. Title and footer reuse the same two variables, so they must be loaded
            // afresh before each call.
            QFont font = grid->cellFont();
            QColor color = grid->cellFontColor();
            ApplyMyFont(font, color, options.Font);
            grid->setCellFont(font, color);
            font = grid->titleFont();
            color = grid->titleFontColor();
            ApplyMyFont(font, color, options.TitleFont);
            grid->setTitleFont(font, color);
            font = grid->footerFont();
            color = grid->footerFontColor();
            ApplyMyFont(font, color, options.FooterFont);
            grid->setFooterFont(font, color);
            // A height below 1 means the grid keeps its own.
            if (options.RowHeight >= 1)
                grid->setRowHeight(options.RowHeight);
            if (options.TitleHeight >= 1)
                grid->setTitleHeight(options.TitleHeight);
            // Does not depend on the options: each grid that gets this far is set to it.
            grid->setEditActions(DBGrid::EditCopy);
        } else if (hasClass(w, "QTreeView") || hasClass(w, "QTreeWidget")) {
            PlatformProbes::SetExplorerTheme(w);
        } else if (hasClass(w, "DBEdit") || hasClass(w, "DBNumberEdit") || hasClass(w, "DBDateTimeEdit") ||
                   hasClass(w, "DBComboBox")) {
            ApplyMyFont(w, options.Font);
        }
    }
}

// The locale is set only when the language differs, which spares a pass over the top-level windows
// at each load. A name Qt does not know also counts as different, but SetProgramLocale then
// returns without changing anything.
void LoadLanguageSet(QWidget *window, QStringList &messages, const LanguageContext &context)
{
    // A window's language is the program's: its formats too, also for a window loaded without the main one.
    if (LanguageOf(context.languageName) != QLocale().language())
        SetProgramLocale(context.languageName);
    PlatformProbes::SetVistaFont(window);
    // Writes through the context's pointer into the options that other windows read, so the main
    // window has to be loaded before them for its look to reach them.
    if (window->objectName() == QLatin1String("FMain") && context.gridOptions) {
        if (!ReadGridOptions(LanguageFileName(context.languageName, QStringLiteral("GlobalOptions")),
                             PlatformProbes::IsVista(), *context.gridOptions))
            errorBox(QStringLiteral("Can't load global options from \"GlobalOptions.xml\"!"));
    }
    // Without shared options a default set goes in, so tree views still get their theme and grids
    // their edit actions.
    ApplyGridLook(window, context.gridOptions ? *context.gridOptions : TDBGridSetupOptions());

    // The lookups take the first line with a key, so lines left from an earlier load would win
    // over the new ones.
    messages.clear();
    // A failure is only reported: entries already applied stay, and the frames below are still
    // loaded.
    if (!applyFile(window, messages, LanguageFileName(context.languageName, window->objectName())))
        errorBox(QStringLiteral("Can't load language set for form \"") + window->objectName() + QStringLiteral("\"!"));

    // Each frame fails or succeeds alone, with its own error box, and its messages go to its own
    // list instead of the window's.
    for (LanguageFrame *frame : framesOf(window)) {
        if (!applyFile(frame, frame->LangMessages, LanguageFileName(context.languageName, frame->languageSetName())))
            errorBox(QStringLiteral("Can't load language set for form \"") + frame->languageSetName() +
                     QStringLiteral(".xml\"!"));
    }
}

// Splits at the first "=", so "Ask=a=b" gives "a=b" for "ask". A missing key and a key with no
// text both come back empty.
QString LangText(const QStringList &messages, const QString &key)
{
    for (const QString &line : messages) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

int LangMessage(const QStringList &messages, const QString &key, const QVariantList &args, const QString &caption,
                int flags, QWidget *parent)
{
    // The search is done here and not through LangText because an empty text must still show a
    // box, while a missing key must not.
    bool found = false;
    QString format;
    for (const QString &line : messages) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).compare(key, Qt::CaseInsensitive) == 0) {
            format = line.mid(eq + 1);
            found = true;
            break;
        }
    }
    if (!found)
        return 3;
    QString text = FormatMessage(format, args);
    // Runs after the arguments are filled in, so breaks inside them are converted too. The pair
    // "\r\n" must go first, or its "\r" would become a second line feed.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return ModalLayer::messageBox(parent ? parent : QApplication::activeWindow(), text, caption, flags, key);
}

// Walks the format once, with i as the place in the text and next as the argument to use. What
// cannot be read as a placeholder is copied as written, so a faulty format does not fail.
QString FormatMessage(const QString &format, const QVariantList &args)
{
    QString out;
    // An index such as "%1:s" moves this position for good: "%1:s %s" with a, b, c gives "b c".
    int next = 0;
    const int n = int(format.size());
    int i = 0;
    while (i < n) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        // Remembers where the "%" stands, so that the whole placeholder can be copied unchanged if
        // it proves unusable.
        const int start = i++;
        if (i < n && format[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        // %[index:][-][width][.precision]type; "*" takes a width or precision from the arguments.
        bool broken = false;
        // Leaves -1 when no number stands here. A "*" uses up an argument, so "%*d" with 5 and 42
        // gives 42 padded to five places. If no argument is left for it, the placeholder is marked
        // broken.
        const auto number = [&](int &value) {
            value = -1;
            if (i < n && format[i] == QLatin1Char('*')) {
                ++i;
                if (next < args.size())
                    value = args[next++].toInt();
                else
                    broken = true;
                return;
            }
            int v = 0;
            bool any = false;
            while (i < n && format[i].isDigit()) {
                v = v * 10 + format[i].digitValue();
                any = true;
                ++i;
            }
            if (any)
                value = v;
        };
        // The first number may be an index or a width, and only a following colon tells which. In
        // "%5d" it is the width; in "%1:5d" the 1 is the index and the width is read afterwards.
        int first = -1;
        number(first);
        if (i < n && format[i] == QLatin1Char(':')) {
            ++i;
            if (first >= 0)
                next = first;
            first = -1;
        }
        bool left = false;
        if (i < n && format[i] == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        // In "%-8s" no number comes before the minus sign, so the width is read here, after it.
        int width = first;
        if (width < 0)
            number(width);
        int precision = -1;
        if (i < n && format[i] == QLatin1Char('.')) {
            ++i;
            number(precision);
        }
        // Copies from the "%" through the type letter when the text ends early or an argument is
        // lacking: "%5.2f" without arguments stays "%5.2f", and "100%" keeps its last sign.
        // Arguments taken by "*" stay used, and so does a jump by index.
        if (i >= n || broken || next >= args.size()) {
            out += format.mid(start, qMax(1, qMin(i + 1, n) - start));
            i = qMin(i + 1, n);
            continue;
        }
        // Type letters work in either case, so "%S" equals "%s".
        const QChar type = format[i++].toLower();
        const QVariant arg = args[next];
        QString piece;
        bool ok = false;
        switch (type.unicode()) {
        case 'd':
        case 'u': {
            const qlonglong v = arg.toLongLong(&ok);
            // toLongLong rounds a double, so the result is compared with the argument. 2.0 counts
            // as a whole number, while 2.5 rounds to 3, differs, and is written by toString(), as
            // is a text that is not a number.
            const bool integral = ok && (arg.typeId() != QMetaType::Double || arg.toDouble() == double(v));
            if (integral) {
                piece = QString::number(v < 0 && type == QLatin1Char('u') ? qulonglong(v) : v);
                // Precision is the least number of digits here: "%.3d" with 7 gives "007".
                if (precision > 0) {
                    const bool neg = piece.startsWith(QLatin1Char('-'));
                    QString digits = neg ? piece.mid(1) : piece;
                    digits = digits.rightJustified(precision, QLatin1Char('0'));
                    piece = neg ? QLatin1Char('-') + digits : digits;
                }
            } else {
                piece = arg.toString();
            }
            break;
        }
        case 'f':
        case 'n':
        case 'm':
        case 'e':
        case 'g': {
            const double v = arg.toDouble(&ok);
            if (!ok) {
                piece = arg.toString();
            } else if (type == QLatin1Char('e')) {
                // Precision counts all digits, hence one less after the point: "%.3e" with 1234.5
                // gives "1.23E+03". QString::number ignores the locale, so the decimal sign is a
                // point in any language.
                piece = QString::number(v, 'E', precision < 0 ? 14 : qMax(0, precision - 1));
            } else if (type == QLatin1Char('g')) {
                piece = QLocale().toString(v, 'g', precision < 0 ? 15 : precision);
            } else {
                // Only "f" leaves out the group separators. "n" and "m" come out alike, without a
                // currency sign.
                piece = formatNumber(v, precision < 0 ? 2 : precision, type != QLatin1Char('f'));
            }
            break;
        }
        case 'x':
        case 'p': {
            const qulonglong v = arg.toULongLong(&ok);
            piece = ok ? QString::number(v, 16).toUpper() : arg.toString();
            // "%.4x" with 255 gives "00FF", and "%p" pads to at least eight digits, "000000FF".
            if (ok && precision > 0)
                piece = piece.rightJustified(precision, QLatin1Char('0'));
            if (ok && type == QLatin1Char('p'))
                piece = piece.rightJustified(8, QLatin1Char('0'));
            break;
        }
        case 's':
            piece = arg.toString();
            // For text the precision is a maximum: "%.3s" cuts "abcdef" to "abc", and 0 leaves
            // nothing.
            if (precision >= 0)
                piece.truncate(precision);
            break;
        default:
            // Not a placeholder type: the text stays as written and no argument is used.
            out += format.mid(start, i - start);
            // Goes on with the while loop and so skips the step to the next argument: "5% of %s"
            // still has its first argument for the "%s".
            continue;
        }
        ++next;
        // Width only pads and does not cut. "%-5s" puts the three spaces after "ab", "%5s" before
        // it.
        if (width > piece.size())
            piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
        out += piece;
    }
    return out;
}
