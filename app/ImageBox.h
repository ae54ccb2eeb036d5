#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QWidget>

// The drawn size of a w x h picture in a W x H box: proportional, enlarged or
// shrunk to the box, to the nearest pixel. An empty picture has no size.
QSize fitPicture(QSize box, QSize picture);

// A box that shows a picture scaled by fitPicture at its top-left corner,
// not centred, smoothly: a shrunk picture keeps its thin lines.
class TImageBox : public QWidget {
    Q_OBJECT
public:
    explicit TImageBox(QWidget *parent = nullptr);
    const QImage &picture() const { return FPicture; }
    void setPicture(const QImage &picture);
    QRect drawnRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage FPicture;
    QImage FScaled; // FPicture at the size last painted, in device pixels
};
