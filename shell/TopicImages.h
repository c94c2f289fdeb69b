#pragma once

#include <QIcon>
#include <QList>

// The icons of topic trees, by the image numbers the tree routines give topic nodes: 0 the shop's root
// topic, 1 a goods topic, 2 a link topic, 3 any other topic, and 3 more for the same kinds when hidden.
QList<QIcon> TopicImages();
// A folder of that colour (dotted and faint when hidden), as trees show folders.
QIcon FolderIcon(const QColor &colour, bool hidden = false);
