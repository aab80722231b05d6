#pragma once
// Whole-file writes that either replace the file or leave it as it was.

#include <QByteArray>
#include <QString>

namespace platform::kit {

// Writes `bytes` to a temporary file beside `path` and renames it over `path`. False, with
// the previous file untouched, when any step fails, the final flush included.
bool writeFileAtomically(const QString& path, const QByteArray& bytes);

}  // namespace platform::kit
