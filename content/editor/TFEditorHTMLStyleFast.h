#pragma once

#include "content/editor/EditorDialog.h"
#include "platform/browser/HtmlElement.h"

#include <memory>

class HtmlDocumentBridge;

namespace Ui {
class TFEditorHTMLStyleFast;
}

// The quick style dialog of the HTML editor: font, size, colour and background colour. With an element set
// (the new span in visual mode) every change shows on the element at once; in code mode the editor reads
// the four fields. Every show starts empty.
class TFEditorHTMLStyleFast : public EditorDialog
{
    Q_OBJECT
public:
    explicit TFEditorHTMLStyleFast(QWidget *parent = nullptr);
    ~TFEditorHTMLStyleFast() override;

    HtmlDocumentBridge *Document = nullptr;
    HtmlElement Element;

    QString font() const;
    QString size() const;
    QString color() const;
    QString bgcolor() const;

    // Writes the four fields into the element's style.
    void ApplyStyle();

protected:
    void showEvent(QShowEvent *event) override;
    void BSaveClick() override;

private:
    std::unique_ptr<Ui::TFEditorHTMLStyleFast> ui;
};

extern TFEditorHTMLStyleFast *FEditorHTMLStyleFast;
