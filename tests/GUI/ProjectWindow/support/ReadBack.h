#pragma once
// Reading a written disc back: what an independent reader prints, and the files it extracted.

#include <QString>
#include <QStringList>

#include <filesystem>
#include <vector>

namespace projectwindowtest {

// The output of `program` run with `arguments`, which must end well. `latin1`: the tool
// writes names in Latin-1 (isoinfo's Joliet output without a charset).
QString Tool(const QString& program, const QStringList& arguments, bool latin1 = false);
// The files below `root`, as sorted paths relative to it.
std::vector<std::filesystem::path> FilesBelow(const std::filesystem::path& root);

}  // namespace projectwindowtest
