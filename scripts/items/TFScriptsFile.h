#pragma once

#include "shell/NameDialog.h"

#include <memory>

namespace Ui {
class TFScriptsFile;
}

// A template file's name and extension, asked when a style sheet or script is added or renamed: entry 0 of
// the extensions is the style sheets', entry 1 the scripts'.
class TFScriptsFile : public NameDialog
{
    Q_OBJECT
public:
    explicit TFScriptsFile(QWidget *parent = nullptr);
    ~TFScriptsFile() override;

    void setExtensionIndex(int index);
    // The chosen extension with its point (".css").
    QString extension() const;

private:
    std::unique_ptr<Ui::TFScriptsFile> ui;
};

extern TFScriptsFile *FScriptsFile;
