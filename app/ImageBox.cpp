/*
 * Fits a picture into a box while keeping its proportions, and paints it at the widget's top-left
 * corner. setPicture drops the cached scaled copy. paintEvent then rebuilds that copy only when
 * the device-pixel size of drawnRect changes, so repeated paints at one size reuse it.
 */
#include "app/ImageBox.h"

#include <QPainter>

#include <cmath>

QSize fitPicture(QSize box, QSize picture)
{
    if (picture.isEmpty())
        return {};
    const double W = box.width(), H = box.height();
    const double w = picture.width(), h = picture.height();
    const double r = w / h;
    double dw = 0, dh = 0;
    // Wide pictures fill the width first, others the height, and the fit shrinks only if that
    // overshoots. For example, a 400x300 picture in a 200x100 box gives r = 1.33 and 200x150; 150
    // exceeds 100, so the result is 133x100.
    if (w > h) {
        dw = W;
        dh = W / r;
        if (dh > H) {
            dw = r * H;
            dh = H;
        }
    } else {
        dw = r * H;
        dh = H;
        if (dw > W) {
            dw = W;
            dh = W / r;
        }
    }
    return {static_cast<int>(std::lround(dw)), static_cast<int>(std::lround(dh))};
}

TImageBox::TImageBox(QWidget *parent)
    : QWidget(parent)
{
}

void TImageBox::setPicture(const QImage &picture)
{
    FPicture = picture;
    // Cleared so that the next paint scales the new picture even when it matches the cached copy's
    // size.
    FScaled = QImage();
    update();
}

QRect TImageBox::drawnRect() const { return {QPoint(0, 0), fitPicture(size(), FPicture.size())}; }

void TImageBox::paintEvent(QPaintEvent *)
{
    if (FPicture.isNull())
        return;
    QPainter p(this);
    const QRect target = drawnRect();
    // Scaled once per size to the device's pixels, averaging what it shrinks:
    // a one-pixel line of the drawing stays a line at any scale.
    const qreal ratio = p.device()->devicePixelRatioF();
    const QSize device = (QSizeF(target.size()) * ratio).toSize();
    if (FScaled.size() != device) {
        FScaled = device == FPicture.size() ? FPicture
                                            : FPicture.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    FScaled.setDevicePixelRatio(ratio);
    p.drawImage(target.topLeft(), FScaled);
}
