/*
 * A raised one-pixel panel that paints its caption centred in the contents area, on top of the
 * frame; changing the caption or its visibility schedules a repaint.
 */
#include "app/Panel.h"

#include <QPainter>

TPanel::TPanel(const QString &caption, QWidget *parent)
    : QFrame(parent)
    , FCaption(caption)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
}

void TPanel::setCaption(const QString &caption)
{
    FCaption = caption;
    update();
}

void TPanel::setCaptionShown(bool shown)
{
    FCaptionShown = shown;
    update();
}

void TPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    // Hidden or empty, the panel shows its frame only.
    if (!FCaptionShown || FCaption.isEmpty())
        return;
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect(), Qt::AlignCenter, FCaption);
}
