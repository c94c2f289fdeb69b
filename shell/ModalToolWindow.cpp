#include "shell/ModalToolWindow.h"

#include "platform/ui/ModalLayer.h"
#include "shell/TFToolWindow.h"

#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace {

// Ends the loop when the window hides (it closed, or it went away).
class HideWatch : public QObject
{
public:
    HideWatch(QWidget *window, QEventLoop *loop) : QObject(window), m_loop(loop) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && watched == parent())
            m_loop->quit();
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop *m_loop;
};

} // namespace

void ShowToolWindowModal(TFToolWindow *window)
{
    if (!window || ModalLayer::ending())
        return;
    if (window->isVisible()) {
        // Qt cannot make a shown window modal: its own close first, and only a closed window goes on.
        window->close();
        if (window->isVisible()) {
            window->raise();
            window->activateWindow();
            return;
        }
    }
    const QPointer<TFToolWindow> guard(window);
    const Qt::WindowModality before = window->windowModality();
    window->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    auto *watch = new HideWatch(window, &loop);
    // The program's end closes the boxes and dialogs it finds; this window is none of them.
    QTimer ending;
    ending.setInterval(50);
    QObject::connect(&ending, &QTimer::timeout, window, [window] {
        if (ModalLayer::ending() && window->isVisible())
            window->closeWithoutQuestion();
    });
    ending.start();
    window->show();
    window->raise();
    window->activateWindow();
    if (window->isVisible())
        loop.exec(QEventLoop::DialogExec);
    ending.stop();
    if (guard) {
        delete watch;
        window->setWindowModality(before);
    }
}
