#pragma once
// The file a track producer reads: through a reader of its own (a decoder, a scanner, an image),
// opened again beside that reader, or through Stream(). The track's length was fixed from the
// file as it was then, so once its last bytes are read the file's length now tells whether it
// changed meanwhile.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Engine/DPMs/FS_SourceProblem.h"

namespace platform::files {
class ForkStream;
}

class TrackSourceFile {
  public:
    // Opens `path` and takes its length as the planned one; a file that cannot be opened
    // gives its reader nothing either, and is never reported here.
    explicit TrackSourceFile(std::string path);
    ~TrackSourceFile();
    TrackSourceFile(const TrackSourceFile&) = delete;
    TrackSourceFile& operator=(const TrackSourceFile&) = delete;

    // How the file differs from its planned length now; nothing when it does not.
    std::optional<FS_SourceProblem> Changed() const;
    // The file as opened, for a producer that reads it itself; null when it did not open.
    platform::files::ForkStream* Stream() const { return file_.get(); }

  private:
    std::string path_;
    std::unique_ptr<platform::files::ForkStream> file_;
};
