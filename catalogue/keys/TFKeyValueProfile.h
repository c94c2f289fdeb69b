#pragma once

#include "content/editor/EditorDialog.h"

#include <memory>

struct PictureSettings;

namespace Ui {
class TFKeyValueProfile;
}

// One picture preparation profile (the text of a "FILES_PROFILE" key): mask, sharpening, canvas, size, JPEG
// quality and the kind key of the prepared file. The caller sets the profile text, shows the dialog and,
// after OK, reads the text the dialog built (content/PictureFormatXml, the format the site files window
// reads). A text that cannot be read to its end keeps what was read before the fault; the rest stays at
// its default. Enter presses OK, Escape Cancel.
class TFKeyValueProfile : public EditorDialog
{
    Q_OBJECT
public:
    explicit TFKeyValueProfile(QWidget *parent = nullptr);
    ~TFKeyValueProfile() override;

    QString profileText() const { return m_text; }
    void setProfileText(const QString &text) { m_text = text; }

    // The dialog's defaults: 100 x 100 fitted, a white canvas without border, quality 80, mask opacity 0,
    // sharpening 1, kind "kDefault".
    static PictureSettings defaults();

    void FormShow();
    void TBAlphaChange();
    void TBSharpenChange();

protected:
    void showEvent(QShowEvent *event) override;
    void BSaveClick() override;

private:
    void putSettings(const PictureSettings &s);
    PictureSettings settings() const;

    std::unique_ptr<Ui::TFKeyValueProfile> ui;
    QString m_text;
};

extern TFKeyValueProfile *FKeyValueProfile;
