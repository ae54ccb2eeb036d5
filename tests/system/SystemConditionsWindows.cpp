// The tests' system conditions on Windows (SystemConditions.h): none of
// them is made here, so the tests that need one skip. Only the device names
// are Windows' own. (Its folders ignore case already, but the test's own
// exFAT folder is not made here either.)

#include "SystemConditions.h"

namespace conditions {

bool supports(Condition condition) { return condition == Condition::WindowsDeviceNames; }

bool makeFifo(const QString &) { return false; }

void openAndCloseFifo(const QString &) {}

BoundSocket::BoundSocket(const QString &) {}

BoundSocket::~BoundSocket() = default;

bool makeNullDevice(const QString &) { return false; }

void limitFileSize(QProcess &, qint64) {}

void limitHeap(QProcess &, qint64) {}

NotSuperuser::NotSuperuser() = default;

NotSuperuser::~NotSuperuser() = default;

SmallFileSystem::SmallFileSystem(const QString &, qint64) {}

SmallFileSystem::~SmallFileSystem() = default;

CaseBlindFolder::CaseBlindFolder() = default;

CaseBlindFolder::~CaseBlindFolder() = default;

} // namespace conditions
