/*
 * Collects the icon themes, folders and files a first use may read, and has a detached worker read
 * them in two parts. Between the parts the worker sends a call to the main thread, which runs
 * whatever was queued for the first window's files. The flag and the queue have no lock, so they
 * are touched on the main thread alone. A callback waits only if the read-ahead was started before
 * it was handed over.
 */
#include "Platform/Kit/Widgets/Application/FirstUseWarming.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLibraryInfo>

#include <memory>
#include <utility>
#include <vector>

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

// What waits for the first window's files; main thread only.
struct FirstWindowFiles {
    bool reading = false;
    std::vector<std::function<void()>> waiting;
};

FirstWindowFiles& FirstWindow() {
    static FirstWindowFiles files;
    return files;
}

void FirstWindowFilesRead() {
    FirstWindowFiles& files = FirstWindow();
    files.reading = false;
    // The flag is down and the list taken out before the first callback runs. One that calls
    // whenFirstWindowFilesRead again is thus run at once, and cannot change the list being walked.
    for (std::function<void()>& then : std::exchange(files.waiting, {}))
        then();
}

}  // namespace

FirstUseSetting firstUseSetting() {
    FirstUseSetting setting = FirstUseSettingFromEnvironment();
    QStringList themes{QIcon::themeName(), QIcon::fallbackThemeName(), QStringLiteral("Adwaita")};
    themes.removeAll(QString());
    // A theme named twice is read once, at its first place: "breeze" with the fallback "Adwaita"
    // gives those two, not three.
    themes.removeDuplicates();
    setting.iconThemes = Paths(themes);
    QStringList iconFolders = QIcon::themeSearchPaths() + themeIconFolders();
    iconFolders.removeDuplicates();
    setting.iconFolders = Paths(iconFolders);
    setting.iconNames = Paths(themeIconNames());

    const Bundle& bundle = Bundle::main();
    QStringList folders;
    // Without a resource path the suffix alone would name "/Images" at the root of the disk.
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
    // Shared by both reads, as this function returns while the worker may still be using it.
    auto setting = std::make_shared<const FirstUseSetting>(firstUseSetting());
    warmFirstUsesAhead([setting] { (void)WarmFirstWindowFiles(*setting); },
                       [setting] { (void)WarmLaterFirstUseFiles(*setting); });
}

void warmFirstUsesAhead(std::function<void()> firstWindowReads,
                        std::function<void()> laterReads) {
    // Raised before the worker starts, so that a callback handed over right after this call
    // queues.
    FirstWindow().reading = true;
    detachThread([first = std::move(firstWindowReads), later = std::move(laterReads)] {
        first();
        (void)performOnMainThread(FirstWindowFilesRead, false);
        // Comes after the release, so the launch does not wait for these files.
        later();
    });
}

void whenFirstWindowFilesRead(std::function<void()> then) {
    if (FirstWindow().reading)
        FirstWindow().waiting.push_back(std::move(then));
    else
        then();
}

}  // namespace platform::kit
