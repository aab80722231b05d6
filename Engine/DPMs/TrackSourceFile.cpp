#include "Engine/DPMs/TrackSourceFile.h"

#include <utility>

#include "Platform/Files/ForkStream.h"

TrackSourceFile::TrackSourceFile(std::string path)
    : path_(std::move(path)), file_(platform::files::ForkStream::OpenFile(path_)) {}

TrackSourceFile::~TrackSourceFile() = default;

std::optional<FS_SourceProblem> TrackSourceFile::Changed() const {
    if (!file_)
        return std::nullopt;
    const uint64_t now = file_->LengthNow();
    const auto change = FS_LengthChange(file_->Length(), now);
    if (!change)
        return std::nullopt;
    FS_SourceProblem problem;
    problem.path = path_;
    problem.kind = *change;
    problem.plannedBytes = file_->Length();
    problem.actualBytes = now;
    return problem;
}
