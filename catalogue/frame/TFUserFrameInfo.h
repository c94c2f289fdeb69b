#pragma once

#include <QObject>

#include <functional>

class DataSource;
class FbDataSet;
class OrderedList;
class QTreeWidgetItem;
class TFUserFrame;

// The user frame's info page: the info fields of the shop (CUT_INFO) in TVInfo with the values the frame
// offers for each (U_INFO_VALUE) in DBInfoValue, the quick info and topic commands beside the trees and the
// two full editors of those trees.
class UserFrameInfoPage : public QObject
{
    Q_OBJECT
public:
    explicit UserFrameInfoPage(TFUserFrame *frame);

    FbDataSet *FDSInfo = nullptr;
    FbDataSet *FDSInfoValue = nullptr;
    DataSource *DSInfo = nullptr;
    DataSource *DSInfoValue = nullptr;

    // The info value dialog on the current row of FDSInfoValue, put into edit state by the caller: true for
    // OK (the row is posted by the caller). Unset, adding and editing values are off.
    std::function<bool()> editValue;

    // After the reference refresh: the field list read again, the values of the current field with it.
    void reopen();

    void TVInfoChange(QTreeWidgetItem *node);
    void AInfoValueAddExecute();
    void AInfoValueEditExecute();
    void AInfoValueDelExecute();
    void FDSInfoValueAfterScroll();
    void AInfoManagerExecute();
    void AInfoAddSubExecute();
    void AInfoEditExecute();
    void AInfoDelExecute();
    void ATopicAddSubExecute();
    void ATopicEditExecute();
    void ATopicDelExecute();
    // The topic tree's change sets the topic actions.
    void updateTopicActions();

private:
    void updateInfoActions();

    TFUserFrame *m_frame;
    OrderedList *m_values = nullptr;
};
