// The start-up floor: the bare tabbed window plus what tavo cannot start
// without: one Qt Charts chart (a line series, default axes) where tavo has
// its chart, IPAGothic 23 px as the application font and tavo's three
// Japanese tab titles.

#include "app/FirstPaint.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QFont>
#include <QLabel>
#include <QLineSeries>
#include <QMainWindow>
#include <QTabWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QFont font(QStringLiteral("IPAGothic"));
    font.setPixelSize(23);
    QApplication::setFont(font);

    QMainWindow window;
    auto *tabs = new QTabWidget(&window);
    auto *page = new QWidget;
    auto *chart = new QChart;
    chart->addSeries(new QLineSeries);
    chart->createDefaultAxes();
    auto *view = new QChartView(chart, page);
    view->setGeometry(24, 255, 841, 289);
    tabs->addTab(page, QStringLiteral("気温予測"));
    tabs->addTab(new QLabel(QStringLiteral("2"), tabs), QStringLiteral("ﾌﾞﾗｳｻﾞ"));
    tabs->addTab(new QLabel(QStringLiteral("3"), tabs), QStringLiteral("読込ﾃﾞｰﾀ"));
    window.setCentralWidget(tabs);
    window.setWindowTitle(QStringLiteral("floor"));
    window.resize(904, 641);
    quitAfterFirstPaintIfAsked(&window);
    window.show();
    return app.exec();
}
