#pragma once
// What a file panel's answer needs to know of the paths typed or chosen: whether each is
// there and is a folder. Asked on a worker, never on the main thread: a stat on a busy disc
// or a network folder that went away may take seconds.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace platform::kit {

struct PathFacts {
    bool exists = false;
    bool folder = false;
};

// The facts of one path; the file system's by default. Any thread.
using PathFactsSource = std::function<PathFacts(const QString& path)>;

// The facts of each of `paths`, in order, from the current source. Any thread.
std::vector<PathFacts> factsOfPaths(const QStringList& paths);

// Replaces the source (a slow or blocked file system, in a test); null gives back the file
// system's. Answers the source it replaces.
PathFactsSource setPathFactsSource(PathFactsSource source);

}  // namespace platform::kit
