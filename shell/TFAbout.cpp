/*
 * Paints the start-up picture in code and shows one frameless dialog first as a splash, later as a
 * box that a click closes. At start-up the captions are filled and the dialog is painted by
 * explicit calls, since no event loop is running to do it. The first hide changes the picture's
 * cursor, and that cursor is the only record of which role the dialog is in. A mouse filter on the
 * picture reads it to decide whether a click counts.
 */
#include "shell/TFAbout.h"

#include "platform/ui/ModalLayer.h"
#include "shell/MainGeometry.h"
#include "shell/WindowRegistry.h"
#include "ui_TFAbout.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

TFAbout *FAbout = nullptr;

namespace {

// The splash is created first of all; the strip's action shows it again as the about box.
[[maybe_unused]] const bool registered = WindowRegistry::add(QStringLiteral("AAbout"), []() {
    // Does nothing while no dialog exists, so the action may run before the splash has been
    // created.
    if (FAbout)
        ModalLayer::execDialog(FAbout);
});

constexpr int kWidth = 530;
constexpr int kHeight = 300;

QPixmap logo()
{
    QPixmap pixmap(kWidth, kHeight);
    QPainter p(&pixmap);
    QLinearGradient g(0, 0, kWidth, kHeight);
    g.setColorAt(0, QColor(0x1F, 0x4E, 0x79));
    g.setColorAt(1, QColor(0x2E, 0x8B, 0x57));
    p.fillRect(pixmap.rect(), g);
    p.setPen(QColor(255, 255, 255, 60));
    // The slanted lines start left of the picture by its height, so the first runs from (-300,
    // 300) to (0, 0) and the top left corner is hatched too.
    for (int x = -kHeight; x < kWidth; x += 24)
        p.drawLine(x, kHeight, x + kHeight, 0);
    QFont f(QStringLiteral("Trebuchet MS"));
    f.setPixelSize(54);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 90, kWidth, 80), Qt::AlignCenter, QStringLiteral("Korvan Shop"));
    f.setPixelSize(30);
    p.setFont(f);
    p.drawText(QRect(0, 160, kWidth, 50), Qt::AlignCenter, QStringLiteral("6"));
    return pixmap;
}

void whiteFont(QLabel *label, int pixels, bool bold)
{
    QFont f(QStringLiteral("Trebuchet MS"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    label->setAttribute(Qt::WA_TranslucentBackground);
}

} // namespace

TFAbout::TFAbout(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFAbout>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(kWidth, kHeight);
    setStyleSheet(QStringLiteral("QDialog { background: white; }"));
    ui->ILogo->setPixmap(logo());
    whiteFont(ui->LVersionName, 16, false);
    whiteFont(ui->LBuidName, 16, false);
    whiteFont(ui->LToDo, 12, true);
    // The captions let the mouse through, so a press on one goes to the widget beneath instead of
    // being lost to the filter.
    for (QLabel *l : {ui->LVersionName, ui->LBuidName, ui->LToDo})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui->ILogo->installEventFilter(this);
}

TFAbout::~TFAbout() = default;

// Adds to whatever the captions already hold, so it must be called once; a second call would
// append the version and build again.
void TFAbout::showVersion(const QString &versionShort, const QString &build)
{
    ui->LVersionName->setText(ui->LVersionName->text() + QLatin1Char(' ') + versionShort);
    ui->LBuidName->setText(ui->LBuidName->text() + build);
}

void TFAbout::showToDo(const QString &text)
{
    ui->LToDo->setText(text);
    ui->LToDo->show();
    // Painted at once rather than queued, because start-up work may keep the event loop from
    // running.
    repaint();
}

void TFAbout::showNow()
{
    show();
    raise();
    MainGeometry::waitExposed(this, 1000);
    paintNow();
}

void TFAbout::paintNow()
{
    repaint();
    // The picture reaches the screen only when the connection to the window system is flushed.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
}

bool TFAbout::clickCloses() const
{
    return ui->ILogo->cursor().shape() == Qt::PointingHandCursor;
}

void TFAbout::showEvent(QShowEvent *event)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

void TFAbout::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    ui->LToDo->hide();
    // From here on clickCloses() is true, so every later show behaves as the about box.
    ui->ILogo->setCursor(Qt::PointingHandCursor);
}

bool TFAbout::eventFilter(QObject *watched, QEvent *event)
{
    // The splash takes clicks only once it has been hidden the first time, i.e. as the about box.
    if (watched == ui->ILogo && event->type() == QEvent::MouseButtonPress && clickCloses()) {
        done(ModalLayer::IdOk);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
