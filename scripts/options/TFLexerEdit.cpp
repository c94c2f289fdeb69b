/*
 * Edits a working copy of a lexer's code templates and styles on two tabs. Each tab pairs a list
 * with fields that show one entry: the show functions load an entry into the fields and remember
 * its row, and the take functions write the fields back to that row. Whenever the selection moves,
 * the old entry is taken before the new one is shown. OK takes both tabs' open entries before
 * accepting, and edit() then copies the result to the caller. m_showing holds back the taking
 * while the lists are refilled.
 */
#include "scripts/options/TFLexerEdit.h"

#include "platform/editor/SyntaxManager.h"
#include "platform/ui/ModalLayer.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// The working copy; list rows are indexes into its styles and templates, so both must keep the
// same order.
struct TFLexerEdit::Data
{
    SyntaxLexer lexer;
};

namespace {

// Inverse of colorOf: an invalid colour becomes an empty text, which colorOf reads back as an
// invalid colour.
QString colorText(const QColor &c)
{
    return c.isValid() ? c.name() : QString();
}

// An empty text is the highlighter's own colour; anything else must name a colour.
bool colorOf(const QString &text, QColor *out)
{
    if (text.trimmed().isEmpty()) {
        *out = QColor();
        return true;
    }
    // Takes "#FF0000" as well as names such as "red". On failure *out is left alone.
    const QColor c = QColor::fromString(text.trimmed());
    if (!c.isValid())
        return false;
    *out = c;
    return true;
}

QLabel *labelFor(QWidget *buddy, const char *name, const QString &text)
{
    auto *l = new QLabel(text);
    l->setObjectName(QLatin1String(name));
    l->setBuddy(buddy);
    return l;
}

// Returns its argument with its type, so a widget can be created, named and stored in one
// expression.
template<typename T>
T *named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

TFLexerEdit::TFLexerEdit(QWidget *parent) : QDialog(parent), m_data(std::make_shared<Data>())
{
    setObjectName(QStringLiteral("FLexerEdit"));
    setWindowTitle(QStringLiteral("Lexer"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    // Widgets here are created without a parent; the layout or tab widget they are added to gives
    // them one, and with it their owner.
    PCLexer = named(new QTabWidget, "PCLexer");
    layout->addWidget(PCLexer);

    auto *templates = named(new QWidget, "TSTemplates");
    auto *tl = new QHBoxLayout(templates);
    auto *left = new QVBoxLayout;
    LBTemplates = named(new QListWidget, "LBTemplates");
    left->addWidget(LBTemplates);
    auto *buttons = new QHBoxLayout;
    auto *add = named(new QPushButton(QStringLiteral("Add")), "BTemplateAdd");
    auto *remove = named(new QPushButton(QStringLiteral("Delete")), "BTemplateDelete");
    // Otherwise Add or Delete, once focused, would take Enter over from OK.
    add->setAutoDefault(false);
    remove->setAutoDefault(false);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    left->addLayout(buttons);
    tl->addLayout(left, 1);
    auto *form = new QFormLayout;
    ETemplateName = named(new QLineEdit, "ETemplateName");
    ETemplateDescription = named(new QLineEdit, "ETemplateDescription");
    METemplateText = named(new QPlainTextEdit, "METemplateText");
    form->addRow(labelFor(ETemplateName, "LTemplateName", QStringLiteral("Name")), ETemplateName);
    form->addRow(labelFor(ETemplateDescription, "LTemplateDescription", QStringLiteral("Description")),
                 ETemplateDescription);
    form->addRow(labelFor(METemplateText, "LTemplateText", QStringLiteral("Text")), METemplateText);
    tl->addLayout(form, 2);
    PCLexer->addTab(templates, QStringLiteral("Code templates"));

    auto *styles = named(new QWidget, "TSStyles");
    auto *sl = new QHBoxLayout(styles);
    LBStyles = named(new QListWidget, "LBStyles");
    sl->addWidget(LBStyles, 1);
    auto *sf = new QFormLayout;
    EStyleColor = named(new QLineEdit, "EStyleColor");
    EStyleBackground = named(new QLineEdit, "EStyleBackground");
    CBStyleBold = named(new QCheckBox(QStringLiteral("Bold")), "CBStyleBold");
    CBStyleItalic = named(new QCheckBox(QStringLiteral("Italic")), "CBStyleItalic");
    EStyleColor->setPlaceholderText(QStringLiteral("#RRGGBB"));
    EStyleBackground->setPlaceholderText(QStringLiteral("#RRGGBB"));
    sf->addRow(labelFor(EStyleColor, "LStyleColor", QStringLiteral("Colour")), EStyleColor);
    sf->addRow(labelFor(EStyleBackground, "LStyleBackground", QStringLiteral("Background")), EStyleBackground);
    sf->addRow(CBStyleBold);
    sf->addRow(CBStyleItalic);
    sl->addLayout(sf, 1);
    PCLexer->addTab(styles, QStringLiteral("Styles"));

    auto *box = new QDialogButtonBox;
    auto *ok = named(box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), "BOk");
    auto *cancel = named(box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), "BCancel");
    ok->setDefault(true);
    cancel->setAutoDefault(false);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        // Fields are written back only when the selection moves, so the entries still open must be
        // taken before the dialog closes.
        takeStyle();
        takeTemplate();
        accept();
    });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(LBStyles, &QListWidget::currentRowChanged, this, [this](int row) {
        // Must come before showStyle, which overwrites both the fields and the remembered row.
        takeStyle();
        showStyle(row);
    });
    connect(LBTemplates, &QListWidget::currentRowChanged, this, [this](int row) {
        takeTemplate();
        showTemplate(row);
    });
    connect(add, &QPushButton::clicked, this, &TFLexerEdit::addTemplate);
    connect(remove, &QPushButton::clicked, this, &TFLexerEdit::removeTemplate);
    resize(640, 420);
    LoadLanguageSet(this, LangMessages, MainServices::language());
}

