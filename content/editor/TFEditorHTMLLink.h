#pragma once

#include "content/editor/EditorDialog.h"

#include <memory>

namespace Ui {
class TFEditorHTMLLink;
}

// The link dialog of the HTML editor: address, target window, title and name of a link. Every show starts
// from "http://" and the target "_self".
class TFEditorHTMLLink : public EditorDialog
{
    Q_OBJECT
public:
    explicit TFEditorHTMLLink(QWidget *parent = nullptr);
    ~TFEditorHTMLLink() override;

    QString href() const;
    // The target's key ("", "_blank", "_self", "_parent", "_top").
    QString target() const;
    QString title() const;
    QString name() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TFEditorHTMLLink> ui;
};

extern TFEditorHTMLLink *FEditorHTMLLink;
