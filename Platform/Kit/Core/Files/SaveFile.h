#pragma once
// Whole-file writes that either replace the file or leave it as it was.

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

namespace platform::kit {

// Writes `bytes` to a temporary file beside `path` and renames it over `path`. False, with
// the previous file untouched, when any step fails, the final flush included.
bool writeFileAtomically(const QString& path, const QByteArray& bytes);
// The same for a file that `write` writes into the temporary file piece by piece; false from
// `write` leaves the previous file as well. On a failure `reason`, when given, names its
// cause as the system tells it ("No space left on device"), or stays empty when none is known.
bool writeFileAtomically(const QString& path, const std::function<bool(QIODevice& file)>& write,
                         QString* reason = nullptr);

}  // namespace platform::kit
