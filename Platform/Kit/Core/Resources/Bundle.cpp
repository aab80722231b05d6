/*
 * Looks up the application's files and localized texts. The object main() builds on first use
 * takes its folder from the environment or from places near the executable, and its languages from
 * the system locale. File lookups check the disk at every call, while string tables stay in a map
 * under a mutex after their first request. localizedString() reads through stringTable(), so texts
 * put in by setStringTable() reach it too.
 */
#include "Platform/Kit/Core/Resources/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

namespace platform::kit {
namespace {

QString ExecutableDir() {
    if (QCoreApplication::instance() != nullptr)
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
        .absolutePath();
}

QString ExistingFile(const QString& folder, const QString& file) {
    // QDir takes an empty path for the current directory, so without this check files there would
    // be found.
    if (folder.isEmpty())
        return {};
    const QString path = QDir(folder).filePath(file);
    return QFileInfo(path).isFile() ? path : QString();
}

Bundle* g_mainOverride = nullptr;

}  // namespace

Bundle& Bundle::main() {
    if (g_mainOverride != nullptr)
        return *g_mainOverride;
    static Bundle bundle(locateResources(),
                         QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                             QStringLiteral("/quillmar"),
                         systemLanguages());
    return bundle;
}

void Bundle::setMain(Bundle* bundle) {
    g_mainOverride = bundle;
}

Bundle::Bundle(QString resourcePath, QString overridePath, QStringList languages)
    : resourcePath_(std::move(resourcePath)),
      overridePath_(std::move(overridePath)),
      languages_(std::move(languages)) {
    // Removed first so that it stands once, at the end: de_DE, de becomes de_DE, de, en.
    languages_.removeAll(QStringLiteral("en"));
    languages_.append(QStringLiteral("en"));
}

QString Bundle::locateResources() {
    const QString fromEnvironment = qEnvironmentVariable(kResourcesVariable);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QDir exe(ExecutableDir());
    for (const QString& candidate :
         {QStringLiteral("Resources"), QStringLiteral("../share/quillmar/Resources")}) {
        // For a program in /usr/bin the second candidate is cleaned to
        // /usr/share/quillmar/Resources.
        if (QFileInfo(exe.filePath(candidate)).isDir())
            return QDir::cleanPath(exe.filePath(candidate));
    }
    return {};
}

QStringList Bundle::systemLanguages() {
    QStringList languages;
    for (QString name : QLocale().uiLanguages()) {
        // pt-BR gives pt_BR, then pt. Repeats are dropped: de-DE, de-AT gives de_DE, de, de_AT.
        name.replace(u'-', u'_');
        for (const QString& candidate : {name, name.section(u'_', 0, 0)}) {
            if (!candidate.isEmpty() && !languages.contains(candidate))
                languages.append(candidate);
        }
    }
    return languages;
}

QString Bundle::pathForResource(const QString& name, const QString& type) const {
    const QString file = type.isEmpty() ? name : name + u'.' + type;
    QString path = ExistingFile(overridePath_, file);
    return path.isNull() ? ExistingFile(resourcePath_, file) : path;
}

QVariant Bundle::infoValue(const QString& key) const {
    if (key == u"CFBundleVersion")
        return QStringLiteral(QM_PROJECT_VERSION);
    return {};
}

// The lock is held through the load, so two threads don't both read a table. The reference stays
// valid after it, because map nodes don't move when others are added. A table that no language has
// is kept as an empty one and not searched for again.
const StringTable& Bundle::stringTable(const QString& table) const {
    const QString name = table.isEmpty() ? QString::fromLatin1(kDefaultTable) : table;
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = tables_.find(name);
    if (it != tables_.end())
        return it->second;
    // The first language that has the table serves all of its keys.
    StringTable loaded;
    for (const QString& language : languages_) {
        const QString path =
            ExistingFile(resourcePath_, QStringLiteral("Strings/") + language + u'/' + name +
                                            QStringLiteral(".strings"));
        if (!path.isNull()) {
            loaded = StringTable::load(path);
            break;
        }
    }
    return tables_.emplace(name, std::move(loaded)).first->second;
}

void Bundle::setStringTable(const QString& table, StringTable strings) {
    const QString name = table.isEmpty() ? QString::fromLatin1(kDefaultTable) : table;
    std::lock_guard<std::mutex> guard(mutex_);
    // Replaces a table already loaded, which emplace() would keep.
    tables_.insert_or_assign(name, std::move(strings));
}

QString Bundle::userImagesPath() const {
    // Without the check an empty folder would give /Images at the root.
    return overridePath_.isEmpty() ? QString() : overridePath_ + QStringLiteral("/Images");
}

QString Bundle::localizedString(const QString& key, const QString& table) const {
    return stringTable(table).value(key);
}

}  // namespace platform::kit
