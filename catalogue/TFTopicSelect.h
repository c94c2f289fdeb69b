#pragma once

#include "catalogue/QuickTopics.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <QTimer>

#include <memory>

class QTreeWidgetItem;

namespace Ui {
class TFTopicSelect;
}

// The topic picker: the shop's topic tree from the reference copy CUT_TOPIC, shown modally; OK returns the
// chosen topic. Only its first show in a run fetches the tree from the server; the refresh action and
// the quick commands (add a subtopic, rename, delete, each at once on the server under a lock of its own)
// and the topic manager (shown modally over the picker) bring it up to date later.
class TFTopicSelect : public QDialog
{
    Q_OBJECT
public:
    explicit TFTopicSelect(QWidget *parent = nullptr);
    ~TFTopicSelect() override;

    // The one picker of the program, created on first use.
    static TFTopicSelect *instance();

    QStringList LangMessages;
    // The chosen topic: 0 until OK since the last show.
    qint64 SelectedId = 0;
    QString SelectedName;
    // The chosen topic and all its subtopics.
    QList<qint64> SelectedIds;
    QTimer TGetData;

    void TGetDataTimer();
    void ATopicRefreshExecute();
    void BOkClick();
    void ATopicAddSubExecute();
    void ATopicEditExecute();
    void ATopicDelExecute();
    void ATopicManagerExecute();

    // How often the release of a quick command's lock is tried before the user is told it stays.
    static constexpr int ReleaseAttempts = QuickTopics::ReleaseAttempts;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fillTree();
    void expandFirst();
    QTreeWidgetItem *selectedNode() const;

    std::unique_ptr<Ui::TFTopicSelect> ui;
    bool m_firstShow = true;
    bool m_filling = false;
};

extern TFTopicSelect *FTopicSelect;
