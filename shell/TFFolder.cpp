/*
 * Lets the user pick a folder from a tree of the file system or create one inside the selected
 * folder. The tree's current index is the only state: setPath() moves it, path() reads it back as
 * a clean path, and a new folder becomes current as soon as it is made.
 */
#include "shell/TFFolder.h"

#include "platform/ui/ModalLayer.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "ui_TFFolder.h"

#include <QDir>
#include <QFileSystemModel>

TFFolder::TFFolder(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFFolder>())
{
    ui->setupUi(this);
    m_model = new QFileSystemModel(this);
    // Folders only, hidden ones included, without the "." and ".." entries.
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    m_model->setRootPath(QDir::rootPath());
    ui->TVFolder->setModel(m_model);
    // Column 0 holds the name; the model's other columns are hidden.
    for (int c = 1; c < m_model->columnCount(); ++c)
        ui->TVFolder->hideColumn(c);
    connect(ui->BOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BNew, &QPushButton::clicked, this, &TFFolder::BNewClick);
    LoadLanguageSet(this, LangMessages, MainServices::language());
}

TFFolder::~TFFolder() = default;

void TFFolder::setPath(const QString &folder)
{
    // Cleaning drops a trailing slash, so "/shops/a/" is looked up as "/shops/a". A path the model
    // does not know leaves the selection as it was.
    const QModelIndex index = m_model->index(QDir::cleanPath(folder));
    if (!index.isValid())
        return;
    ui->TVFolder->setCurrentIndex(index);
    ui->TVFolder->scrollTo(index);
    ui->TVFolder->expand(index);
}

QString TFFolder::path() const
{
    const QModelIndex index = ui->TVFolder->currentIndex();
    return index.isValid() ? QDir::cleanPath(m_model->filePath(index)) : QString();
}

void TFFolder::BNewClick()
{
    QString name;
    if (!ModalLayer::inputBox(this, windowTitle(), LangText(LangMessages, QStringLiteral("DirName")), &name) ||
        name.isEmpty())
        return;
    const QString parent = path();
    // One folder level only: a name that climbs out or nests is refused like one that cannot be made.
    const bool plain = !name.contains(QLatin1Char('/')) && name != QLatin1String(".") && name != QLatin1String("..");
    // mkdir() also fails when the folder already exists, so a name in use gets the same message as
    // a refused one.
    if (parent.isEmpty() || !plain || !QDir(parent).mkdir(name)) {
        LangMessage(LangMessages, QStringLiteral("ErrorDir"), {}, windowTitle(), 16, this);
        return;
    }
    const QModelIndex created = m_model->index(parent + QLatin1Char('/') + name);
    if (!created.isValid()) {
        LangMessage(LangMessages, QStringLiteral("ErrorDir"), {}, windowTitle(), 16, this);
        return;
    }
    // The parent is opened first so that the new folder is visible when it becomes current, which
    // makes path() return it on OK.
    ui->TVFolder->expand(created.parent());
    ui->TVFolder->setCurrentIndex(created);
}
