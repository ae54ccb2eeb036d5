// The tests' system conditions on Windows (SystemConditions.h): most are
// Unix's, and the tests that need one skip. Windows' own: its device names,
// files held open, and folders that ignore case.

#include "SystemConditions.h"

#include <windows.h>

namespace conditions {

QByteArray shiftJis(const QString &text)
{
    if (text.isEmpty())
        return {};
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    const int size = WideCharToMultiByte(932, 0, wide, int(text.size()), nullptr, 0, nullptr, nullptr);
    QByteArray bytes(size, Qt::Uninitialized);
    if (size <= 0 || WideCharToMultiByte(932, 0, wide, int(text.size()), bytes.data(), size, nullptr, nullptr) != size)
        qFatal("no Shift-JIS (code page 932) for the test's text");
    return bytes;
}

bool supports(Condition condition)
{
    return condition == Condition::WindowsDeviceNames || condition == Condition::OpenFilesStayPut;
}

bool makeFifo(const QString &) { return false; }

void openAndCloseFifo(const QString &) {}

BoundSocket::BoundSocket(const QString &) {}

BoundSocket::~BoundSocket() = default;

bool makeNullDevice(const QString &) { return false; }

void limitFileSize(QProcess &, qint64) {}

void limitHeap(QProcess &, qint64) {}

bool runAsNobody(QProcess &) { return false; }

NotSuperuser::NotSuperuser() = default;

NotSuperuser::~NotSuperuser() = default;

SmallFileSystem::SmallFileSystem(const QString &, qint64) {}

SmallFileSystem::~SmallFileSystem() = default;

// Windows' own folders ignore case: a temporary one serves.
CaseBlindFolder::CaseBlindFolder()
{
    if (FScratch.isValid())
        FMount = FScratch.path();
}

CaseBlindFolder::~CaseBlindFolder() = default;

} // namespace conditions
