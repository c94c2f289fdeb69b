/*
 * Shows completion rows in a small top-level window while the editor keeps the keyboard. execute()
 * fixes the word's start and measures the columns, refilter() fills the rows and place() positions
 * them; cursor moves in the editor then run refilter() again for as long as the list is visible.
 * Keys arrive through eventFilter(), and choose() replaces the text between m_start and the caret.
 * m_start is -1 while no word is tracked, and m_shown translates a list row into an index of
 * m_items. setLists() has to come before execute(), which refuses an empty item list.
 */
#include "platform/editor/CompletionPopup.h"

#include "platform/editor/SyntaxEditor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>

namespace {

constexpr int kLinesShown = 12;
constexpr int kColumnGap = 12;
constexpr int kImageSize = 16;
// Holds the display line with its markers, so the item's ordinary text can stay the text to
// insert.
constexpr int LineRole = Qt::UserRole + 1;

// The looks of the styles the display lines name.
struct PieceLook
{
    QColor color;
    bool bold = false;
    bool italic = false;
};

PieceLook lookOf(int style)
{
    switch (style) {
    case 1:
        return {QColor(0x80, 0x80, 0x80), false, true};
    case 2:
        return {QColor(0x00, 0x00, 0x80), true, false};
    case 3:
        return {QColor(0x00, 0x66, 0x00), false, false};
    case 4:
        return {QColor(0x70, 0x70, 0x70), false, true};
    case 7:
        return {QColor(0x80, 0x00, 0x80), false, false};
    case 8:
        return {QColor(0x00, 0x70, 0x70), false, false};
    case 9:
        return {QColor(0x90, 0x00, 0x00), false, false};
    case 10:
        return {QColor(0x50, 0x50, 0x50), false, false};
    case 11:
        return {QColor(0x00, 0x60, 0x90), false, true};
    default:
        // An invalid colour tells paint() to use the palette's text colour; style 0 ends up here.
        return {};
    }
}

QFont fontOf(const QFont &base, const PieceLook &look)
{
    QFont f = base;
    f.setBold(look.bold);
    f.setItalic(look.italic);
    return f;
}

// Must agree with how far paint() moves x: an image takes 16 + 4 = 20 pixels, and text is measured
// in its own bold or italic font. Otherwise the columns execute() computes would not fit what is
// drawn.
int pieceWidth(const QFont &base, const DisplayPiece &p)
{
    if (p.image >= 0)
        return kImageSize + 4;
    return QFontMetrics(fontOf(base, lookOf(p.style))).horizontalAdvance(p.text);
}

class DisplayLineDelegate : public QStyledItemDelegate
{
public:
    explicit DisplayLineDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

    // May be empty; an image piece then draws an empty icon but still takes up its space.
    std::function<QIcon(int)> images;
    // Pixel offset of each column from the row's text start, refreshed by execute() before the
    // rows are filled.
    QList<int> columnLeft;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        // With the text cleared, the style draws the background and selection but not the plain
        // item underneath the pieces.
        o.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
        const bool selected = option.state & QStyle::State_Selected;
        const QList<DisplayPiece> pieces = ParseDisplayLine(index.data(LineRole).toString());
        // No piece has column -1, so the first one sets x even when it is in column 0.
        int column = -1;
        int x = option.rect.left() + 3;
        painter->save();
        for (const DisplayPiece &p : pieces) {
            if (p.column != column) {
                column = p.column;
                // qMax keeps x from jumping back over pieces already drawn when a column's content
                // reaches beyond the next column's start.
                x = qMax(x, option.rect.left() + 3 + columnLeft.value(column));
            }
            if (p.image >= 0) {
                const QIcon icon = images ? images(p.image) : QIcon();
                icon.paint(painter, QRect(x, option.rect.top() + (option.rect.height() - kImageSize) / 2, kImageSize,
                                          kImageSize));
                x += kImageSize + 4;
                continue;
            }
            const PieceLook look = lookOf(p.style);
            painter->setFont(fontOf(option.font, look));
            // Selection wins over the style's colour, so every piece of a selected row contrasts
            // with the highlight.
            painter->setPen(selected || !look.color.isValid() ? option.palette.color(
                                                                    selected ? QPalette::HighlightedText : QPalette::Text)
                                                              : look.color);
            const QRect r(x, option.rect.top(), option.rect.right() - x, option.rect.height());
            painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, p.text);
            x += pieceWidth(option.font, p);
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QSize s = QStyledItemDelegate::sizeHint(option, index);
        // At least 18 pixels, which leaves one above and one below a 16 pixel image; place()
        // applies the same minimum.
        return {s.width(), qMax(s.height(), kImageSize + 2)};
    }
};

} // namespace

