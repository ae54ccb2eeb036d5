// The platform unit's rules that can be checked on any system: which names
// Windows takes for its devices, and what openRegularFile makes of them.
#include "TestFiles.h"
#include "common/Platform.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestPlatform : public QObject {
    Q_OBJECT

private slots:
    // Names as Microsoft's "Naming Files, Paths, and Namespaces" lists them.
    void windowsDeviceNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("device");
        for (const char *name : {"NUL", "nul", "Nul", "CON", "PRN", "AUX", "COM1", "com9", "COM0", "LPT1", "lpt9",
                                 "CONIN$", "conout$"})
            QTest::addRow("%s", name) << QString::fromLatin1(name) << true;
        QTest::newRow("COM superscript 1") << QStringLiteral("COM\u00B9") << true;
        QTest::newRow("LPT superscript 3") << QStringLiteral("lpt\u00B3") << true;
        // A suffix, a folder, a drive, a stream or blanks before the dot
        // change nothing.
        QTest::newRow("nul.csv") << QStringLiteral("nul.csv") << true;
        QTest::newRow("NUL.tar.gz") << QStringLiteral("NUL.tar.gz") << true;
        QTest::newRow("Con.CSV in a folder") << QStringLiteral("C:\\data\\Con.CSV") << true;
        QTest::newRow("com1.csv after a slash") << QStringLiteral("C:/Users/me/com1.csv") << true;
        QTest::newRow("drive-relative") << QStringLiteral("C:nul") << true;
        QTest::newRow("device with a colon") << QStringLiteral("NUL:") << true;
        QTest::newRow("blanks before the suffix") << QStringLiteral("aux  .csv") << true;
        QTest::newRow("trailing dot") << QStringLiteral("prn.") << true;
        QTest::newRow("device namespace") << QStringLiteral("\\\\.\\pipe\\tavo") << true;
        QTest::newRow("device namespace, slashes") << QStringLiteral("//./COM12") << true;
        // Ordinary files, also those that only look alike.
        for (const char *name : {"data.csv", "null.csv", "nul_data.csv", "console.csv", "COM10", "LPT", "com1a.csv",
                                 "xnul", "auxiliary.txt", "C:\\nul\\data.csv"})
            QTest::addRow("%s", name) << QString::fromLatin1(name) << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("folder named nul") << QStringLiteral("nul/data.csv") << false;
        QTest::newRow("COM4 superscript 4") << QStringLiteral("COM\u2074") << false;
        QTest::newRow("long-path prefix") << QStringLiteral("\\\\?\\C:\\data\\data.csv") << false;
    }
    void windowsDeviceNames()
    {
        QFETCH(QString, path);
        QTEST(platform::isWindowsDeviceName(path), "device");
    }

    // On Windows a device name is refused unopened; elsewhere it is an
    // ordinary name and the file opens.
    void deviceNamedFile()
    {
        QTemporaryDir dir;
        const CurrentDir inDir(dir.path());
        QFile file;
#ifdef Q_OS_WIN
        for (const QString &name : {QStringLiteral("NUL"), QStringLiteral("nul.csv"), QStringLiteral("CON"),
                                    QStringLiteral("conin$")}) {
            const platform::FileOpenResult r = platform::openRegularFile(file, name);
            QVERIFY2(r.notRegular && !r.opened, qPrintable(name));
            QVERIFY(!file.isOpen());
        }
#else
        writeTestFile(QStringLiteral("nul.csv"), "2024/7/1,29.4,8,1\n");
        const platform::FileOpenResult r = platform::openRegularFile(file, QStringLiteral("nul.csv"));
        QVERIFY(r.opened && !r.notRegular && !r.error);
        QCOMPARE(file.readAll(), QByteArray("2024/7/1,29.4,8,1\n"));
#endif
    }
};

QTEST_MAIN(TestPlatform)
#include "test_platform.moc"
