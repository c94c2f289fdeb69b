#pragma once

#include <QString>

struct zip;

// Names and targets shared by the archive classes.
namespace ZipPaths {

// An entry's name as text: UTF-8 when the archive says so or the bytes are UTF-8, else the OEM code page
// of older archives (866). Folders end in "/" as stored; "\" stays as written.
QString entryName(zip *archive, quint64 index);

// Where an entry goes below a folder (its canonical path), with the folders on the way made. False, with
// the reason, when the way leaves the folder, also through a link already inside it, or the target is a
// link.
bool prepareTarget(const QString &canonicalRoot, const QString &relative, bool isFolder, QString *target,
                   QString *error);

} // namespace ZipPaths
