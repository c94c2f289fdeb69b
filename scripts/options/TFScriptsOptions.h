#pragma once

#include "platform/editor/SyntaxKeyMap.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class SyntaxEditor;
struct ScriptOptions;

namespace Ui {
class TFScriptsOptions;
}

// The scripts editors' and the PHP encoder's options (modal, made on first use and kept): indent and tabs,
// the lexers with their styles and code templates, the key map and Unicode for new files on one page; the
// encoder's program, command line, mark and warning and the archives' pass phrase on the other. Edits of the
// lexers and the key map live in memory until Save writes them; every close reads the saved files again.
class TFScriptsOptions : public QDialog
{
    Q_OBJECT
public:
    explicit TFScriptsOptions(QWidget *parent = nullptr);
    ~TFScriptsOptions() override;

    QStringList LangMessages;

    // The settings into the controls (the first page shown), then the dialog modally; its result.
    int execute();

    void BSaveClick();
    void BResetClick();
    void BLexerEditClick();
    void BStyleEditClick();
    void BMapKeyEditClick();
    void BEncodePathClick();

    // The key map the dialog edits (saved or not).
    const SyntaxKeyMap &keyMap() const { return m_keyMap; }

signals:
    // Save wrote the settings and set UNICODE_ON of every row.
    void saved();

private:
    void showOptions(const ScriptOptions &options, const QString &passPhrase);
    ScriptOptions shownOptions() const;
    void fillLexers();
    void maskPass();
    QString shopFolder() const;

    std::unique_ptr<Ui::TFScriptsOptions> ui;
    SyntaxKeyMap m_keyMap;
};

extern TFScriptsOptions *FScriptsOptions;

// The shared lexicon and key map read again from the saved files (the user's when there are, else the
// shipped ones); the key map's text in the data module.
void ReloadEditorFiles();
