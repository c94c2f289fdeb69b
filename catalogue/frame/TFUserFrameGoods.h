#pragma once

#include <QObject>
#include <QVariant>

#include <functional>

class DBGridColumn;
class QAction;
class TFUserFrame;
class TFUserFrameStore;

// The user frame's actions on its goods: add, clone into a picked topic, edit modally or in the fast editor,
// delete, detach from the shop's goods, the related goods, a new clan from the server, the column chooser,
// the grid's keys and the two in-grid info columns. A child of the frame; its actions are the frame's children
// by their names (AStoreAdd, AStoreClone, ...), on the goods tool bar and the goods list's menu.
class UserFrameGoods : public QObject
{
    Q_OBJECT
public:
    explicit UserFrameGoods(TFUserFrame *frame);

    QAction *AStoreAdd;
    QAction *AStoreClone;
    QAction *AStoreEdit;
    QAction *AStoreFastEdit;
    QAction *AStoreDel;
    QAction *AStoreRemoveBaseId;
    QAction *ANewClann;
    QAction *ARelateSelect;
    QAction *AStoreFormDesign;

    void AStoreAddExecute();
    void AStoreCloneExecute();
    void AStoreEditExecute();
    void AStoreFastEditExecute();
    void AStoreDelExecute();
    void AStoreRemoveBaseIdExecute();
    void ANewClannExecute();
    void ARelateSelectExecute();
    void AStoreFormDesignExecute();
    // The goods editor, made on first use.
    TFUserFrameStore *editor();
    // A modal edit of the frame's current goods row on the page given (the common page when null): true when
    // the user saved it (the row posted), false when it was cancelled.
    bool editModal(QWidget *page = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateActions();
    void DBStoreKeyDown(int &key, Qt::KeyboardModifiers modifiers);
    void DBStoreDblClick();
    void valueNameUpdate(QVariant &value);
    void valueDecUpdate(QVariant &value);
    void hideFastEditor();
    // The largest POS of every link + 1 (2 on a frame without links).
    static qint64 nextPos();
    // A new goods row with its link into the current topic, in one transaction; the row stays current.
    bool insertGoods(const std::function<void()> &fill);
    // Each selected line (the current one when none is) edited and posted in one transaction.
    bool editSelected(const std::function<void()> &edit);

    TFUserFrame *m_frame;
};
