#include "platform/ui/ReadOnlyLook.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

namespace {

// Set while the field wears the read-only look this rule gave it.
const char kLookProperty[] = "kshopReadOnlyLook";

// The field a widget stands for: a spin box (or date edit) for itself and its inner line edit; a combo box's
// line edit is no field of its own.
QWidget *fieldOf(QObject *object)
{
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(object))
        return spin;
    auto *edit = qobject_cast<QLineEdit *>(object);
    if (!edit)
        return nullptr;
    QWidget *parent = edit->parentWidget();
    if (qobject_cast<QAbstractSpinBox *>(parent))
        return parent;
    if (qobject_cast<QComboBox *>(parent))
        return nullptr;
    return edit;
}

bool isReadOnly(const QWidget *field)
{
    if (auto *spin = qobject_cast<const QAbstractSpinBox *>(field))
        return spin->isReadOnly();
    auto *edit = qobject_cast<const QLineEdit *>(field);
    return edit && edit->isReadOnly();
}

QPalette inheritedPalette(const QWidget *field)
{
    return field->parentWidget() && !field->isWindow() ? field->parentWidget()->palette()
                                                       : QApplication::palette(field);
}

void setPointer(QWidget *field, Qt::CursorShape shape)
{
    field->setCursor(shape);
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(field)) {
        if (QLineEdit *edit = spin->findChild<QLineEdit *>())
            edit->setCursor(shape);
    }
}

class Filter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Polish || type == QEvent::ReadOnlyChange) {
            if (QWidget *field = fieldOf(watched))
                ReadOnlyLook::apply(field);
        }
        return false;
    }
};

void install()
{
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        app->installEventFilter(new Filter(app));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install)

void ReadOnlyLook::apply(QWidget *field)
{
    const bool ours = field->property(kLookProperty).toBool();
    const bool readOnly = isReadOnly(field);
    if (readOnly == ours)
        return;
    QPalette palette = field->palette();
    if (readOnly) {
        // A colour of the field's own (a colour edit shows its colour) is not covered.
        if (palette.isBrushSet(QPalette::Active, QPalette::Base))
            return;
        palette.setBrush(QPalette::Base, inheritedPalette(field).brush(QPalette::Window));
    } else {
        palette.setBrush(QPalette::Base, inheritedPalette(field).brush(QPalette::Base));
    }
    field->setPalette(palette);
    field->setProperty(kLookProperty, readOnly);
    setPointer(field, readOnly ? Qt::ArrowCursor : Qt::IBeamCursor);
}
