/*
 * Answers version questions from one process-wide number and, when that number is above 5, adjusts
 * tree views and form fonts to the newer look.
 */
#include "shell/PlatformProbes.h"

#include <QFontDatabase>
#include <QTreeView>

namespace {

int &chosenMajor()
{
    static int major = 0;
    return major;
}

} // namespace

int PlatformProbes::windowsMajorVersion()
{
    // Zero and negative choices both mean 6, so setting 0 undoes an earlier choice.
    return chosenMajor() > 0 ? chosenMajor() : 6;
}

void PlatformProbes::setWindowsMajorVersion(int major)
{
    chosenMajor() = major;
}

bool PlatformProbes::IsVista()
{
    return windowsMajorVersion() > 5;
}

void PlatformProbes::SetExplorerTheme(QWidget *tree)
{
    auto *view = qobject_cast<QTreeView *>(tree);
    if (!view || !IsVista())
        return;
    view->setAnimated(true);
    view->setAllColumnsShowFocus(true);
}

void PlatformProbes::SetVistaFont(QWidget *form)
{
    static const QString segoe = QStringLiteral("Segoe UI");
    if (!form || !IsVista())
        return;
    QFont font = form->font();
    // Leaving when the family already matches keeps a repeated call from enlarging the font again.
    if (font.family() == segoe || !QFontDatabase::families().contains(segoe))
        return;
    font.setFamily(segoe);
    // A font sized in pixels reports -1 points; it changes family but keeps its size.
    if (font.pointSize() > 0)
        font.setPointSize(font.pointSize() + 1);
    form->setFont(font);
}
