/*
 * Picks the target type and file names for converted tracks from their paths; nothing is created
 * on disk here, so a name is free only as of the call.
 */
#include "GUI/ProjectWindow/Audio/ConversionNames.h"

#include <QFileInfo>

#include <set>

namespace gui {

QString defaultConversionType(const QString& source) {
    const QString extension = QFileInfo(source).suffix().toLower();
    return extension == QLatin1String("aif") || extension == QLatin1String("aiff")
               ? QStringLiteral("wav")
               : QStringLiteral("aif");
}

std::vector<std::pair<QString, QString>> conversionDestinations(const QStringList& sources,
                                                                const QString& folder,
                                                                const QString& type) {
    std::vector<std::pair<QString, QString>> destinations;
    std::set<QString> given;
    for (const QString& source : sources) {
        // Only the last extension goes: "Live.1999.wav" keeps "Live.1999".
        const QString name = QFileInfo(source).completeBaseName();
        QString destination = QStringLiteral("%1/%2.%3").arg(folder, name, type);
        // The set is needed because no destination is written during this loop: "/a/Song.wav" and
        // "/b/Song.wav" into "/out" as "aif" give "/out/Song.aif", then "/out/Song1.aif".
        for (int n = 1; given.count(destination) != 0 || QFileInfo::exists(destination); ++n)
            // One arg() for all: a name holding "%1" stays as it is.
            destination = QStringLiteral("%1/%2%3.%4").arg(folder, name, QString::number(n), type);
        given.insert(destination);
        destinations.emplace_back(source, destination);
    }
    return destinations;
}

}  // namespace gui
