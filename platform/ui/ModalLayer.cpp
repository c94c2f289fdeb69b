/*
 * Runs message boxes, dialogs and input boxes, and keeps a record of them. Each call first looks
 * whether the program is ending and then answers as Escape would; next it takes a queued answer if
 * there is one; only then does it wait for the user. All of this shares one State for the process.
 * Real boxes also stand in a list while they run, so that setOpenBoxText can reach them from code
 * running inside their event loop.
 */
#include "platform/ui/ModalLayer.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QList>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>
#include <QStyle>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// A box running now, as a later text may change it.
struct OpenBox
{
    QString key;
    QPointer<QMessageBox> box;
    // Kept as the caller gave it, before line breaks are converted, because it goes into the
    // record when the box closes.
    QString text;
    QString details;
};

// Answers wait in one queue per kind and are used in the order they were pushed. With answering
// on, an empty queue ends the program instead of opening a window.
struct State
{
    QList<OpenBox> openBoxes;
    QList<int> boxAnswers;
    QList<std::function<int(QDialog *)>> dialogAnswers;
    QList<QString> inputAnswers;
    QList<ModalLayer::ShownBox> shown;
    QStringList dialogs;
    bool answering = false;
    bool ending = false;
    // Counts nested windows too; queued answers do not raise it.
    int open = 0;
};

State &state()
{
    static State s;
    return s;
}

// Counts a box or dialog as open while it runs.
class OpenGuard
{
public:
    OpenGuard() { ++state().open; }
    ~OpenGuard() { --state().open; }
    OpenGuard(const OpenGuard &) = delete;
    OpenGuard &operator=(const OpenGuard &) = delete;
};

[[noreturn]] void unanswered(const QString &what)
{
    // Written out before the abort so that the log names the box or dialog that had no answer.
    std::fprintf(stderr, "ModalLayer: no test answer for %s\n", qPrintable(what));
    std::abort();
}

} // namespace