// Style and column carry over from piece to piece until a marker changes them. "\S2\ab\T\cd" gives
// "ab" with style 2 in column 0, then "cd" with style 2 in column 1.
QList<DisplayPiece> ParseDisplayLine(const QString &line)
{
    QList<DisplayPiece> pieces;
    DisplayPiece current;
    const auto flush = [&]() {
        // Markers standing side by side produce no empty text pieces.
        if (!current.text.isEmpty())
            pieces << current;
        current.text.clear();
    };
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('\\')) {
            const int end = line.indexOf(QLatin1Char('\\'), i + 1);
            // Without a closing backslash the code stays empty, no marker matches, and the
            // backslash is kept as text. The same happens with an unknown code, whose characters
            // are then read one by one.
            const QString code = end > i ? line.mid(i + 1, end - i - 1) : QString();
            bool number = false;
            const int n = code.mid(1).toInt(&number);
            if (code == QLatin1String("T")) {
                flush();
                ++current.column;
                // Leaves i on the closing backslash, which the loop's ++i then steps over.
                i = end;
                continue;
            }
            if (code.startsWith(QLatin1Char('S')) && number) {
                flush();
                current.style = n;
                i = end;
                continue;
            }
            if (code.startsWith(QLatin1Char('I')) && number) {
                flush();
                // A copy takes the image number, so current.image stays -1 and the text that
                // follows is not taken for an image.
                DisplayPiece image = current;
                image.image = n;
                pieces << image;
                i = end;
                continue;
            }
        }
        current.text += c;
    }
    flush();
    return pieces;
}

CompletionPopup::CompletionPopup(SyntaxEditor *memo, const QString &objectName)
    : QObject(memo), m_memo(memo), m_view(new QListWidget(memo))
{
    setObjectName(objectName);
    m_view->setObjectName(objectName + QStringLiteral("List"));
    // The window must not take the focus: eventFilter() sees the keys because they still go to the
    // memo, and a FocusOut of the memo closes the list.
    m_view->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    m_view->setAttribute(Qt::WA_ShowWithoutActivating);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows share one height, which lets place() compute the list's height from row 0.
    m_view->setUniformItemSizes(true);
    m_view->setItemDelegate(new DisplayLineDelegate(m_view));
    connect(m_view, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { choose(m_view->row(item)); });
    memo->installEventFilter(this);
    connect(memo, &QsciScintilla::cursorPositionChanged, this, [this]() {
        // Without this check a cursor move would bring back a list that refilter() hid for lack of
        // matches, since m_start is still set then.
        if (isShowing())
            refilter();
    });
}

CompletionPopup::~CompletionPopup() = default;

void CompletionPopup::setLists(const QStringList &items, const QStringList &displayLines, const QStringList &keys)
{
    m_items = items;
    m_lines = displayLines;
    m_keys = keys;
}

void CompletionPopup::setEnabled(bool on)
{
    m_enabled = on;
    if (!on)
        close();
}

bool CompletionPopup::isShowing() const
{
    return m_view->isVisible();
}

// Resetting m_start makes typedWord(), refilter() and choose() give up until the next execute().
// m_shown keeps the rows of the last fill.
void CompletionPopup::close()
{
    m_view->hide();
    m_start = -1;
}

