#pragma once

#include "content/editor/EditorDialog.h"
#include "platform/browser/HtmlElement.h"

#include <functional>
#include <memory>

class HtmlDocumentBridge;

namespace Ui {
class TFEditorHTMLStyleEdit;
}

// The full style dialog of the HTML editor: the text and the colour and background properties of an
// element's inline style, read from the element at every show and written back at every change, so the
// user sees each change at once. The pages of the block, box, border and layer properties are not offered
// yet and say so.
class TFEditorHTMLStyleEdit : public EditorDialog
{
    Q_OBJECT
public:
    explicit TFEditorHTMLStyleEdit(QWidget *parent = nullptr);
    ~TFEditorHTMLStyleEdit() override;

    HtmlDocumentBridge *Document = nullptr;
    HtmlElement Element;
    // False from the start of a show until the fields are read, so filling them writes nothing back.
    bool Loaded = false;
    // The pictures the background list offers, and a local file added to the row's files (its stored
    // path, or nothing); given by the editor.
    std::function<QStringList()> LoadFiles;
    std::function<QString()> PickFile;

    void FormShow();
    // Writes every field into the element's style (nothing until the fields are read).
    void Apply();

protected:
    void showEvent(QShowEvent *event) override;
    void BSaveClick() override;

private:
    std::unique_ptr<Ui::TFEditorHTMLStyleEdit> ui;
};

extern TFEditorHTMLStyleEdit *FEditorHTMLStyleEdit;