// The lexer must not be null; it is replaced on OK and left as it was on Cancel.
bool TFLexerEdit::edit(QWidget *parent, SyntaxLexer *lexer, Page page)
{
    TFLexerEdit dialog(parent);
    dialog.setLexer(*lexer);
    dialog.showPage(page);
    if (ModalLayer::execDialog(&dialog) != QDialog::Accepted)
        return false;
    *lexer = dialog.lexer();
    return true;
}

void TFLexerEdit::setLexer(const SyntaxLexer &lexer)
{
    m_data->lexer = lexer;
    // Keeps only the part before the first ": ", so a second call turns "Lexer: PHP" into "Lexer:
    // HTML" rather than adding to it.
    setWindowTitle(windowTitle().section(QStringLiteral(": "), 0, 0) + QStringLiteral(": ") + lexer.name);
    // The remembered rows belong to the former lexer; with -1 nothing from the fields can be
    // written into the new one.
    m_style = m_template = -1;
    // Clearing and filling the lists can raise currentRowChanged, whose handlers would otherwise
    // take fields.
    m_showing = true;
    LBStyles->clear();
    for (const SyntaxStyle &s : lexer.styles)
        LBStyles->addItem(s.name.isEmpty() ? QString::number(s.number) : s.name);
    LBTemplates->clear();
    for (const CodeTemplate &t : lexer.templates)
        LBTemplates->addItem(t.name);
    m_showing = false;
    LBStyles->setCurrentRow(lexer.styles.isEmpty() ? -1 : 0);
    LBTemplates->setCurrentRow(lexer.templates.isEmpty() ? -1 : 0);
    // An empty list stays at row -1 and sends no signal, so the fields are shown explicitly to be
    // blanked and disabled.
    showStyle(LBStyles->currentRow());
    showTemplate(LBTemplates->currentRow());
}

// Holds only what has been taken: text still in the fields is missing until the selection moves or
// OK is pressed.
SyntaxLexer TFLexerEdit::lexer() const
{
    return m_data->lexer;
}

void TFLexerEdit::showPage(Page page)
{
    // The enum value is used as the tab index, so Page and the order of the addTab calls must
    // agree.
    PCLexer->setCurrentIndex(int(page));
}

