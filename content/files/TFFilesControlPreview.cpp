/*
 * Shows one file at a time in a tool window, as a picture when Qt can read it and otherwise in an
 * embedded browser. showFile empties the window, tries the image reader and then picks one of two
 * panes. The two check boxes act at once and are stored in the shop settings, from which the
 * constructor reads them. showPlaced and hideEvent restore and save the window's place, and
 * closedByUser tells the owner that the window was closed.
 */
#include "content/files/TFFilesControlPreview.h"

#include "shell/LayoutBounds.h"
#include "content/files/PreviewPicture.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/ShopSettings.h"
#include "ui_TFFilesControlPreview.h"

#include <QCloseEvent>
#include <QImageReader>
#include <QShowEvent>

namespace {
const QString kSection = QStringLiteral("FilePreview");
}

TFFilesControlPreview::TFFilesControlPreview(QWidget *parent)
    : QWidget(parent, Qt::Tool), ui(std::make_unique<Ui::TFFilesControlPreview>())
{
    ui->setupUi(this);
    LoadLanguageSet(this, LangMessages, MainServices::language());
    // Without the main services there are no settings, and both boxes start checked, the same
    // default as for a missing entry.
    const ShopSettings *s = settings();
    ui->DBCBAutoSize->setChecked(ShopSettings::isTrue(
        s ? s->ReadShopIni(kSection, QStringLiteral("AutoSize"), QStringLiteral("True")) : QStringLiteral("True")));
    ui->DBCBStayOnTop->setChecked(ShopSettings::isTrue(
        s ? s->ReadShopIni(kSection, QStringLiteral("StayOnTop"), QStringLiteral("True")) : QStringLiteral("True")));
    ui->IPreview->setOwnSize(ui->DBCBAutoSize->isChecked());
    applyStayOnTop();
    // The boxes are connected to clicked, which setChecked does not emit, so filling them from the
    // settings writes nothing back.
    connect(ui->DBCBAutoSize, &QCheckBox::clicked, this, &TFFilesControlPreview::DBCBAutoSizeClick);
    connect(ui->DBCBStayOnTop, &QCheckBox::clicked, this, &TFFilesControlPreview::DBCBStayOnTopClick);
}

TFFilesControlPreview::~TFFilesControlPreview() = default;

ShopSettings *TFFilesControlPreview::settings() const
{
    MainServices *main = MainServices::instance();
    return main ? &main->settings() : nullptr;
}

PreviewPicture *TFFilesControlPreview::picture() const
{
    return ui->IPreview;
}

bool TFFilesControlPreview::autoSize() const
{
    return ui->DBCBAutoSize->isChecked();
}

bool TFFilesControlPreview::stayOnTop() const
{
    return ui->DBCBStayOnTop->isChecked();
}

int TFFilesControlPreview::shownPane() const
{
    // A pane inside a hidden window is not visible either, so -1 also covers the closed preview.
    return ui->PPreview->isVisible() ? ui->PPreview->currentIndex() : -1;
}

void TFFilesControlPreview::DBCBAutoSizeClick()
{
    ui->IPreview->setOwnSize(ui->DBCBAutoSize->isChecked());
    try {
        if (ShopSettings *s = settings())
            s->WriteShopIni(kSection, QStringLiteral("AutoSize"),
                            ShopSettings::boolText(ui->DBCBAutoSize->isChecked()));
    } catch (const IniWriteError &) {
        // The box still works for this run.
    }
}

void TFFilesControlPreview::DBCBStayOnTopClick()
{
    applyStayOnTop();
    try {
        if (ShopSettings *s = settings())
            s->WriteShopIni(kSection, QStringLiteral("StayOnTop"),
                            ShopSettings::boolText(ui->DBCBStayOnTop->isChecked()));
    } catch (const IniWriteError &) {
        // The box still works for this run.
    }
}

void TFFilesControlPreview::applyStayOnTop()
{
    // Changing a window flag makes Qt hide a visible window, so it is shown again afterwards. A
    // hidden one, as in the constructor, stays hidden.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, ui->DBCBStayOnTop->isChecked());
    if (shown)
        show();
}

void TFFilesControlPreview::clearFile()
{
    ui->PPreview->hide();
    ui->IPreview->setPicture(QImage());
}

void TFFilesControlPreview::showFile(const QString &path)
{
    clearFile();
    QImageReader reader(path);
    // The content decides the format, so a JPEG named .png is still shown as a picture.
    reader.setDecideFormatFromContent(true);
    const QImage picture = reader.read();
    if (!picture.isNull()) {
        ui->IPreview->setPicture(picture);
        ui->PPreview->setCurrentIndex(0);
        ui->PPreview->show();
        return;
    }
    // The browser is made at the first file that needs it and then reused. Scripts are turned off
    // and navigation is locked before it gets its first file.
    if (!m_browser) {
        m_browser = new EmbeddedBrowser(ui->PBrowser);
        m_browser->setObjectName(QStringLiteral("EWBPreview"));
        m_browser->setPageScripts(false);
        m_browser->setNavigationLocked(true);
        ui->LayoutBrowser->addWidget(m_browser);
    }
    m_browser->navigateToFile(path);
    ui->PPreview->setCurrentIndex(1);
    ui->PPreview->show();
}

void TFFilesControlPreview::showPlaced()
{
    // The place is given before the window maps, so that the window manager keeps it.
    if (!isVisible())
        LayoutBounds::restore(this);
    show();
}

void TFFilesControlPreview::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, as when minimising; only a hide by the
    // program itself stores the place.
    if (!event->spontaneous())
        LayoutBounds::save(this);
}

void TFFilesControlPreview::closeEvent(QCloseEvent *event)
{
    event->accept();
    emit closedByUser();
}
