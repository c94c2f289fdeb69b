#pragma once

#include <QString>

// Where the program finds its files. The read-only files (Install.sql, Language/, Cursors/, editor files)
// lie in the program folder beside the executable; KShop.ini, ShopList.ini and the sample shop "DBSample"
// lie there too when that folder is writable, else in the user's config folder. Folders end with "/".
namespace ProgramPaths {

QString programFolder();
QString settingsFolder();
QString appIniFile();   // KShop.ini
QString shopListFile(); // ShopList.ini
QString sampleShopFolder();

// Tests and portable set-ups point the program at another folder; an empty text goes back to the default.
void setProgramFolder(const QString &folder);
void setSettingsFolder(const QString &folder);

QString withSlash(const QString &folder);

} // namespace ProgramPaths
