/*
 * Tells for each path whether it exists and is a folder, by stat unless a replacement source is
 * set. The mutex guards only the pointer to that source, never a call to it. A slow source
 * therefore holds up neither a replacement nor other callers.
 */
#include "Platform/Kit/Widgets/Panels/PathFacts.h"

#include <sys/stat.h>

#include <memory>
#include <mutex>

#include "Platform/Kit/Core/Files/NativePaths.h"

namespace platform::kit {
namespace {

// By the path's bytes: Qt's file facts lose a name that is not UTF-8.
PathFacts FileSystemFacts(const QString& path) {
    struct stat info {};
    // Any failure reads as not there, a folder that may not be searched included; stat follows
    // links, so a dangling one is absent too.
    if (::stat(nativePath(path).constData(), &info) != 0)
        return {};
    return {true, S_ISDIR(info.st_mode)};
}

std::mutex sourceMutex;
std::shared_ptr<const PathFactsSource> replacedSource;

std::shared_ptr<const PathFactsSource> CurrentSource() {
    const std::lock_guard<std::mutex> lock(sourceMutex);
    return replacedSource;
}

}  // namespace

std::vector<PathFacts> factsOfPaths(const QStringList& paths) {
    // Taken once: a source replaced meanwhile answers the next question.
    const std::shared_ptr<const PathFactsSource> source = CurrentSource();
    std::vector<PathFacts> facts;
    facts.reserve(size_t(paths.size()));
    for (const QString& path : paths)
        facts.push_back(source != nullptr ? (*source)(path) : FileSystemFacts(path));
    return facts;
}

PathFactsSource setPathFactsSource(PathFactsSource source) {
    auto next = source ? std::make_shared<const PathFactsSource>(std::move(source)) : nullptr;
    const std::lock_guard<std::mutex> lock(sourceMutex);
    std::shared_ptr<const PathFactsSource> previous = std::exchange(replacedSource, next);
    // An empty function when the file system was in use, so handing the result back restores
    // either state.
    return previous != nullptr ? *previous : PathFactsSource();
}

}  // namespace platform::kit
