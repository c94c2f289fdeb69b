#pragma once

#include <QIcon>
#include <QList>

// The images of the site tree and the file tabs, by kind: 0 group, 1 template, 2 PHP module, 3 HTML page,
// 4 style sheet, 5 JavaScript, 9 PHP script, 11 the other group, 12 picture folder, 13 picture, 14 a tab
// without a file. Numbers of no kind have an empty icon.
const QList<QIcon> &ScriptImages();
QIcon ScriptImage(int kind);
// A small mark drawn as an icon (the non-printing characters' "¶").
QIcon ScriptMarkImage(const QString &mark);
// A padlock: the encoding of a file.
QIcon ScriptLockImage();
