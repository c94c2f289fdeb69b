#pragma once

#include "shell/LanguageFrame.h"

#include <QImage>

#include <memory>

class QLabel;

namespace Ui {
class TFFilesControlFrame;
}

// The result pane of the picture preparation: the prepared picture at its own size and its file size.
class TFFilesControlFrame : public LanguageFrame
{
    Q_OBJECT
public:
    explicit TFFilesControlFrame(QWidget *parent = nullptr);
    ~TFFilesControlFrame() override;

    void showResult(const QImage &picture, const QString &sizeText);
    void clearResult();
    QImage result() const { return m_result; }
    QString sizeText() const;

    QLabel *IFinal() const;
    QLabel *LImgFileSize() const;

private:
    std::unique_ptr<Ui::TFFilesControlFrame> ui;
    QImage m_result;
};
