#pragma once

#include <QString>
#include <QStringList>

// What the two SQL consoles keep in the shop folder's "Scripts.xml": the variables of each console as
// "name=value" lines and the texts of their twenty query tabs (0 to 9 the server console's, 10 to 19 the
// local console's).
//
//     <Profile>
//       <VarsSQL Set="lines"/> <LocalVarsSQL Set="lines"/>
//       <ServerSQL><SQL Command="text of tab 1"/> ... ten of them</ServerSQL>
//       <LocalSQL><SQL Command="..."/> ... ten of them</LocalSQL>
//     </Profile>
struct ConsoleProfile
{
    static constexpr int Tabs = 10;
    static constexpr int Slots = 2 * Tabs;

    QStringList serverVars;
    QStringList localVars;
    QStringList queries = QStringList(Slots);

    // Reads the file into the profile in document order and stops at its first fault: what was read before
    // it stays, the rest keeps what the profile held. False when the file is missing or has a fault.
    bool load(const QString &file);
    // Writes the whole profile (through a temporary file, so a failed write leaves the old one).
    bool save(const QString &file) const;
};
