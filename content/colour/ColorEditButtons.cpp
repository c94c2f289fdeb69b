/*
 * Adds picker and recent-colour buttons to a line edit and keeps its list of recent colours. The
 * list lives in a dynamic property of the edit itself: RememberColor writes it and the recent
 * button's menu reads it, so each edit has its own.
 */
#include "content/colour/ColorEditButtons.h"

#include "content/colour/TFColorPicker.h"
#include "shell/ProgramIcons.h"
#include "shell/WindowLooks.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>

namespace {

constexpr char kRecent[] = "recentColors";
constexpr int kRecentCount = 10;

} // namespace

void AddColorPickerButton(QLineEdit *edit, std::function<void()> picked)
{
    QAction *pick =
        edit->addAction(ProgramIcons::icon(QStringLiteral("Editor/ColorPick")), QLineEdit::TrailingPosition);
    pick->setObjectName(edit->objectName() + QStringLiteral("Pick"));
    QObject::connect(pick, &QAction::triggered, edit, [edit, picked]() {
        // The text is compared because PickEditColor returns nothing: picked runs only if the text
        // changed.
        const QString before = edit->text();
        PickEditColor(edit);
        if (edit->text() != before && picked)
            picked();
    });
}

void AddRecentColorsButton(QLineEdit *edit, std::function<void()> picked)
{
    QAction *recent =
        edit->addAction(ProgramIcons::icon(QStringLiteral("Editor/ColorRecent")), QLineEdit::TrailingPosition);
    recent->setObjectName(edit->objectName() + QStringLiteral("Recent"));
    auto *menu = new QMenu(edit);
    QObject::connect(recent, &QAction::triggered, edit, [edit, menu, picked]() {
        // One menu, owned by the edit, is refilled at each click, so it shows what RememberColor
        // has stored since.
        menu->clear();
        for (const QString &color : edit->property(kRecent).toStringList()) {
            QAction *item = menu->addAction(color);
            QObject::connect(item, &QAction::triggered, edit, [edit, color, picked]() {
                SetColorEditText(edit, color);
                if (picked)
                    picked();
            });
        }
        if (!menu->isEmpty())
            menu->popup(edit->mapToGlobal(QPoint(0, edit->height())));
    });
}

void RememberColor(QLineEdit *edit)
{
    const QString color = edit->text().trimmed();
    if (color.isEmpty())
        return;
    QStringList recent = edit->property(kRecent).toStringList();
    // Removing before prepending moves a known colour to the front instead of listing it twice: a,
    // b, c becomes b, a, c after b.
    recent.removeAll(color);
    recent.prepend(color);
    // Drops the oldest entries beyond kRecentCount.
    edit->setProperty(kRecent, recent.mid(0, kRecentCount));
}
