#include "Platform/Kit/Widgets/Application/FirstUseWarming.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLibraryInfo>

#include <sys/syscall.h>
#include <unistd.h>

#include "Platform/Kit/Core/Resources/Bundle.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Images/ThemeIcons.h"

namespace platform::kit {
namespace {

std::vector<std::string> Paths(const QStringList& list) {
    std::vector<std::string> paths;
    for (const QString& path : list) {
        if (!path.isEmpty())
            paths.push_back(path.toStdString());
    }
    return paths;
}

// The calling thread's disk reads go after every other reader's of the best-effort class.
void LowerDiskPriority() {
    constexpr int kWhoThread = 1;        // IOPRIO_WHO_PROCESS: a thread id, 0 the caller
    constexpr int kBestEffortClass = 2;  // IOPRIO_CLASS_BE
    constexpr int kClassShift = 13;
    constexpr int kLowest = 7;
    (void)::syscall(SYS_ioprio_set, kWhoThread, 0, (kBestEffortClass << kClassShift) | kLowest);
}

}  // namespace

FirstUseSetting firstUseSetting() {
    FirstUseSetting setting = FirstUseSettingFromEnvironment();
    QStringList themes{QIcon::themeName(), QIcon::fallbackThemeName(), QStringLiteral("Adwaita")};
    themes.removeAll(QString());
    themes.removeDuplicates();
    setting.iconThemes = Paths(themes);
    QStringList iconFolders = QIcon::themeSearchPaths() + themeIconFolders();
    iconFolders.removeDuplicates();
    setting.iconFolders = Paths(iconFolders);
    setting.iconNames = Paths(themeIconNames());

    const Bundle& bundle = Bundle::main();
    QStringList folders;
    if (!bundle.resourcePath().isEmpty())
        folders << bundle.resourcePath() + QStringLiteral("/Images");
    folders << bundle.userImagesPath();
    for (const QString& plugins : QCoreApplication::libraryPaths())
        folders << plugins + QStringLiteral("/imageformats")
                << plugins + QStringLiteral("/iconengines");
    setting.folders = Paths(folders);
    // The library the vector-picture plug-ins load.
    setting.files = Paths({QLibraryInfo::path(QLibraryInfo::LibrariesPath) +
                           QStringLiteral("/libQt%1Svg.so.%1").arg(QT_VERSION_MAJOR)});
    return setting;
}

void warmFirstUsesAhead() {
    detachThread([setting = firstUseSetting()] {
        LowerDiskPriority();
        (void)WarmFirstUseFiles(setting);
    });
}

}  // namespace platform::kit
