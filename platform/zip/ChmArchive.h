#pragma once

#include <QString>

#include <functional>

// A compiled help file (chmlib) unpacked into a folder: its pages, pictures and contents file as the files
// they were compiled from. Every name is checked before anything is written: one that would leave the folder
// (also through a link already in it), or entries larger together than the bound, refuse the whole file.
namespace ChmArchive {

struct Limits
{
    qint64 totalBytes = qint64(1) << 30;
    int entries = 200000;
};

// False, with the reason, when the file is no compiled help, an entry is refused, or a file cannot be
// written. progress (done, total) may return false to stop.
bool unpack(const QString &helpFile, const QString &folder, const Limits &limits, QString *error,
            const std::function<bool(int, int)> &progress = {});

} // namespace ChmArchive
