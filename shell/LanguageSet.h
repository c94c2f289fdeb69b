#pragma once

#include "shell/GridStyles.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>

class QObject;
class QWidget;

// What the language loader takes from the main window: the name of the language folder and the grid look.
// The main window holds both; for the main window itself ("FMain") the loader fills the grid look from
// "GlobalOptions.xml", for every other window it applies it. Without a grid look windows keep their own.
struct LanguageContext
{
    QString languageName = QStringLiteral("Russian");
    TDBGridSetupOptions *gridOptions = nullptr;
};

// One entry of a language file.
struct LanguageEntry
{
    QString type;
    QString name;
    QString value;
    QString column;
    QString num;
};

// The language of a language set's name ("Russian", "English": the sets are named as Qt names languages in
// English); QLocale::AnyLanguage when Qt knows none of that name.
QLocale::Language LanguageOf(const QString &languageName);
// The program's dates, numbers and money follow its language, not the desktop's locale: the default locale
// becomes the language's (its main country's formats), for every window made from then on and for those made
// before. A language Qt does not know keeps the desktop's.
void SetProgramLocale(const QString &languageName);

// "Language/" + language + "/" + set + ".xml" in the program folder.
QString LanguageFileName(const QString &languageName, const QString &setName);

// Gives a window its texts: the grid look, then its language file (named after the window's object name)
// whose "Message" entries become the window's message list and whose other entries go to the components
// of those names; then the file of every embedded language frame. The program's locale follows the language
// (SetProgramLocale). A file that cannot be read, or an entry
// that cannot be applied, shows the error box; what came before it stays and the window goes on with it.
void LoadLanguageSet(QWidget *window, QStringList &messages, const LanguageContext &context);
// Applies one entry to a component by the entry's type; false when the component cannot take it (a grid
// entry naming no column, an entry type the component has no place for). Unknown types are ignored.
bool ApplyLanguageElement(QObject *component, const LanguageEntry &entry);
// The restyling step: grids, data edits, number edits, date-time edits and combo boxes of the window take
// the grid look; tree views the explorer look. Components whose "tag" property is 33 keep their own look.
void ApplyGridLook(QWidget *window, const TDBGridSetupOptions &options);

// The text of a message key (keys are matched without regard to case, the first line with it wins), or
// an empty text.
QString LangText(const QStringList &messages, const QString &key);
// Shows the key's text, formatted with the arguments, in a message box with the caption and box style
// given (16, 48, 64, 49, 65, 53, 20, 36, 52, 68, 35, 51, ...), and returns the button pressed (1 OK,
// 2 Cancel, 4 Retry, 6 Yes, 7 No). A missing key shows nothing and returns 3.
int LangMessage(const QStringList &messages, const QString &key, const QVariantList &args, const QString &caption,
                int flags, QWidget *parent = nullptr);
// Fills a format text's placeholders ("%s", "%d", "%5.2f", "%1:s", "%%" ...) with the arguments in order.
// A placeholder without an argument stays as it is written; arguments left over are ignored.
QString FormatMessage(const QString &format, const QVariantList &args);
