#pragma once

#include <QImage>
#include <QWidget>

// A picture centred in its place: at its own size, or stretched in proportion to fill the place.
class PreviewPicture : public QWidget
{
    Q_OBJECT
public:
    explicit PreviewPicture(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    QImage picture() const { return m_picture; }
    void setOwnSize(bool on);
    bool ownSize() const { return m_ownSize; }
    // Where the picture is drawn.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
    bool m_ownSize = true;
};
