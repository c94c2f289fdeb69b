#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

// Every message box and modal dialog of the program goes through here, so tests can answer them in advance
// and read back what was shown.
namespace ModalLayer {

// Button codes as the program's callers test them.
enum Button { IdOk = 1, IdCancel = 2, IdAbort = 3, IdRetry = 4, IdIgnore = 5, IdYes = 6, IdNo = 7 };

// Box style values: the low nibble chooses the buttons, the next the icon, the third the default button
// (the one Enter presses: the first unless a second or third is named). A question whose Yes deletes or
// replaces something names No: a stray Enter must not destroy.
enum Style {
    MbOk = 0x00,
    MbOkCancel = 0x01,
    MbAbortRetryIgnore = 0x02,
    MbYesNoCancel = 0x03,
    MbYesNo = 0x04,
    MbRetryCancel = 0x05,
    MbIconError = 0x10,
    MbIconQuestion = 0x20,
    MbIconWarning = 0x30,
    MbIconInformation = 0x40,
    MbDefButton2 = 0x100,
    MbDefButton3 = 0x200,
    // Yes deletes or replaces: Yes and No, No the default.
    MbDestructiveQuestion = MbYesNo | MbIconQuestion | MbDefButton2,
    MbDestructiveWarning = MbYesNo | MbIconWarning | MbDefButton2,
};

struct ShownBox
{
    QString key; // the message key when the box showed a keyed message, else empty
    QString title;
    QString text; // as the box showed it when it closed
    int style = 0;
    int result = 0;
    QString details;
};

// Shows a message box with the style value's buttons and icon; the text is plain text, never markup.
// Details, when given, are behind the box's details button, in a text that scrolls.
// Returns the pressed button's code (the Escape/close answer is Cancel, or No for Yes/No boxes).
int messageBox(QWidget *parent, const QString &text, const QString &title, int style, const QString &key = {},
               const QString &details = {});
// Gives the innermost open box shown with the key a new text and details (news that join a box the user has
// not answered yet); false when no such box is open.
bool setOpenBoxText(const QString &key, const QString &text, const QString &details = {});

// Runs a dialog modally; returns its result code.
int execDialog(QDialog *dialog);

// Asks for one line of text; false when the user cancels.
bool inputBox(QWidget *parent, const QString &title, const QString &prompt, QString *text);

// The answer of a box closed without a button: Cancel, No for Yes/No boxes, OK for a lone OK.
int escapeAnswer(int style);
// While the program ends nobody is asked: every box gives its Escape answer and every dialog is rejected
// at once, without showing.
void setEnding(bool on);
bool ending();
// Closes the boxes and dialogs open now (every modal dialog of the program), as Escape does.
void closeOpen();
// The boxes, dialogs and input boxes running now, one inside the other.
int openCount();

// For tests: answers for the next boxes (a button code each) and dialogs (a function that may fill the
// dialog and returns its result). Without a queued answer a box or dialog runs for real. A box or dialog
// shown with answering switched on and no answer left fails loudly instead of waiting for a person.
void pushBoxAnswer(int button);
void pushDialogAnswer(std::function<int(QDialog *)> answer);
// An input box answer: the text typed, or a null QString for Cancel.
void pushInputAnswer(const QString &text);
void setAnswering(bool on);
bool answering();
void clearAnswers();
QList<ShownBox> shownBoxes();
QStringList shownKeys();
QStringList shownDialogs(); // object names of the dialogs run
void clearShown();

} // namespace ModalLayer
