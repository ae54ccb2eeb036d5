// The bare start-up baseline: the least a Qt Widgets program with tavo's
// frame does (a main window of the same client size holding three tabs).

#include "app/FirstPaint.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTabWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    auto *tabs = new QTabWidget(&window);
    tabs->addTab(new QLabel(QStringLiteral("1"), tabs), QStringLiteral("Tab 1"));
    tabs->addTab(new QLabel(QStringLiteral("2"), tabs), QStringLiteral("Tab 2"));
    tabs->addTab(new QLabel(QStringLiteral("3"), tabs), QStringLiteral("Tab 3"));
    window.setCentralWidget(tabs);
    window.setWindowTitle(QStringLiteral("minimal"));
    window.resize(904, 641);
    quitAfterFirstPaintIfAsked(&window);
    window.show();
    return app.exec();
}
