#pragma once

// A folder whose file system ignores case in names, as the folders of
// Windows and macOS do: a small exFAT file system, made and mounted for as
// long as the object lives.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class CaseBlindFolder {
public:
    // Needs root, a loop device and exFAT's tools (scripts/setup test);
    // path() is empty where the folder cannot be made.
    CaseBlindFolder()
    {
        if (!FScratch.isValid())
            return;
        const QString image = FScratch.filePath(QStringLiteral("exfat.img"));
        const QString mount = FScratch.filePath(QStringLiteral("mnt"));
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(16 << 20) || !QDir().mkdir(mount))
            return;
        file.close();
        QString device;
        if (!run(QStringLiteral("mkfs.exfat"), {image})
            || !run(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"), image}, &device))
            return;
        FDevice = device.trimmed();
        // As root the exFAT driver mounts block devices only: hence the loop device.
        if (run(QStringLiteral("mount.exfat-fuse"), {FDevice, mount}))
            FMount = QDir(mount).canonicalPath();
    }
    ~CaseBlindFolder()
    {
        // A program may let go of its files a moment late; a file system
        // still held is detached and goes once it is free.
        if (!FMount.isEmpty() && !QTest::qWaitFor([this] { return run(QStringLiteral("umount"), {FMount}); }, 10'000))
            run(QStringLiteral("umount"), {QStringLiteral("-l"), FMount});
        if (!FDevice.isEmpty())
            run(QStringLiteral("losetup"), {QStringLiteral("--detach"), FDevice});
    }
    CaseBlindFolder(const CaseBlindFolder &) = delete;
    CaseBlindFolder &operator=(const CaseBlindFolder &) = delete;

    QString path() const { return FMount; }

private:
    static bool run(const QString &program, const QStringList &arguments, QString *output = nullptr)
    {
        QProcess process;
        process.setStandardErrorFile(QProcess::nullDevice());
        if (!output)
            process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, arguments);
        const bool ok = process.waitForFinished(30'000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
        if (output)
            *output = QString::fromLocal8Bit(process.readAllStandardOutput());
        return ok;
    }

    QTemporaryDir FScratch;
    QString FDevice;
    QString FMount;
};
