/*
 * Supplies the defaults of a block source and collects its source-file problems. A changed length
 * goes through the same reporting path as other problems, and the final result depends on whether
 * any were recorded.
 */
#include "Engine/DPMs/DPM_Base.h"

#include <cstring>
#include <utility>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/TrackSourceFile.h"

uint32_t DPM_Base::SetTotalBlocks(uint32_t blocks) {
    totalBlocks_ = blocks;
    return blocks;
}

int DPM_Base::GetCurrentSenseCode(MMC_SenseData* /*sense*/) {
    return engine_error::kNoSenseData;
}

int DPM_Base::SourceResult() const {
    // Asks through the virtual call, so a producer that overrides the list also decides this
    // result.
    return SourceProblems().empty() ? engine_error::kNone : engine_error::kSourceFileNotFound;
}

void DPM_Base::ReportSourceProblem(FS_SourceProblem problem, const char* outcome) {
    const int error = problem.error;
    engine::DiagLine("source file %s%s: %s%s%s, planned %llu bytes, found %llu; %s",
                     problem.path.c_str(), problem.resourceFork ? " (resource fork)" : "",
                     FS_SourceProblemText(problem.kind), error != 0 ? ": " : "",
                     error != 0 ? std::strerror(error) : "",
                     static_cast<unsigned long long>(problem.plannedBytes),
                     static_cast<unsigned long long>(problem.actualBytes), outcome);
    // Moved only after the diagnostic line, which still reads the path.
    sourceProblems_.push_back(std::move(problem));
}

void DPM_Base::ReportSourceChange(const TrackSourceFile& source) {
    if (auto changed = source.Changed())
        ReportSourceProblem(std::move(*changed));
}
