// The platform unit's rules that can be checked on any system: which names
// Windows takes for its devices, and what openRegularFile makes of them;
// which paths name one file, moving a file without replacing another,
// whether a process runs, and what Shift-JIS bytes read as.
#include "TestFiles.h"
#include "common/platform/Platform.h"
#include "system/SystemConditions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <optional>
#include <system_error>

namespace {

using conditions::Condition;

} // namespace

class TestPlatform : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    std::optional<conditions::CaseBlindFolder> FCaseBlind;

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        const QDir dir(FDir.path());
        writeTestFile(dir.filePath(QStringLiteral("data.csv")), "2024/7/1,29.4,8,1\n");
        writeTestFile(dir.filePath(QStringLiteral("other.csv")), "2024/7/1,29.4,8,1\n");
        QVERIFY(dir.mkdir(QStringLiteral("sub")));
        if (conditions::supports(Condition::SymbolicLinks)) {
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("data.csv")), dir.filePath(QStringLiteral("link.csv"))));
            QVERIFY(QFile::link(dir.path(), dir.filePath(QStringLiteral("linked"))));
            std::error_code linked;
            std::filesystem::create_hard_link(QFile::encodeName(dir.filePath(QStringLiteral("data.csv"))).toStdString(),
                                              QFile::encodeName(dir.filePath(QStringLiteral("hard.csv"))).toStdString(),
                                              linked);
            QVERIFY(!linked);
        }
        FCaseBlind.emplace();
        if (!FCaseBlind->path().isEmpty()) {
            const QDir blind(FCaseBlind->path());
            writeTestFile(blind.filePath(QStringLiteral("data.csv")), "2024/7/1,29.4,8,1\n");
            writeTestFile(blind.filePath(QStringLiteral("other.csv")), "2024/7/1,29.4,8,1\n");
            QVERIFY(blind.mkdir(QStringLiteral("sub")));
        }
    }
    void cleanupTestCase() { FCaseBlind.reset(); }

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

    // Two paths name one file when the system says so, however they are
    // spelt; names in another case are one file only where the file system
    // ignores case (here it heeds it: Linux's own file systems).
    void sameFile_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("one path") << "data.csv" << "data.csv" << true;
        QTest::newRow("another spelling") << "./sub/../data.csv" << "data.csv" << true;
        QTest::newRow("a missing file, twice") << "new.csv" << "sub/../new.csv" << true;
        QTest::newRow("another file") << "other.csv" << "data.csv" << false;
        QTest::newRow("the name in another folder") << "sub/data.csv" << "data.csv" << false;
        QTest::newRow("in a missing folder") << "nowhere/data.csv" << "data.csv" << false;
        if (conditions::supports(Condition::SymbolicLinks)) {
            QTest::newRow("symbolic link") << "link.csv" << "data.csv" << true;
            QTest::newRow("hard link") << "hard.csv" << "data.csv" << true;
            QTest::newRow("linked folder") << "linked/data.csv" << "data.csv" << true;
            QTest::newRow("linked folder, missing file") << "linked/new.csv" << "new.csv" << true;
            QTest::newRow("linked folder itself") << "linked" << "." << true;
        }
        if (conditions::supports(Condition::CaseSensitiveNames)) {
            QTest::newRow("another case") << "DATA.csv" << "data.csv" << false;
            QTest::newRow("another case, missing") << "New.csv" << "new.csv" << false;
        }
    }
    void sameFile()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        const CurrentDir inDir(FDir.path());
        QTEST(platform::sameFile(a, b), "same");
        QTEST(platform::sameFile(b, a), "same");
    }

    // Where the file system ignores case, names that differ only in case
    // are one file, also before it exists.
    void sameFileWhereCaseIsIgnored_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("capitals") << "DATA.CSV" << "data.csv" << true;
        QTest::newRow("first capital") << "Data.csv" << "data.csv" << true;
        QTest::newRow("missing, capitals") << "NEW.CSV" << "new.csv" << true;
        QTest::newRow("missing, a letter beyond ASCII") << "ÄRGER.csv" << "ärger.csv" << true;
        QTest::newRow("another file") << "OTHER.csv" << "data.csv" << false;
        QTest::newRow("another folder") << "SUB/data.csv" << "data.csv" << false;
        QTest::newRow("the folder in another case") << "SUB/x.csv" << "sub/X.csv" << true;
    }
    void sameFileWhereCaseIsIgnored()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        if (FCaseBlind->path().isEmpty())
            QSKIP("no folder that ignores case: needs root, a loop device and exFAT's tools");
        const CurrentDir inDir(FCaseBlind->path());
        QTEST(platform::sameFile(a, b), "same");
        QTEST(platform::sameFile(b, a), "same");
        // Looking changed nothing there.
        QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
                 (QStringList{"data.csv", "other.csv", "sub"}));
    }

    // A file moves to a free name only; a taken one (in any case, where the
    // file system ignores case) keeps both files as they were.
    void moveFileNoReplace_data()
    {
        QTest::addColumn<bool>("caseBlind");
        QTest::addColumn<QString>("taken"); // a file already there; empty: none
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("moved");
        QTest::newRow("free name") << false << "" << "data (2).csv" << true;
        QTest::newRow("taken name") << false << "data (2).csv" << "data (2).csv" << false;
        QTest::newRow("free name, exFAT") << true << "" << "data (2).csv" << true;
        QTest::newRow("taken name, exFAT") << true << "data (2).csv" << "data (2).csv" << false;
        QTest::newRow("taken in another case, exFAT") << true << "DATA (2).CSV" << "data (2).csv" << false;
    }
    void moveFileNoReplace()
    {
        QFETCH(bool, caseBlind);
        QFETCH(QString, taken);
        QFETCH(QString, to);
        QFETCH(bool, moved);
        if (caseBlind && FCaseBlind->path().isEmpty())
            QSKIP("no folder that ignores case: needs root, a loop device and exFAT's tools");
        QTemporaryDir scratch(caseBlind ? FCaseBlind->path() + QStringLiteral("/move-XXXXXX") : QString());
        QVERIFY(scratch.isValid());
        const QDir dir(scratch.path());
        writeTestFile(dir.filePath(QStringLiteral("download.part")), "new\r\n");
        if (!taken.isEmpty())
            writeTestFile(dir.filePath(taken), "old\r\n");

        const std::error_code error =
            platform::moveFileNoReplace(dir.filePath(QStringLiteral("download.part")), dir.filePath(to));
        QCOMPARE(bool(error), !moved);
        if (moved) {
            QCOMPARE(dir.entryList(QDir::Files), QStringList{to});
            QCOMPARE(contentOf(dir.filePath(to)), QByteArray("new\r\n"));
        } else {
            QVERIFY2(error == std::errc::file_exists, error.message().c_str());
            QCOMPARE(dir.entryList(QDir::Files, QDir::Name), (QStringList{taken, QStringLiteral("download.part")}));
            QCOMPARE(contentOf(dir.filePath(taken)), QByteArray("old\r\n"));
            QCOMPARE(contentOf(dir.filePath(QStringLiteral("download.part"))), QByteArray("new\r\n"));
        }
    }

    // A file another program holds open without sharing deletion, as Excel
    // holds a CSV: the replace fails as a file in use, which the boxes
    // explain by naming the holder, and both files stay as they were.
    void replacingAnOpenFile()
    {
        QTemporaryDir dir;
        const QString target = QDir(dir.path()).filePath(QStringLiteral("data.csv"));
        const QString part = QDir(dir.path()).filePath(QStringLiteral("data.csv.part"));
        writeTestFile(target, "old\r\n");
        writeTestFile(part, "new\r\n");
        QFile holder(target);
        QVERIFY(holder.open(QIODevice::ReadOnly));
        const std::error_code held = platform::replaceFile(part, target);
        if (!conditions::supports(Condition::OpenFilesStayPut)) {
            QVERIFY2(!held, held.message().c_str());
            QCOMPARE(contentOf(target), QByteArray("new\r\n"));
            return;
        }
        QVERIFY(held);
        QVERIFY2(platform::heldByAnotherProgram(held), qPrintable(platform::systemErrorText(held)));
        QCOMPARE(contentOf(target), QByteArray("old\r\n"));
        QCOMPARE(contentOf(part), QByteArray("new\r\n"));
        holder.close();
        const std::error_code freed = platform::replaceFile(part, target);
        QVERIFY2(!freed, freed.message().c_str());
        QCOMPARE(contentOf(target), QByteArray("new\r\n"));
        QVERIFY(!QFileInfo::exists(part));
    }

    // An error without a Japanese text of its own still reads as one
    // sentence: the system's words in brackets, without the line break
    // Windows ends them with. 1359 is Windows' "internal error", which no
    // system maps to a portable condition.
    void unknownSystemErrors()
    {
        const QString text = platform::systemErrorText(std::error_code(1359, std::system_category()));
        QVERIFY2(text.startsWith(QStringLiteral("ｼｽﾃﾑのｴﾗｰ 1359(")), qUtf8Printable(text));
        QVERIFY2(text.endsWith(QLatin1Char(')')) && !text.at(text.size() - 2).isSpace(), qUtf8Printable(text));
        QVERIFY2(!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')), qUtf8Printable(text));
    }

    void processRunning()
    {
        QVERIFY(platform::processRunning(QCoreApplication::applicationPid()));
        // This test program again, only to list its functions and end.
        QProcess child;
        child.setStandardOutputFile(QProcess::nullDevice());
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-functions")});
        QVERIFY(child.waitForStarted());
        const qint64 pid = child.processId();
        QVERIFY(platform::processRunning(pid) || child.state() == QProcess::NotRunning);
        QVERIFY(child.waitForFinished());
        QVERIFY(!platform::processRunning(pid));
        QVERIFY(!platform::processRunning(0));
        QVERIFY(!platform::processRunning(-1));
    }

    // Code page 932 as Microsoft's table maps it: kanji of every range, not
    // only the few words a header needs, the marks where it differs from
    // plain Shift-JIS, half-width katakana, NEC and IBM extensions; a byte
    // or pair that is no character reads as one U+FFFD each.
    void shiftJis_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << QByteArray("2024/7/1,29.4,8,1\\~") << QStringLiteral("2024/7/1,29.4,8,1\\~");
        QTest::newRow("stations") << QByteArray(",\x93\x8c\x8b\x9e,\x89\xa1\x95\x6c") << QStringLiteral(",東京,横浜");
        QTest::newRow("flag labels") << QByteArray(",,\x95i\x8e\xbf\x8f\xee\x95\xf1,\x8b\xcf\x8e\xbf\x94\xd4\x8d\x86")
                                     << QStringLiteral(",,品質情報,均質番号");
        QTest::newRow("rare station names") << QByteArray("\x89\x46\x93\x73\x8b\x7b,\x8e\xb4\x90\xce")
                                            << QStringLiteral("宇都宮,雫石");
        QTest::newRow("degree Celsius") << QByteArray("(\x81\x8e)") << QStringLiteral("(℃)");
        QTest::newRow("wave dash and minus, Windows' way") << QByteArray("\x81\x60\x81\x7c")
                                                            << QStringLiteral("\uff5e\uff0d");
        QTest::newRow("half-width katakana") << QByteArray("\xc3\xde\xb0\xc0\xa1\xdf") << QStringLiteral("ﾃﾞｰﾀ｡ﾟ");
        QTest::newRow("NEC circled one") << QByteArray("\x87\x40") << QStringLiteral("①");
        QTest::newRow("IBM extension") << QByteArray("\xfa\xb1\xee\xe0") << QStringLiteral("\ufa11髙");
        QTest::newRow("lead byte at the end") << QByteArray("\x93\x8c\x8b") << QStringLiteral("東\ufffd");
        QTest::newRow("lead byte before a comma") << QByteArray("\x93,1") << QStringLiteral("\ufffd,1");
        QTest::newRow("bytes that start nothing") << QByteArray("\x80\xa0\xfd\xfe\xff") << QString(5, QChar(0xfffd));
        QTest::newRow("unassigned pair") << QByteArray("\x85\x40\x93\x8c") << QStringLiteral("\ufffd東");
        QTest::newRow("NUL") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\0b", 3);
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void shiftJis()
    {
        QFETCH(QByteArray, bytes);
        QTEST(platform::decodeShiftJis(std::string_view(bytes.constData(), std::size_t(bytes.size()))), "text");
    }

    // On Windows a device name is refused unopened; elsewhere it is an
    // ordinary name and the file opens.
    void deviceNamedFile()
    {
        QTemporaryDir dir;
        const CurrentDir inDir(dir.path());
        QFile file;
        if (conditions::supports(Condition::WindowsDeviceNames)) {
            for (const QString &name : {QStringLiteral("NUL"), QStringLiteral("nul.csv"), QStringLiteral("CON"),
                                        QStringLiteral("conin$")}) {
                const platform::FileOpenResult r = platform::openRegularFile(file, name);
                QVERIFY2(r.notRegular && !r.opened, qPrintable(name));
                QVERIFY(!file.isOpen());
            }
            return;
        }
        writeTestFile(QStringLiteral("nul.csv"), "2024/7/1,29.4,8,1\n");
        const platform::FileOpenResult r = platform::openRegularFile(file, QStringLiteral("nul.csv"));
        QVERIFY(r.opened && !r.notRegular && !r.error);
        QCOMPARE(file.readAll(), QByteArray("2024/7/1,29.4,8,1\n"));
    }
};

QTEST_MAIN(TestPlatform)
#include "test_platform.moc"
