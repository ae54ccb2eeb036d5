// Renders the three tabs after a real import, training run and forecast into
// PNG files for the README: make_screenshots DATA.csv OUTDIR
#include "app/Dialogs.h"
#include "app/Look.h"
#include "app/Style.h"
#include "app/tavoU.h"
#include "browser/BrowserHost.h"
#include "data/Dm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>

// Makes the data file the working folder's data.csv in the temporary folder, then points the
// program's globals at a fresh module and window, imports, trains and forecasts by clicking the
// window's buttons, and saves a grab of each tab to the output folder.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Without both a data file and an output folder it ends with exit code 2.
    if (argc < 3)
        return 2;
    QApplication::setFont(windowFont());
    applyStyle(QStringLiteral("WINDOWSDARK"));
    dialogs::setMessageBox([](const QString &) {});
    // Any error box ends the program, so a failed step never leaves a screenshot behind.
    dialogs::setErrorBox([](const QString &t) { qFatal("%s", qPrintable(t)); });

    // Made absolute before the working folder changes, so a relative OUTDIR keeps naming the
    // folder it named at the start.
    const QString out = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    QDir work(QDir::tempPath());
    // QFile::copy does not overwrite an existing file, hence the removal first.
    QFile::remove(work.filePath(QStringLiteral("data.csv")));
    QFile::copy(QString::fromLocal8Bit(argv[1]), work.filePath(QStringLiteral("data.csv")));
    QDir::setCurrent(work.path());

    Tdm module;
    dm = &module;
    TtavoF form;
    tavoF = &form;
    form.linkDataSource(module);
    form.setTrainingSeed(1);
    form.show();
    form.FormActivate();
    form.a07rdB->click();
    form.a02lnb->click();
    form.a03ysB->click();
    const char *names[] = {"tab-forecast.png", "tab-browser.png", "tab-data.png"};
    for (int i = 0; i < 3; ++i) {
        form.pc->setCurrentIndex(i);
        // Lets the newly shown tab lay out and paint before it is grabbed.
        QApplication::processEvents();
        form.grab().save(QDir(out).filePath(QString::fromLatin1(names[i])));
    }
    return 0;
}
