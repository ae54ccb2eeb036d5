#pragma once

#include <QFont>
#include <QFrame>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QImage>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <functional>

// The font of every control: "ＭＳ ゴシック" where it exists, else IPAGothic, 23 px.
QFont windowFont();

// The program's icon in its twelve sizes, from the resource ":/icons" that
// the executable carries.
QIcon programIcon();

// Runs fn once, in the event loop turn after window's first paint: for work
// the first frame does not need (the window manager's icon).
void afterFirstPaint(QWidget *window, std::function<void()> fn);

// The drawn size of a w x h picture in a W x H box: proportional, enlarged or
// shrunk to the box, to the nearest pixel. An empty picture has no size.
QSize fitPicture(QSize box, QSize picture);

// A box that shows a picture scaled by fitPicture at its top-left corner,
// nearest pixel, not centred.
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
};

// A raised panel with a centred caption.
class TPanel : public QFrame {
    Q_OBJECT
public:
    explicit TPanel(const QString &caption, QWidget *parent = nullptr);
    QString caption() const { return FCaption; }
    void setCaption(const QString &caption);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString FCaption;
};

// The grid's columns over the view: their titles and alignments.
class TGridModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    explicit TGridModel(QObject *parent = nullptr);
    static const QStringList titles;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
};
