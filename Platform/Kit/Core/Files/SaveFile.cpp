#include "Platform/Kit/Core/Files/SaveFile.h"

#include <QSaveFile>

namespace platform::kit {

bool writeFileAtomically(const QString& path, const QByteArray& bytes) {
    return writeFileAtomically(
        path, [&bytes](QIODevice& file) { return file.write(bytes) == bytes.size(); });
}

bool writeFileAtomically(const QString& path, const std::function<bool(QIODevice& file)>& write) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // commit() ignores a failed final flush (Qt 6.4), so a full disk would otherwise put a
    // short file in place of the old one.
    if (!write(file) || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace platform::kit
