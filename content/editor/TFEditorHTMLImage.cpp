/*
 * Shows a list of pictures with tick boxes beside a browser preview and closes with at least one
 * item ticked. The owner sets the mode, folder and callbacks before showing, because FormShow
 * enables the buttons from ElementMode at that moment. A click previews an item, while adding a
 * file or visiting the files window refills the list through LoadFiles, which loses all ticks.
 * After acceptance the owner reads checkedItems.
 */
#include "content/editor/TFEditorHTMLImage.h"

#include "content/files/TFFilesControl.h"
#include "platform/browser/EmbeddedBrowser.h"

#include "ui_TFEditorHTMLImage.h"

#include <QHideEvent>
#include <QShowEvent>

TFEditorHTMLImage *FEditorHTMLImage = nullptr;

TFEditorHTMLImage::TFEditorHTMLImage(QWidget *parent)
    : EditorDialog(parent), ui(std::make_unique<Ui::TFEditorHTMLImage>())
{
    ui->setupUi(this);
    ui->EWBView->setPageScripts(false);
    ui->EWBView->setNavigationLocked(true);
    ui->EWBView->setFramesAllowed(false);
    ui->SPImages->setStretchFactor(0, 0);
    ui->SPImages->setStretchFactor(1, 1);
    connect(ui->CLBImages, &QListWidget::itemClicked, this, &TFEditorHTMLImage::CLBImagesClick);
    connect(ui->BAddNew, &QPushButton::clicked, this, &TFEditorHTMLImage::BAddNewClick);
    connect(ui->BSelectAll, &QPushButton::clicked, this, &TFEditorHTMLImage::BSelectAllClick);
    connect(ui->BFileControl, &QPushButton::clicked, this, &TFEditorHTMLImage::BFileControlClick);
    setUpDialog(true, true);
}

// Defined here because unique_ptr needs the complete Ui type, which the header only declares.
TFEditorHTMLImage::~TFEditorHTMLImage() = default;

QListWidget *TFEditorHTMLImage::list() const
{
    return ui->CLBImages;
}

EmbeddedBrowser *TFEditorHTMLImage::preview() const
{
    return ui->EWBView;
}

void TFEditorHTMLImage::setItems(const QStringList &items)
{
    ui->CLBImages->clear();
    for (const QString &text : items) {
        auto *item = new QListWidgetItem(text, ui->CLBImages);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

QStringList TFEditorHTMLImage::checkedItems() const
{
    QStringList items;
    for (int i = 0; i < ui->CLBImages->count(); ++i) {
        if (ui->CLBImages->item(i)->checkState() == Qt::Checked)
            items << ui->CLBImages->item(i)->text();
    }
    return items;
}

// Spontaneous events, such as restoring a minimised window, are left out, so they neither reset
// the splitter nor blank the preview. With a splitter 800 wide and a saved width of 300, the list
// gets 500.
void TFEditorHTMLImage::showEvent(QShowEvent *event)
{
    EditorDialog::showEvent(event);
    if (event->spontaneous())
        return;
    bool ok = false;
    const int width = layoutValue(QStringLiteral("EWBView.Width")).toInt(&ok);
    if (ok && width > 0)
        ui->SPImages->setSizes({qMax(100, ui->SPImages->width() - width), width});
    FormShow();
}

void TFEditorHTMLImage::hideEvent(QHideEvent *event)
{
    if (!event->spontaneous())
        setLayoutValue(QStringLiteral("EWBView.Width"), QString::number(ui->EWBView->width()));
    EditorDialog::hideEvent(event);
}

void TFEditorHTMLImage::FormShow()
{
    ui->BAddNew->setEnabled(ElementMode);
    ui->BFileControl->setEnabled(ElementMode);
    ui->EWBView->navigate(QUrl(QStringLiteral("about:blank")));
}

void TFEditorHTMLImage::CLBImagesClick(QListWidgetItem *item)
{
    if (!item)
        return;
    // In element mode the items are paths relative to ShopFolder, joined without a separator; in
    // page mode they are complete addresses.
    if (ElementMode)
        ui->EWBView->navigateToFile(ShopFolder + item->text());
    else
        ui->EWBView->navigate(QUrl(item->text()));
}

void TFEditorHTMLImage::BAddNewClick()
{
    if (!ElementMode || !AddFile)
        return;
    const QString path = AddFile();
    if (path.isEmpty())
        return;
    ItemPath = path;
    if (LoadFiles)
        setItems(LoadFiles());
    // The last item is taken as the new file. Selecting it in code emits no itemClicked, so the
    // preview is started by a direct call.
    if (ui->CLBImages->count() > 0) {
        QListWidgetItem *last = ui->CLBImages->item(ui->CLBImages->count() - 1);
        ui->CLBImages->setCurrentItem(last);
        CLBImagesClick(last);
    }
}

void TFEditorHTMLImage::BSelectAllClick()
{
    for (int i = 0; i < ui->CLBImages->count(); ++i)
        ui->CLBImages->item(i)->setCheckState(Qt::Checked);
}

void TFEditorHTMLImage::BFileControlClick()
{
    if (!ElementMode)
        return;
    ShowFilesControl(FilesTable, ElementId, UserId);
    if (LoadFiles)
        setItems(LoadFiles());
}

void TFEditorHTMLImage::BSaveClick()
{
    if (ui->CLBImages->count() == 0)
        return;
    // With nothing ticked, the current item is ticked, or the first when there is none, so
    // acceptance never yields an empty selection.
    if (checkedItems().isEmpty()) {
        QListWidgetItem *item = ui->CLBImages->currentItem();
        (item ? item : ui->CLBImages->item(0))->setCheckState(Qt::Checked);
    }
    accept();
}