void TFLexerEdit::showStyle(int row)
{
    // Remembered even when out of range; takeStyle checks it again and then does nothing.
    m_style = row;
    const bool any = row >= 0 && row < m_data->lexer.styles.size();
    for (QWidget *w : std::initializer_list<QWidget *>{EStyleColor, EStyleBackground, CBStyleBold, CBStyleItalic})
        w->setEnabled(any);
    // Without a valid row, a default style empties the fields.
    const SyntaxStyle s = any ? m_data->lexer.styles.at(row) : SyntaxStyle();
    EStyleColor->setText(colorText(s.color));
    EStyleBackground->setText(colorText(s.background));
    CBStyleBold->setChecked(s.bold);
    CBStyleItalic->setChecked(s.italic);
}

void TFLexerEdit::takeStyle()
{
    if (m_showing || m_style < 0 || m_style >= m_data->lexer.styles.size())
        return;
    SyntaxStyle &s = m_data->lexer.styles[m_style];
    QColor c;
    // A text that names no colour keeps the colour the style had.
    if (colorOf(EStyleColor->text(), &c))
        s.color = c;
    // Judged apart from the text colour, so one bad text does not lose the other. An emptied field
    // clears the colour.
    if (colorOf(EStyleBackground->text(), &c))
        s.background = c;
    s.bold = CBStyleBold->isChecked();
    s.italic = CBStyleItalic->isChecked();
}

void TFLexerEdit::showTemplate(int row)
{
    m_template = row;
    // As with styles, a row outside the list disables the fields and blanks them.
    const bool any = row >= 0 && row < m_data->lexer.templates.size();
    for (QWidget *w : std::initializer_list<QWidget *>{ETemplateName, ETemplateDescription, METemplateText})
        w->setEnabled(any);
    const CodeTemplate t = any ? m_data->lexer.templates.at(row) : CodeTemplate();
    ETemplateName->setText(t.name);
    ETemplateDescription->setText(t.description);
    METemplateText->setPlainText(t.text);
}

void TFLexerEdit::takeTemplate()
{
    if (m_showing || m_template < 0 || m_template >= m_data->lexer.templates.size())
        return;
    CodeTemplate &t = m_data->lexer.templates[m_template];
    t.name = ETemplateName->text().trimmed();
    t.description = ETemplateDescription->text();
    t.text = METemplateText->toPlainText();
    // The list shows a copy of the name, which has to follow the edit.
    if (QListWidgetItem *item = LBTemplates->item(m_template))
        item->setText(t.name);
}

void TFLexerEdit::addTemplate()
{
    // Saves the open entry while m_template still points to it.
    takeTemplate();
    const QString name = LangText(LangMessages, QStringLiteral("NewTemplate"));
    // Appended before the list gets its item, so that selecting the new row finds an entry to
    // show.
    m_data->lexer.templates << CodeTemplate{name.isEmpty() ? QStringLiteral("new") : name, QString(), QString()};
    // The open entry is already saved; this keeps the row change below from taking it a second
    // time.
    m_template = -1;
    LBTemplates->addItem(m_data->lexer.templates.last().name);
    LBTemplates->setCurrentRow(LBTemplates->count() - 1);
    ETemplateName->setFocus();
    // The first typed character then replaces the provisional name.
    ETemplateName->selectAll();
}

void TFLexerEdit::removeTemplate()
{
    const int row = LBTemplates->currentRow();
    if (row < 0 || row >= m_data->lexer.templates.size())
        return;
    // After the removal this row number belongs to the next template, and a take would overwrite
    // it with the deleted one's fields.
    m_template = -1;
    m_data->lexer.templates.removeAt(row);
    // takeItem hands over ownership, so the item has to be deleted here.
    delete LBTemplates->takeItem(row);
    // The signal sent during takeItem can carry a row counted before the removal. With three
    // templates and row 1 deleted, it can report 2 though the selection ends at 1, so the settled
    // row is shown again.
    showTemplate(LBTemplates->currentRow());
}
