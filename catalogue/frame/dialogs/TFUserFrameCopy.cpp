/*
 * Asks for a user and a copy direction, and hands both to the caller in UserId and Direction; the
 * copying itself is not done here. Two linked grids list the groups and the users of the selected
 * group. Each showing starts with no direction chosen and the lists opened or refreshed, and
 * hiding closes them. BSaveClick fills the two results only after both choices are valid and the
 * warning is confirmed, so they count only when the dialog was accepted.
 */
#include "catalogue/frame/dialogs/TFUserFrameCopy.h"

#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/ModalLayer.h"
#include "platform/ui/RadioGroup.h"
#include "shell/FormDataSets.h"
#include "shell/LanguageSet.h"
#include "ui_TFUserFrameCopy.h"

#include <QShowEvent>

TFUserFrameCopy *FUserFrameCopy = nullptr;

TFUserFrameCopy::TFUserFrameCopy(QWidget *parent) : EditorDialog(parent), ui(std::make_unique<Ui::TFUserFrameCopy>())
{
    ui->setupUi(this);
    FDSUserGroup = NewDataSet(this, "FDSUserGroup", {.select = "SELECT ID, NAME, POS FROM CUT_USER_GROUP ORDER BY POS"});
    // The :ID parameter is filled from the master's ID, so moving to another group brings up that
    // group's users.
    FDSUsers = NewDataSet(this, "FDSUsers",
                          {.select = "SELECT ID, GROUP_ID, LOGIN, NAME FROM CUT_USER_SHOP WHERE GROUP_ID = :ID",
                           .master = FDSUserGroup});
    using Columns = QList<std::pair<const char *, int>>;
    const QList<std::tuple<DBGrid *, FbDataSet *, const char *, Columns>> grids = {
        {ui->DBUserGroup, FDSUserGroup, "DSUserGroup", {{"ID", 50}, {"NAME", 170}}},
        {ui->DBUsers, FDSUsers, "DSUsers", {{"ID", 50}, {"LOGIN", 110}, {"NAME", 170}}}};
    for (const auto &[grid, dataSet, source, columns] : grids) {
        DataSource *ds = NewDataSource(this, source, dataSet);
        ds->setAutoEdit(false);
        grid->setDataSource(ds);
        grid->setReadOnly(true);
        for (const auto &[field, width] : columns)
            grid->setColumnWidth(grid->addColumn(QLatin1String(field), QLatin1String(field)), width);
    }
    ui->DBUsers->setSortLocal(true);
    // The item order matters: BSaveClick compares the chosen index with FromUser and FromMe, so
    // the captions must stay in step with those constants.
    ui->RGCopyDirection->setItems({QStringLiteral("From the user to me"), QStringLiteral("From me to the user")});
    setUpDialog(true, true);
    // After the language set, which may give the label a font of the file's.
    QFont bold = ui->LWarning->font();
    bold.setBold(true);
    ui->LWarning->setFont(bold);
    QPalette maroon = ui->LWarning->palette();
    maroon.setColor(QPalette::WindowText, QColor(0x80, 0, 0));
    ui->LWarning->setPalette(maroon);
}

TFUserFrameCopy::~TFUserFrameCopy()
{
    // The global is cleared only if it points at this object, so destroying another instance
    // leaves it intact.
    if (FUserFrameCopy == this)
        FUserFrameCopy = nullptr;
}

void TFUserFrameCopy::showEvent(QShowEvent *event)
{
    EditorDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance on restoring a minimised
    // window. Resetting then would lose the choices already made.
    if (!event->spontaneous())
        FormShow();
}

void TFUserFrameCopy::hideEvent(QHideEvent *event)
{
    if (!event->spontaneous()) {
        // The detail is closed before its master, so it has no master change to follow while
        // closing.
        FDSUsers->close();
        FDSUserGroup->close();
    }
    EditorDialog::hideEvent(event);
}

void TFUserFrameCopy::FormShow()
{
    // -1 and 0 stand for nothing chosen. The radio group is cleared too, so an earlier direction
    // is not carried over and must be picked again.
    Direction = -1;
    UserId = 0;
    ui->RGCopyDirection->setItemIndex(-1);
    if (FDSUserGroup->isActive())
        FDSUserGroup->fullRefresh();
    else
        FDSUserGroup->open();
    if (!FDSUsers->isActive())
        FDSUsers->open();
}

void TFUserFrameCopy::BSaveClick()
{
    const int direction = ui->RGCopyDirection->itemIndex();
    if (direction != FromUser && direction != FromMe) {
        LangMessage(LangMessages, QStringLiteral("NotSelectDirection"), {}, windowTitle(), 48, this);
        return;
    }
    // A closed list or a group without users gives 0, which the next test refuses along with any
    // other id that is not positive.
    const qint64 user = FDSUsers->isActive() && !FDSUsers->isEmpty() ? FDSUsers->value(QStringLiteral("ID")).toLongLong() : 0;
    if (user <= 0) {
        LangMessage(LangMessages, QStringLiteral("NotSelectUser"), {}, windowTitle(), 48, this);
        return;
    }
    // The target frame is replaced: Cancel is the default answer, and keeps the dialog open.
    constexpr int okCancelWarning = ModalLayer::MbOkCancel | ModalLayer::MbIconWarning | ModalLayer::MbDefButton2;
    // Copying from me replaces the other user's frame, so that warning names the user. The other
    // direction replaces one's own and needs no name.
    const int answer = direction == FromMe
                           ? LangMessage(LangMessages, QStringLiteral("WarningEraseUser"),
                                         {FDSUsers->asString(QStringLiteral("NAME"))}, windowTitle(), okCancelWarning, this)
                           : LangMessage(LangMessages, QStringLiteral("WarningEraseYou"), {}, windowTitle(),
                                         okCancelWarning, this);
    if (answer != ModalLayer::IdOk)
        return;
    // Both results are set before accept(), so they are ready when the dialog's call returns to
    // the caller.
    Direction = direction;
    UserId = user;
    accept();
}
