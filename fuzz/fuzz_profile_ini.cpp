#include "checks/profile_ini_checks.h"
#include "trap_on_failure.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

// Every input is written to one file in a private folder, in memory where the system has one,
// since each run rewrites it twice.
namespace {

std::unique_ptr<QTemporaryDir> folder;
QString iniPath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const QString base =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    folder = std::make_unique<QTemporaryDir>(base + QStringLiteral("/brevolta-fuzz-XXXXXX"));
    if (!folder->isValid()) {
        __builtin_trap();
    }
    iniPath = folder->filePath(QStringLiteral("config.ini"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    brevolta::fuzz::trapOnFailure(brevolta::checks::checkProfileIni(input, iniPath));
    return 0;
}
