#pragma once

#include <QIcon>
#include <QList>

class QTreeWidget;
class QTreeWidgetItem;

// The icons of topic trees, by the image numbers the tree routines give topic nodes: 0 the shop's root
// topic, 1 a goods topic, 2 a link topic, 3 any other topic, and 3 more for the same kinds when hidden.
// Image 26 is an entry of an alternative tree (it stands for a topic), image 27 the mark of the topic where a
// window's current goods row lives; the numbers between stand for no icon.
QList<QIcon> TopicImages();
// A folder of that colour (dotted and faint when hidden), as trees show folders.
QIcon FolderIcon(const QColor &colour, bool hidden = false);

// A goods topic hidden from the site: the kind the quick topic commands may rename and delete.
constexpr int HiddenGoodsTopicImage = 4;
constexpr int AltTopicImage = 26;
constexpr int TopicMarkImage = 27;

// Gives the node the mark; its own image comes back with UnmarkTopicNodes.
void MarkTopicNode(QTreeWidgetItem *node);
// Every marked node of the tree gets its own image back.
void UnmarkTopicNodes(QTreeWidget *tree);
// Where a window's current goods row lives: the tree loses its selection and its old marks, and the node of
// the topic gets the mark, its branch opened and scrolled to (none: nothing is marked).
void MarkTopicOf(QTreeWidget *tree, qint64 topicId);
