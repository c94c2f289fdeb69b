/*
 * Gives dialogs shared button wiring, key handling and placement. A derived dialog calls
 * setUpDialog once its widgets exist; showEvent then installs the key filter and places the
 * window, and hideEvent stores the place if the layout is kept. Enter and Escape pass through
 * eventFilter first, and keyPressEvent deals with those that fields registered by keepKeysIn leave
 * over.
 */
#include "content/editor/EditorDialog.h"

#include "platform/os/IniFile.h"
#include "platform/ui/LayoutStore.h"
#include "shell/LanguageSet.h"
#include "shell/LayoutBounds.h"
#include "shell/MainServices.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>

EditorDialog::EditorDialog(QWidget *parent) : QDialog(parent)
{
}

void EditorDialog::setUpDialog(bool previewKeys, bool keepLayout)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    m_previewKeys = previewKeys;
    m_keepLayout = keepLayout;
    // The buttons are found by object name. A missing one stays null, and its wiring and its key
    // are then skipped.
    m_save = findChild<QPushButton *>(QStringLiteral("BSave"));
    m_close = findChild<QPushButton *>(QStringLiteral("BClose"));
    // With no default button left, QDialog's own Enter handling has nothing to click, so Enter
    // saves only through eventFilter or a derived dialog's code.
    for (QPushButton *b : findChildren<QPushButton *>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // The lambda makes a virtual call, so a derived BSaveClick runs and may keep the dialog open
    // by not calling accept.
    if (m_save)
        connect(m_save, &QPushButton::clicked, this, [this]() { BSaveClick(); });
    if (m_close)
        connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    LoadLanguageSet(this, LangMessages, MainServices::language());
}

void EditorDialog::BSaveClick()
{
    accept();
}

QStringList LanguageLines(const QStringList &messages, const QString &key)
{
    // A run of line breaks counts as one separator: "a\r\n\r\nb" gives the two lines a and b.
    return LangText(messages, key).split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
}

void EditorDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs at every show. Qt does not install the same filter twice on an object, so repeated
    // shows do not double the keys, and children added since the last show are covered.
    if (m_previewKeys) {
        installEventFilter(this);
        for (QWidget *w : findChildren<QWidget *>())
            w->installEventFilter(this);
    }
    if (m_keepLayout) {
        restorePlace();
    } else if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        // The size must be settled first, as the centring uses rect().
        adjustSize();
        move(s->availableGeometry().center() - rect().center());
    }
}

void EditorDialog::hideEvent(QHideEvent *event)
{
    // Spontaneous hides, such as minimising, do not store the place.
    if (m_keepLayout && !event->spontaneous())
        savePlace();
    QDialog::hideEvent(event);
}

bool EditorDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The keys of an open list (a combo box's) are the list's.
    auto *widget = qobject_cast<QWidget *>(watched);
    const bool inPopup = widget && widget->window()->windowType() == Qt::Popup;
    // A key a kept field leaves goes on to its parents: they leave it too.
    if (event->type() == QEvent::KeyPress && isVisible() && !inPopup && !keepsKeys(widget) &&
        !keepsKeys(focusWidget())) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        QPushButton *button = nullptr;
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            button = m_save;
        else if (key == Qt::Key_Escape)
            button = m_close;
        if (button) {
            if (button->isEnabled())
                button->click();
            // The key is consumed even when the button is disabled, so neither the field nor
            // QDialog acts on it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool EditorDialog::keepsKeys(const QWidget *widget) const
{
    for (const QWidget *field : m_keysKept) {
        // Children count too, since the focus may lie on a widget inside the kept field.
        if (widget && (widget == field || field->isAncestorOf(widget)))
            return true;
    }
    return false;
}

void EditorDialog::keyPressEvent(QKeyEvent *event)
{
    // What a kept field leaves of Enter and Escape closes nothing either.
    const int key = event->key();
    // Otherwise QDialog would reject the dialog on Escape.
    if ((key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) && keepsKeys(focusWidget())) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QString EditorDialog::layoutValue(const QString &key) const
{
    const QString file = LayoutStore::fileName();
    // Without a layout file the value reads as empty, and setLayoutValue writes nothing.
    return file.isEmpty() ? QString() : IniFile(file).readString(objectName(), key);
}

void EditorDialog::setLayoutValue(const QString &key, const QString &value)
{
    const QString file = LayoutStore::fileName();
    if (file.isEmpty())
        return;
    try {
        IniFile ini(file);
        ini.writeString(objectName(), key, value);
    } catch (const IniWriteError &) {
        // A layout that cannot be kept is only a layout.
    }
}

void EditorDialog::restorePlace()
{
    // Centres the dialog only if no stored place was restored.
    if (LayoutBounds::restore(this))
        return;
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (s)
        move(s->availableGeometry().center() - rect().center());
}

void EditorDialog::savePlace()
{
    LayoutBounds::save(this);
}
