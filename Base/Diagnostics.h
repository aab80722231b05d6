#pragma once
// Developer diagnostics of the engine: one line naming the cause of a refusal that has no
// code of its own. Not the burn log (that is GU_Log_*).

#include <cstdio>

namespace engine {

// Writes one formatted line (a newline is added) to the diagnostics sink, stderr by default.
void DiagLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Redirects diagnostics to `sink` (null silences them) until the guard leaves scope.
class ScopedDiagSink {
  public:
    explicit ScopedDiagSink(std::FILE* sink);
    ~ScopedDiagSink();
    ScopedDiagSink(const ScopedDiagSink&) = delete;
    ScopedDiagSink& operator=(const ScopedDiagSink&) = delete;

  private:
    std::FILE* previous_;
};

}  // namespace engine
