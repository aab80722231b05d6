#pragma once
// What the benchmarks that open projects through the program's documents share: a private
// home, data project files written record by record, and the documents opened, saved and
// closed as the windows do, with the event loop run until they are done.

#include <QByteArray>
#include <QString>

#include <functional>

class QTemporaryDir;

namespace platform::kit {
class Document;
}

namespace bench {

// HOME, the configuration and the runtime folder in `home`; offscreen windows; the
// program's resources from the source tree unless given.
void useBenchEnvironment(const QTemporaryDir& home, const char* resources);

// One "TMND" record of a layout's tree block, as a project file stores it; `parent` is the
// number of its parent's record, the root's being 0.
QByteArray layoutRecord(const QByteArray& title, const QByteArray& path, bool folder,
                        quint32 parent, bool expanded = false);
// A data project holding the tree block `tree`; its size in bytes, -1 when it could not be
// written.
qint64 writeDataProject(const QString& path, const QByteArray& tree);

// Runs the event loop until `done`, and until the workers have ended.
void until(const std::function<bool()>& done);
// Null when it did not open.
platform::kit::Document* open(const QString& path);
bool saveAs(platform::kit::Document& document, const QString& path);
// Whether the document's window is still taking out the items of a Delete.
bool isRemoving(platform::kit::Document& document);
void close(platform::kit::Document& document);
// Waits until the documents closed have gone and their trees are freed.
void closed();

}  // namespace bench
