// The start-up baseline: the least a Qt Widgets program with tavo's frame
// does (a main window of the same client size holding three tabs).
// With TAVO_QUIT_AFTER_FIRST_PAINT=1 it quits right after its first paint,
// as tavo does, so both are timed to the same point.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMetaObject>
#include <QPaintEvent>
#include <QTabWidget>

namespace {

class MinimalWindow : public QMainWindow {
public:
    MinimalWindow()
    {
        auto *tabs = new QTabWidget(this);
        tabs->addTab(new QLabel(QStringLiteral("1"), tabs), QStringLiteral("Tab 1"));
        tabs->addTab(new QLabel(QStringLiteral("2"), tabs), QStringLiteral("Tab 2"));
        tabs->addTab(new QLabel(QStringLiteral("3"), tabs), QStringLiteral("Tab 3"));
        setCentralWidget(tabs);
        setWindowTitle(QStringLiteral("minimal"));
        resize(904, 641);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QMainWindow::paintEvent(event);
        if (FQuitAfterFirstPaint && !FPainted) {
            FPainted = true;
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
    }

private:
    const bool FQuitAfterFirstPaint = qEnvironmentVariableIntValue("TAVO_QUIT_AFTER_FIRST_PAINT") == 1;
    bool FPainted = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    MinimalWindow window;
    window.show();
    return app.exec();
}
