/*
 * Shows a prepared picture and its file size text in two labels. The picture is also kept in
 * m_result, so result() returns the image itself and not the label's pixmap.
 */
#include "content/files/TFFilesControlFrame.h"

#include "ui_TFFilesControlFrame.h"

#include <QPixmap>

TFFilesControlFrame::TFFilesControlFrame(QWidget *parent)
    : LanguageFrame(QStringLiteral("FFilesControlFrame"), parent), ui(std::make_unique<Ui::TFFilesControlFrame>())
{
    ui->setupUi(this);
}

TFFilesControlFrame::~TFFilesControlFrame() = default;

QLabel *TFFilesControlFrame::IFinal() const
{
    return ui->IFinal;
}

QLabel *TFFilesControlFrame::LImgFileSize() const
{
    return ui->LImgFileSize;
}

void TFFilesControlFrame::showResult(const QImage &picture, const QString &sizeText)
{
    m_result = picture;
    ui->IFinal->setPixmap(QPixmap::fromImage(picture));
    ui->LImgFileSize->setText(sizeText);
}

void TFFilesControlFrame::clearResult()
{
    // Picture, pixmap and text go together, so result() is null and sizeText() empty afterwards.
    m_result = QImage();
    ui->IFinal->clear();
    ui->LImgFileSize->clear();
}

QString TFFilesControlFrame::sizeText() const
{
    return ui->LImgFileSize->text();
}
