/*
 * Keeps the set name that LoadLanguageSet later turns into a file name.
 */
#include "shell/LanguageFrame.h"

LanguageFrame::LanguageFrame(const QString &languageSetName, QWidget *parent)
    : QFrame(parent), m_setName(languageSetName)
{
}
