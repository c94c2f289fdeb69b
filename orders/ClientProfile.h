#pragma once

#include <QString>
#include <QStringList>

class TDMMain;

// The buyers' profile as the client manager and the order editor offer it.
namespace ClientProfile {

// The value list of a profile field under its parent field's chosen text: the entries whose code begins with
// the code of the parent's entry of that text, in their order; the whole list for a field without a parent
// or with nothing chosen there.
QStringList choicesUnder(TDMMain *dm, qint64 fieldId, const QString &parentContent);

} // namespace ClientProfile
