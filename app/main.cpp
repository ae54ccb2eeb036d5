#include "app/Dialogs.h"
#include "app/Style.h"
#include "app/Widgets.h"
#include "app/tavoU.h"
#include "browser/BrowserHost.h"
#include "data/Dm.h"

#include <QApplication>
#include <QTimer>

#include <memory>

namespace {

// Benchmarks time the start-up to the first painted window and stop there.
class QuitAfterFirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    // The program speaks Japanese whatever the system's language: so do Qt's
    // own dialogs (the download's save dialog) and the web engine's texts.
    preferJapanese();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavo"));
    QApplication::setDesktopFileName(QStringLiteral("tavo"));
    QApplication::setFont(windowFont());
    installJapaneseTranslations();

    applyStyle(QStringLiteral("WINDOWSDARK"));

    auto window = std::make_unique<TtavoF>();
    tavoF = window.get();
    // Twelve sizes decoded for the window manager: not needed for the first frame.
    afterFirstPaint(tavoF, [] { QApplication::setWindowIcon(programIcon()); });
    auto module = std::make_unique<Tdm>();
    dm = module.get();
    tavoF->linkDataSource(*dm);

    QuitAfterFirstPaint quitter;
    if (qEnvironmentVariableIsSet("TAVO_QUIT_AFTER_FIRST_PAINT"))
        tavoF->installEventFilter(&quitter);

    tavoF->show();
    const int rc = QApplication::exec();
    window.reset(); // FormDestroy releases the network
    dm = nullptr;
    return rc;
}
