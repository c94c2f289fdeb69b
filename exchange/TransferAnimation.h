#pragma once

#include <QLabel>
#include <QPixmap>
#include <QTimer>

// The gateway's sign of life: a picture of three frames that turns while the server is awaited, with a
// hand cursor. It reports the mouse going down and up so its panel can look pressed, and a click.
class TransferAnimation : public QLabel
{
    Q_OBJECT
public:
    explicit TransferAnimation(QWidget *parent = nullptr);

    void setActive(bool on);
    bool isActive() const { return m_timer.isActive(); }
    int frame() const { return m_frame; }

signals:
    void pressed();
    void released();
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void showFrame(int frame);

    QPixmap m_frames[3];
    QTimer m_timer;
    int m_frame = 0;
    bool m_down = false;
};