namespace {

// Message texts break lines with a carriage return; Qt breaks them at line feeds.
QString boxLines(QString text)
{
    // The pair goes first; otherwise a CR LF would turn into two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

int ModalLayer::messageBox(QWidget *parent, const QString &text, const QString &title, int style, const QString &key,
                           const QString &details)
{
    ShownBox box{key, title, text, style, 0, details};
    State &s = state();
    // Returns before anything is recorded, unlike execDialog and inputBox, which note their name
    // first.
    if (s.ending)
        return escapeAnswer(style);
    if (!s.boxAnswers.isEmpty() || s.answering) {
        if (s.boxAnswers.isEmpty())
            unanswered(QStringLiteral("message box ") + (key.isEmpty() ? text : key));
        // The queued number is returned as it is, without being matched to the buttons of the
        // style.
        box.result = s.boxAnswers.takeFirst();
        s.shown << box;
        return box.result;
    }

    QMessageBox mb(parent);
    mb.setWindowTitle(title);
    // Keeps characters such as < in a message from being read as markup.
    mb.setTextFormat(Qt::PlainText);
    mb.setText(boxLines(text));
    if (!details.isEmpty())
        mb.setDetailedText(boxLines(details));
    // The style packs three choices: the low four bits pick the buttons, the next four the icon
    // and the next four the default button.
    switch (style & 0xF0) {
    case MbIconError:
        mb.setIcon(QMessageBox::Critical);
        break;
    case MbIconQuestion:
        mb.setIcon(QMessageBox::Question);
        break;
    case MbIconWarning:
        mb.setIcon(QMessageBox::Warning);
        break;
    case MbIconInformation:
        mb.setIcon(QMessageBox::Information);
        break;
    default:
        mb.setIcon(QMessageBox::NoIcon);
        break;
    }
    // Pairs each Qt button with the answer callers expect. The order matters, as the default
    // button is picked by its position here.
    QList<QPair<QMessageBox::StandardButton, int>> buttons;
    switch (style & 0x0F) {
    case MbOkCancel:
        buttons = {{QMessageBox::Ok, IdOk}, {QMessageBox::Cancel, IdCancel}};
        break;
    case MbAbortRetryIgnore:
        buttons = {{QMessageBox::Abort, IdAbort}, {QMessageBox::Retry, IdRetry}, {QMessageBox::Ignore, IdIgnore}};
        break;
    case MbYesNoCancel:
        buttons = {{QMessageBox::Yes, IdYes}, {QMessageBox::No, IdNo}, {QMessageBox::Cancel, IdCancel}};
        break;
    case MbYesNo:
        buttons = {{QMessageBox::Yes, IdYes}, {QMessageBox::No, IdNo}};
        break;
    case MbRetryCancel:
        buttons = {{QMessageBox::Retry, IdRetry}, {QMessageBox::Cancel, IdCancel}};
        break;
    default:
        buttons = {{QMessageBox::Ok, IdOk}};
        break;
    }
    QMessageBox::StandardButtons all;
    for (const auto &b : buttons)
        all |= b.first;
    mb.setStandardButtons(all);
    // A number past the last button falls back to the last one. For Yes and No, 0x100 gives 1 and
    // so No; 0x300 gives 3, which is cut to 1.
    const qsizetype defaultButton = std::min<qsizetype>((style >> 8) & 0x0F, buttons.size() - 1);
    mb.setDefaultButton(buttons.at(defaultButton).first);
    // Wide enough for its caption: the window manager cuts a caption longer than the box's title bar (a bold
    // text beside the icon and the three buttons).
    if (auto *grid = qobject_cast<QGridLayout *>(mb.layout())) {
        QFont bold = mb.font();
        bold.setBold(true);
        const int caption =
            QFontMetrics(bold).horizontalAdvance(title) + 4 * mb.style()->pixelMetric(QStyle::PM_TitleBarHeight) + 24;
        // An empty item across a new last row forces the width. A caption of 200 pixels with a
        // title bar 30 high asks for 200 + 120 + 24 = 344.
        grid->addItem(new QSpacerItem(caption, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    // Cancel takes Escape where there is one, then No or OK. Abort, Retry and Ignore are left to
    // Qt's own choice.
    const bool hasCancel = std::any_of(buttons.begin(), buttons.end(), [](auto b) { return b.second == IdCancel; });
    if (hasCancel)
        mb.setEscapeButton(QMessageBox::Cancel);
    else if ((style & 0x0F) == MbYesNo)
        mb.setEscapeButton(QMessageBox::No);
    else if ((style & 0x0F) == MbOk)
        mb.setEscapeButton(QMessageBox::Ok);
    int pressed = 0;
    {
        const OpenGuard open;
        s.openBoxes << OpenBox{key, &mb, text, details};
        pressed = mb.exec();
        // Boxes opened from within this one have ended by now, so the last entry is this box's
        // own, with any text it was given meanwhile.
        const OpenBox last = s.openBoxes.takeLast();
        box.text = last.text;
        box.details = last.details;
    }
    // Stands when the box was closed without a button, since pressed then matches none of the
    // pairs.
    box.result = escapeAnswer(style);
    for (const auto &b : buttons) {
        if (pressed == b.first)
            box.result = b.second;
    }
    s.shown << box;
    return box.result;
}

bool ModalLayer::setOpenBoxText(const QString &key, const QString &text, const QString &details)
{
    QList<OpenBox> &open = state().openBoxes;
    // Searched from the newest, so of two open boxes with the same key the inner one changes.
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (it->key != key || !it->box)
            continue;
        it->text = text;
        it->details = details;
        it->box->setText(boxLines(text));
        // Empty details are passed on only to remove details the box already shows.
        if (!details.isEmpty() || !it->box->detailedText().isEmpty())
            it->box->setDetailedText(boxLines(details));
        return true;
    }
    return false;
}

int ModalLayer::execDialog(QDialog *dialog)
{
    State &s = state();
    s.dialogs << dialog->objectName();
    if (s.ending) {
        // Leaves the dialog's own result equal to the returned one, as exec would.
        dialog->setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    if (!s.dialogAnswers.isEmpty() || s.answering) {
        if (s.dialogAnswers.isEmpty())
            unanswered(QStringLiteral("dialog ") + dialog->objectName());
        // Taken off the queue before it runs, so a dialog opened by the answer itself gets the
        // next one.
        auto answer = s.dialogAnswers.takeFirst();
        // The answer works on a visible dialog, and what it returns becomes the dialog's result.
        dialog->show();
        const int r = answer(dialog);
        dialog->hide();
        dialog->setResult(r);
        return r;
    }
    const OpenGuard open;
    return dialog->exec();
}

bool ModalLayer::inputBox(QWidget *parent, const QString &title, const QString &prompt, QString *text)
{
    State &s = state();
    s.dialogs << QStringLiteral("InputBox");
    if (s.ending)
        return false;
    if (!s.inputAnswers.isEmpty() || s.answering) {
        if (s.inputAnswers.isEmpty())
            unanswered(QStringLiteral("input box ") + prompt);
        const QString answer = s.inputAnswers.takeFirst();
        // A null string stands for Cancel and leaves the caller's text alone; an empty string that
        // is not null counts as an OK with nothing typed.
        if (answer.isNull())
            return false;
        *text = answer;
        return true;
    }
    bool ok = false;
    const OpenGuard open;
    const QString typed = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, *text, &ok);
    if (ok)
        *text = typed;
    return ok;
}

int ModalLayer::escapeAnswer(int style)
{
    switch (style & 0x0F) {
    case MbOk:
        return IdOk;
    case MbYesNo:
        return IdNo;
    // Also the answer for styles that have no Cancel button, such as Abort, Retry and Ignore.
    default:
        return IdCancel;
    }
}

void ModalLayer::setEnding(bool on)
{
    // Set before the windows close, so a box that the closing code tries to open is answered at
    // once.
    state().ending = on;
    if (on)
        closeOpen();
}

bool ModalLayer::ending()
{
    return state().ending;
}

void ModalLayer::closeOpen()
{
    // A box closed so answers as Escape does: its exec returns no button of its own.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(w);
        // Dialogs that are hidden or not modal are left alone. Rejecting only asks an exec to end;
        // it returns once control is back in its event loop.
        if (dialog && dialog->isVisible() && dialog->isModal())
            dialog->reject();
    }
}

int ModalLayer::openCount()
{
    return state().open;
}

void ModalLayer::pushInputAnswer(const QString &text)
{
    state().inputAnswers << text;
}

void ModalLayer::pushBoxAnswer(int button)
{
    state().boxAnswers << button;
}

void ModalLayer::pushDialogAnswer(std::function<int(QDialog *)> answer)
{
    state().dialogAnswers << std::move(answer);
}

void ModalLayer::setAnswering(bool on)
{
    // Turning this off does not empty the queues, and answers still in them are used before any
    // window opens.
    state().answering = on;
}

bool ModalLayer::answering()
{
    return state().answering;
}

void ModalLayer::clearAnswers()
{
    // Only the queues are emptied; the answering switch and the record of what was shown stay.
    state().boxAnswers.clear();
    state().dialogAnswers.clear();
    state().inputAnswers.clear();
}

QList<ModalLayer::ShownBox> ModalLayer::shownBoxes()
{
    // Boxes are recorded when they are answered, so one opened from within another comes before
    // it.
    return state().shown;
}

QStringList ModalLayer::shownKeys()
{
    QStringList keys;
    for (const ShownBox &b : state().shown)
        keys << b.key;
    return keys;
}

QStringList ModalLayer::shownDialogs()
{
    // Names are noted on opening, so an outer dialog comes before its inner ones; input boxes
    // appear as InputBox.
    return state().dialogs;
}

void ModalLayer::clearShown()
{
    state().shown.clear();
    state().dialogs.clear();
}
