#include "Platform/Kit/Core/Files/SaveFile.h"

#include <QSaveFile>

#include <cerrno>

namespace platform::kit {

bool writeFileAtomically(const QString& path, const QByteArray& bytes) {
    return writeFileAtomically(
        path, [&bytes](QIODevice& file) { return file.write(bytes) == bytes.size(); });
}

bool writeFileAtomically(const QString& path, const std::function<bool(QIODevice& file)>& write,
                         QString* reason) {
    QSaveFile file(path);
    // The system's word for the failed step: its errno, which Qt does not always turn into
    // text of its own ("Unknown error" for a short write).
    errno = 0;
    const auto failed = [&] {
        if (reason != nullptr)
            *reason = errno != 0                              ? qt_error_string(errno)
                      : file.error() != QFileDevice::NoError ? file.errorString()
                                                              : QString();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed();
    // commit() ignores a failed final flush (Qt 6.4), so a full disk would otherwise put a
    // short file in place of the old one.
    if (!write(file) || !file.flush()) {
        const bool result = failed();
        file.cancelWriting();
        return result;
    }
    return file.commit() || failed();
}

}  // namespace platform::kit
