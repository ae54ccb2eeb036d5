#pragma once

#include <QFont>
#include <QFrame>
#include <QHeaderView>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTableView>
#include <QWidget>

#include <functional>

// The font of every control: "ＭＳ ゴシック" where it exists, else IPAGothic, 23 px.
QFont windowFont();

// Asks for Japanese first among the languages of the user interface, so that
// what Qt names in them (the file types in its file dialog) reads as on a
// Japanese system. Date and number formats stay the user's. Called at
// start-up, before the application object exists.
void preferJapanese();

// Loads Qt's own Japanese translations, its widgets' (qtbase) and the web
// engine's, where they are installed; the application owns them.
void installJapaneseTranslations();

// The program's icon in its twelve sizes, from the resource ":/icons" that
// the executable carries.
QIcon programIcon();

// Runs fn once, in the event loop turn after window's first paint: for work
// the first frame does not need (the window manager's icon, the store).
void afterFirstPaint(QWidget *window, std::function<void()> fn);

// The drawn size of a w x h picture in a W x H box: proportional, enlarged or
// shrunk to the box, to the nearest pixel. An empty picture has no size.
QSize fitPicture(QSize box, QSize picture);

// Where a window whose frame (title bar and borders included) is frame goes
// so that it lies on a screen's available area: at designed, counted from
// the screen's top-left, when it fits; else moved in just far enough. Along
// a side longer than the area it starts at the area's start, so the title
// bar stays on the screen. All in the screen's logical pixels.
QPoint placeOnScreen(const QRect &screen, const QRect &available, QSize frame, QPoint designed);

// The labelled ticks of a value axis over low..high: a round interval (1, 2
// or 5 times a power of ten, at least 1, so the labels are whole numbers),
// at most maxLabels (3 or more) labels from a multiple of it at or below low
// to one at or above high, and the axis half an interval wider on each side,
// so that no label sits in a corner of the plot, where the other axis' first
// label is.
struct AxisTicks {
    double min;
    double max;
    double anchor; // the first labelled tick
    double interval;
};
AxisTicks roundTicks(double low, double high, int maxLabels);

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

// A raised panel with a centred caption.
class TPanel : public QFrame {
    Q_OBJECT
public:
    explicit TPanel(const QString &caption, QWidget *parent = nullptr);
    QString caption() const { return FCaption; }
    void setCaption(const QString &caption);
    // Whether the caption is drawn. A caption that only serves as a flag can
    // be kept off the screen while it waits to be cleared.
    void setCaptionShown(bool shown);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString FCaption;
    bool FCaptionShown = true;
};

// The grid's row indicator, as the platform's data grid draws it: a narrow
// column beside the rows, present while the grid is empty, with a marker on
// the current row and never the model's row titles.
class TRowIndicator : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int kWidth = 11;
    explicit TRowIndicator(QWidget *parent = nullptr);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
};

// The data grid: the row indicator beside its rows, and rows that scroll
// whole, so none is ever cut under the titles.
class TGrid : public QTableView {
    Q_OBJECT
public:
    explicit TGrid(QWidget *parent = nullptr);

protected:
    // Shift+Tab on the first cell, or with no cell current, leaves the grid
    // for the control before it; elsewhere Tab and Shift+Tab move by cells.
    bool focusNextPrevChild(bool next) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

private:
    void alignTopRow();
};

// The grid's columns over the view: their titles and alignments. The cells'
// flags are the data source's (read-only, TDataSource::flags).
class TGridModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    explicit TGridModel(QObject *parent = nullptr);
    static const QStringList titles;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex &index, int role) const override;
};
