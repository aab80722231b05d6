#pragma once
// Outside files read whole by the rule of Base/OutsideFile.h, for paths as the windows hold
// them.

#include <QByteArray>
#include <QString>

#include <optional>

#include "Base/OutsideFile.h"

namespace platform::kit {

// The bytes of the regular file at `path` of at most `limit` bytes; nothing, with the reason
// in `error` when one is given, otherwise.
std::optional<QByteArray> readOutsideFile(const QString& path, qint64 limit,
                                          OutsideFileError* error = nullptr);

}  // namespace platform::kit
