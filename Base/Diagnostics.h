#pragma once
// Developer diagnostics of the engine: one line naming the cause of a refusal that has no
// code of its own. Not the burn log (that is GU_Log_*).

#include <cstdio>
#include <string>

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

// Keeps the last line this thread writes in `lastLine` (besides writing it) until the guard
// leaves scope: how a caller learns why a reader refused, in the reader's own words.
class ScopedDiagCapture {
  public:
    explicit ScopedDiagCapture(std::string* lastLine);
    ~ScopedDiagCapture();
    ScopedDiagCapture(const ScopedDiagCapture&) = delete;
    ScopedDiagCapture& operator=(const ScopedDiagCapture&) = delete;

  private:
    std::string* previous_;
};

}  // namespace engine