QString CompletionPopup::typedWord() const
{
    if (!m_memo || m_start < 0)
        return {};
    const long caret = long(m_memo->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    if (caret < m_start)
        return {};
    // text() takes byte positions too, so both ends go in unconverted.
    return m_memo->text(int(m_start), int(caret));
}

bool CompletionPopup::execute(int typedLength)
{
    // Drops the previous word first, so a refusal below leaves nothing open.
    close();
    if (!m_enabled || !m_memo || m_items.isEmpty())
        return false;
    const long caret = long(m_memo->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    long start = caret;
    // typedLength counts characters but positions count bytes, so each step crosses one whole
    // character. With "né" before a caret at byte 3 and a length of 2, start goes 3, 1, 0.
    for (int i = 0; i < typedLength && start > 0; ++i)
        start = long(m_memo->SendScintilla(QsciScintillaBase::SCI_POSITIONBEFORE, start));
    m_start = start;
    auto *delegate = static_cast<DisplayLineDelegate *>(m_view->itemDelegate());
    delegate->images = m_images;
    // The columns line up across every line of the list.
    QList<int> widths;
    // Measures all items, not just the matching ones, so the columns stay in place while the list
    // narrows.
    for (int i = 0; i < m_items.size(); ++i) {
        QList<int> lineWidths;
        for (const DisplayPiece &p : ParseDisplayLine(m_lines.value(i, m_items[i]))) {
            // A line can skip a column with two "\T\" in a row; the skipped one gets width 0.
            while (lineWidths.size() <= p.column)
                lineWidths << 0;
            lineWidths[p.column] += pieceWidth(m_view->font(), p);
        }
        for (int c = 0; c < lineWidths.size(); ++c) {
            if (widths.size() <= c)
                widths << 0;
            widths[c] = qMax(widths[c], lineWidths[c]);
        }
    }
    delegate->columnLeft.clear();
    int left = 0;
    for (int w : widths) {
        // Widths of 40 and 100 put the columns at 0 and 52 and leave left at 164. The stored line
        // width is then 188, which place() raises to its minimum of 200.
        delegate->columnLeft << left;
        left += w + kColumnGap;
    }
    m_view->setProperty("lineWidth", left + 24);
    refilter();
    return isShowing() || !m_shown.isEmpty();
}

void CompletionPopup::refilter()
{
    if (m_start < 0 || !m_memo)
        return;
    const long caret = long(m_memo->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    const QString word = typedWord();
    // Typing past the word (a blank, a bracket) or moving before its start ends the list.
    bool inWord = caret >= m_start;
    // An empty word passes the loop, and since every key starts with an empty text, all items
    // show.
    for (const QChar c : word)
        inWord = inWord && (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-'));
    if (!inWord) {
        close();
        return;
    }
    m_shown.clear();
    m_view->clear();
    for (int i = 0; i < m_items.size(); ++i) {
        const QString key = m_keys.value(i, m_items[i]);
        if (!key.startsWith(word, Qt::CaseInsensitive))
            continue;
        // Appended in step with the list's rows, so row r of the view is item m_shown[r].
        m_shown << i;
        auto *item = new QListWidgetItem(m_items[i], m_view);
        item->setData(LineRole, m_lines.value(i, m_items[i]));
    }
    if (m_shown.isEmpty()) {
        // Hidden but not closed: m_start stays, yet cursor moves are ignored from here on, and the
        // list returns with the next execute().
        m_view->hide();
        return;
    }
    // The first match is current at once, so Enter takes it without an arrow key.
    m_view->setCurrentRow(0);
    place();
    m_view->show();
}

void CompletionPopup::place()
{
    const long caret = long(m_memo->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    const int x = int(m_memo->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, caret));
    const int y = int(m_memo->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, caret));
    const int lineHeight = int(m_memo->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL, 0L));
    const int rowHeight = qMax(m_view->sizeHintForRow(0), kImageSize + 2);
    const int rows = qMin(int(m_shown.size()), kLinesShown);
    const int width = qBound(200, m_view->property("lineWidth").toInt(), 900);
    const int height = rows * rowHeight + 2 * m_view->frameWidth();
    QPoint at = m_memo->viewport()->mapToGlobal(QPoint(x, y + lineHeight));
    if (const QScreen *screen = m_memo->screen()) {
        const QRect area = screen->availableGeometry();
        // Flips the list above the caret's line when it would pass the screen's bottom. With the
        // line's top at 1000, a line height of 20 and a list 216 high, y goes from 1020 to 784,
        // and the list ends at 1000.
        if (at.y() + height > area.bottom())
            at.setY(at.y() - lineHeight - height);
        // The inner qMax keeps the upper bound from falling below the lower one when the list is
        // wider than the screen.
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - width)));
    }
    m_view->setGeometry(QRect(at, QSize(width, height)));
}

bool CompletionPopup::choose(int shownRow)
{
    if (!m_memo || shownRow < 0 || shownRow >= m_shown.size() || m_start < 0)
        return false;
    // Index and item are copied before the edit, so they stay valid if a slot reacting to the
    // changed text calls setLists().
    const int index = m_shown[shownRow];
    const QString item = m_items[index];
    const long caret = long(m_memo->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    m_memo->SendScintilla(QsciScintillaBase::SCI_SETSEL, m_start, caret);
    // Closed before the replacement, because that moves the caret and would otherwise run
    // refilter() on the finished word.
    close();
    m_memo->replaceSelectedText(item);
    emit chosen(index, item);
    return true;
}

// Returning true keeps a key from the memo, so Enter adds no line and the arrows do not move the
// caret while the list is open.
bool CompletionPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_memo || !isShowing())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
        // Falls through to the base class, so the memo still receives the event.
        close();
    } else if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const int row = m_view->currentRow();
        // One row less than a full page, so a row of the old page remains in view.
        const int page = kLinesShown - 1;
        switch (key->key()) {
        case Qt::Key_Escape:
            close();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            choose(row);
            return true;
        case Qt::Key_Up:
            m_view->setCurrentRow(qMax(0, row - 1));
            return true;
        case Qt::Key_Down:
            m_view->setCurrentRow(qMin(m_view->count() - 1, row + 1));
            return true;
        case Qt::Key_PageUp:
            m_view->setCurrentRow(qMax(0, row - page));
            return true;
        case Qt::Key_PageDown:
            m_view->setCurrentRow(qMin(m_view->count() - 1, row + page));
            return true;
        default:
            // Other keys reach the memo as usual; if they move the caret, the cursor signal
            // refilters the list.
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
