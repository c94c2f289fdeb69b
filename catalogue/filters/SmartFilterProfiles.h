#pragma once

#include "catalogue/filters/FilterPack.h"

#include <QString>

class QComboBox;

// A host window's combo of smart filter profiles: a first entry that chooses none (data "nil"), then the
// names stored in the host's profile file. Both fill it without signals and leave the host to update what
// follows the choice (its refresh action) from the combo's index.
namespace SmartFilterProfiles {

// The combo filled again from the file (a file that cannot be read gives no names), the first entry chosen.
void fill(QComboBox *combo, const QString &profileFile, const QString &noneCaption);

// The smart filter shown over the packs to compose a request (filter and goods modes off); afterwards the
// combo is filled again and shows the profile the dialog ended on. Returns the dialog's result.
int request(QComboBox *combo, const QString &profileFile, TFilterPacks packs, const QString &noneCaption);

} // namespace SmartFilterProfiles
