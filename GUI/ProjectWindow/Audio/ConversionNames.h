#pragma once
// The names converted audio tracks get.

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace gui {

// The type a single track is converted to by default: "wav" for an AIFF source, "aif" for
// any other (MP3, CD audio, WAV, Sound Designer II, ...).
QString defaultConversionType(const QString& source);

// Where each source is written in `folder`: its name without extension and `type`, else
// the name with 1, 2, 3 ... appended; a name that exists on disk or was given to an earlier
// source of the same run is taken. In the order of `sources`.
std::vector<std::pair<QString, QString>> conversionDestinations(const QStringList& sources,
                                                                const QString& folder,
                                                                const QString& type);

}  // namespace gui
