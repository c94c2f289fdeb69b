#pragma once

#include "catalogue/filters/FilterPack.h"
#include "shell/LanguageFrame.h"

#include <functional>
#include <memory>

class FilterEditors;
class QAction;

namespace Ui {
class TFrameLocalFilter;
}

// The local filter frame a working window embeds beside its grid. The host declares the columns of its own
// local query that may be filtered (Packs), runs AInit, and gets after every accept or reset an SQL
// fragment (FilterText) for its select statement, in its AfterAccept action:
//
//     frame->AfterAccept = [this] { AApplyFilterExecute(); };   // before LoadLanguageSet of the host
//     frame->Packs = {...};  frame->AInitExecute();               // after each load of the references
//     sql.replace("{FILTER}", frame->FilterText);                 // in the host's apply action
//
// The fragment is empty or " AND (" + conditions + ")", so it follows a complete WHERE condition. The frame
// reads and writes no dataset and never talks to the server.
class TFrameLocalFilter : public LanguageFrame
{
    Q_OBJECT
public:
    explicit TFrameLocalFilter(QWidget *parent = nullptr);
    ~TFrameLocalFilter() override;

    TFilterPacks Packs;
    std::function<void()> AfterAccept;
    // The fragment of the last accept or reset.
    QString FilterText;
    // The entry whose values the editors show; -1 before the first is shown.
    int LastIndex() const;

    QAction *AInit;
    QAction *AAcceptFilter;
    QAction *AResetFilter;
    QAction *AHideAllValues;
    QAction *AChecked;

    // Shows the descriptors afresh: "and" mode, nothing ticked, the first entry shown.
    void AInitExecute();
    // Writes the shown entry back and builds FilterText from the ticked entries, then runs AfterAccept. A list
    // of numbers with something else in it is refused ("IntListBad") and nothing changes.
    void AAcceptFilterExecute();
    // Unticks every entry and accepts: the host shows all its rows again.
    void AResetFilterExecute();
    void AHideAllValuesExecute();
    void ACheckedExecute();
    void CLBFieldsClick();

    FilterEditors *editors() const { return m_editors; }
    Ui::TFrameLocalFilter *form() const { return ui.get(); }

private:
    std::unique_ptr<Ui::TFrameLocalFilter> ui;
    FilterEditors *m_editors;
};
