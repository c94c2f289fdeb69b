#pragma once

#include "shell/LanguageSet.h"

#include <QDialog>
#include <QStringList>

#include <memory>

namespace Ui {
class TFWindowCloseType;
}

// The close question of a window that holds a table set for editing: save and exit (OK), cancel the
// changes and release the lock (Cancel) or close and keep the check-out (Ignore); F2, F3 and F1 press them.
// Its own close box answers none of them.
class TFWindowCloseType : public QDialog
{
    Q_OBJECT
public:
    explicit TFWindowCloseType(const LanguageContext &context, QWidget *parent = nullptr);
    ~TFWindowCloseType() override;

    // The name of the window the question is asked for; the user frame gets its own explanation.
    void setAskedFor(const QString &windowName) { m_askedFor = windowName; }
    QString askedFor() const { return m_askedFor; }
    void setDescription(const QString &text);

    QStringList LangMessages;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void DBCBMoreInfoClick(bool checked);

    std::unique_ptr<Ui::TFWindowCloseType> ui;
    QString m_askedFor;
};

// The one close question of the program, created on first use.
extern TFWindowCloseType *FWindowCloseType;
