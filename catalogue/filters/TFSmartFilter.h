#pragma once

#include "catalogue/filters/FilterPack.h"
#include "shell/ProfileDocument.h"

#include <QDialog>
#include <QDomElement>
#include <QStringList>

#include <memory>

class FilterEditors;

namespace Ui {
class TFSmartFilter;
}

// The smart filter: a modal dialog in which the user says which rows a working window is to fetch from the
// server. One dialog serves every host. Before each show a host fills
//
//     TFSmartFilter *f = TFSmartFilter::instance();
//     f->Packs = {...};                    // the server columns it lets the user search
//     f->ShowFilterMode = true;            // the "and"/"or" strip
//     f->ShowGoodsMode = true;             // the goods strip: clear before, only in a topic
//     f->ProfileFile = "SmartFilterPrice.xml";
//     if (ModalLayer::execDialog(f) == QDialog::Accepted) ... send f->QueryLines
//
// and after it closes reloads its own list of profile names (ProfileNames) and selects the entry at
// profileIndex(). The outputs QueryLines ("mode=and" or "mode=or", then one line per ticked condition,
// ready for the gateway's AddParams), ClearBefore and SubTopicId are written by BuildQueryLines, which a
// host's refresh also runs on a stored profile without showing the dialog (RunProfile). Profiles live in
// the host's file in the shop folder.
class TFSmartFilter : public QDialog
{
    Q_OBJECT
public:
    explicit TFSmartFilter(QWidget *parent = nullptr);
    ~TFSmartFilter() override;

    // The one dialog of the program, created on first use.
    static TFSmartFilter *instance();

    QStringList LangMessages;
    TFilterPacks Packs;
    QString ProfileFile;
    bool ShowFilterMode = false;
    bool ShowGoodsMode = false;
    // The topic of the goods strip; 0 for none.
    int TopicId = 0;
    // The profile being edited; null for none.
    QDomElement CurrentProfile;
    int LastIndex() const;

    QStringList QueryLines;
    bool ClearBefore = false;
    int SubTopicId = 0;

    // Fills the three outputs from a stored profile, its dates resolved from today.
    void BuildQueryLines(const QDomElement &profile);
    // A host's refresh: the first profile of that name in the host's file gives the outputs; false (outputs
    // untouched) when the file has no such profile.
    bool RunProfile(const QString &profileFile, const QString &name);
    // The names of the profiles in a host's file, in order (none when it is missing or cannot be read).
    static QStringList ProfileNames(const QString &profileFile);
    // The file's path in the current shop's folder.
    static QString ProfilePath(const QString &profileFile);
    // The index of the chosen entry of the profile combo (0: no profile), for the host's own combo.
    int profileIndex() const;

    // The profile document while the dialog shows.
    ProfileDocument Profiles;

    void BSaveClick();
    void BCloseClick();
    void CLBFieldsClick();
    void AHideAllValuesExecute();
    void ACheckedExecute();
    void BNewProfileClick();
    void BRenameProfileClick();
    void BDelProfileClick();
    void BOrderProfileClick();
    void DBCBProfileChange();
    void BStoreSelectClick();
    void BTopicSelectClick();

    Ui::TFSmartFilter *form() const { return ui.get(); }
    FilterEditors *editors() const { return m_editors; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The show steps: strips, field list, profile combo from the file.
    void FormShow();
    bool saveDocument();
    void setTopic(int id);
    bool chosen() const;

    std::unique_ptr<Ui::TFSmartFilter> ui;
    FilterEditors *m_editors;
};

extern TFSmartFilter *FSmartFilter;
