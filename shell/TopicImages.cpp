/*
 * Draws the 16 by 16 icons of topic trees at run time and moves a pin mark from node to node. The
 * mark is an ordinary image number: marking saves the node's own number under OwnImageRole and
 * then shows TopicMarkImage, and unmarking reads the saved number back. MarkTopicOf joins the two,
 * clearing old marks before it looks for the new node. The numbers index the list from
 * TopicImages, so a tree shows the right icons once that list has been given to it through
 * SetTreeImages.
 */
#include "shell/TopicImages.h"

#include "shell/TreeRoutines.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

QIcon folder(const QColor &colour, bool hidden, bool root)
{
    if (!root)
        return FolderIcon(colour, hidden);
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour.darker(160), 1));
    p.setBrush(colour);
    QPainterPath house;
    house.moveTo(8, 1.5);
    house.lineTo(14.5, 7.5);
    house.lineTo(12.5, 7.5);
    house.lineTo(12.5, 14.5);
    house.lineTo(3.5, 14.5);
    house.lineTo(3.5, 7.5);
    house.lineTo(1.5, 7.5);
    house.closeSubpath();
    p.drawPath(house);
    return QIcon(pixmap);
}

// A goods topic with a red pin over it.
QIcon mark()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    folder(QColor(0x3A, 0x7B, 0xD5), false, false).paint(&p, 0, 0, 16, 16);
    p.setPen(QPen(QColor(0x80, 0x10, 0x10), 1));
    p.setBrush(QColor(0xE0, 0x20, 0x20));
    p.drawEllipse(QRectF(8.5, 0.5, 7, 7));
    p.drawLine(QPointF(12, 7.5), QPointF(12, 11.5));
    return QIcon(pixmap);
}

// A violet folder with an arrow: it stands for a topic of the main tree.
QIcon altEntry()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    FolderIcon(QColor(0x8E, 0x5B, 0xC8)).paint(&p, 0, 0, 16, 16);
    p.setPen(QPen(Qt::white, 1.6));
    p.drawLine(QPointF(5, 11), QPointF(10.5, 7));
    p.drawLine(QPointF(10.5, 7), QPointF(7.5, 7));
    p.drawLine(QPointF(10.5, 7), QPointF(10.5, 9.5));
    return QIcon(pixmap);
}

// The node's own image while it carries the mark.
constexpr int OwnImageRole = TreeImageRole + 1;

} // namespace

QIcon FolderIcon(const QColor &colour, bool hidden)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = colour;
    if (hidden)
        fill.setAlpha(90);
    // The outline takes its shade from colour, not from fill, so the reduced alpha of a hidden
    // folder leaves the outline as strong as before.
    p.setPen(QPen(colour.darker(160), 1, hidden ? Qt::DotLine : Qt::SolidLine));
    p.setBrush(fill);
    QPainterPath shape;
    shape.moveTo(1.5, 3.5);
    shape.lineTo(6, 3.5);
    shape.lineTo(7.5, 5);
    shape.lineTo(14.5, 5);
    shape.lineTo(14.5, 13.5);
    shape.lineTo(1.5, 13.5);
    shape.closeSubpath();
    p.drawPath(shape);
    return QIcon(pixmap);
}

QList<QIcon> TopicImages()
{
    const QColor root(0xE0, 0x8A, 0x1E);
    const QColor goods(0x3A, 0x7B, 0xD5);
    const QColor link(0x3A, 0xA6, 0x5A);
    const QColor other(0x9A, 0x9A, 0x9A);
    // The position in this list is the image number, so the order must match
    // TreeModel::TopicKindImage: a link topic is 2, and hidden it is 2 + 3 = 5.
    QList<QIcon> images = {folder(root, false, true),   folder(goods, false, false), folder(link, false, false),
                           folder(other, false, false), folder(goods, true, false),  folder(link, true, false),
                           folder(other, true, false)};
    // Seven icons are in the list so far; null icons fill 7 to 25 so that the next two land on 26
    // and 27. Swapping those two appends would swap their meaning.
    while (images.size() < AltTopicImage)
        images.append(QIcon());
    images.append(altEntry());
    images.append(mark());
    return images;
}

void MarkTopicNode(QTreeWidgetItem *node)
{
    // Marking a marked node again would save 27 as its own image, and the real number would be
    // lost.
    if (!node || TreeNodeImage(node) == TopicMarkImage)
        return;
    node->setData(0, OwnImageRole, TreeNodeImage(node));
    SetTreeNodeImage(node, TopicMarkImage);
}

void UnmarkTopicNodes(QTreeWidget *tree)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        QTreeWidgetItem *node = *it;
        // A node that shows image 27 without a saved number is left alone, since there is nothing
        // to put back.
        if (TreeNodeImage(node) == TopicMarkImage && node->data(0, OwnImageRole).isValid()) {
            SetTreeNodeImage(node, node->data(0, OwnImageRole).toInt());
            node->setData(0, OwnImageRole, QVariant());
        }
    }
}

void MarkTopicOf(QTreeWidget *tree, qint64 topicId)
{
    tree->clearSelection();
    UnmarkTopicNodes(tree);
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        QTreeWidgetItem *node = *it;
        // TreeNodeId gives 0 for a node without an ID, so an ID of 0 must not be compared or it
        // would match such nodes.
        if (topicId <= 0 || TreeNodeId(node) != topicId)
            continue;
        MarkTopicNode(node);
        for (QTreeWidgetItem *p = node->parent(); p; p = p->parent())
            p->setExpanded(true);
        tree->scrollToItem(node);
        // The first match in tree order wins; later nodes with the same ID stay unmarked.
        return;
    }
}
