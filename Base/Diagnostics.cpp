/*
 * Formats one diagnostic line and delivers it to a process-wide sink and, if set, to the calling
 * thread's capture string. The two scoped guards change these targets and restore the earlier one,
 * so they nest.
 */
#include "Base/Diagnostics.h"

#include <atomic>
#include <cstdarg>
#include <string>

namespace engine {
namespace {
std::atomic<std::FILE*> g_sink{nullptr};
// Tells a null sink that asks for silence from one never set, which means stderr.
std::atomic<bool> g_redirected{false};
thread_local std::string* t_capture = nullptr;

std::FILE* Sink() {
    return g_redirected.load() ? g_sink.load() : stderr;
}
}  // namespace

void DiagLine(const char* format, ...) {
    std::FILE* sink = Sink();
    if (sink == nullptr && t_capture == nullptr)
        return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        return;
    // vsnprintf returns the full length even when it had to cut the text, so a longer line is held
    // to the 1023 characters in the buffer.
    std::string line(buffer, static_cast<size_t>(n) < sizeof buffer ? n : sizeof buffer - 1);
    if (t_capture != nullptr)
        *t_capture = line;
    if (sink == nullptr)
        return;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), sink);  // one call keeps lines whole
}

ScopedDiagSink::ScopedDiagSink(std::FILE* sink) : previous_(Sink()) {
    // The sink goes in before the flag, so no thread sees the flag set with the initial null.
    g_sink.store(sink);
    g_redirected.store(true);
}

ScopedDiagSink::~ScopedDiagSink() {
    // The flag stays set; the outermost guard puts back stderr itself.
    g_sink.store(previous_);
}

ScopedDiagCapture::ScopedDiagCapture(std::string* lastLine) : previous_(t_capture) {
    t_capture = lastLine;
}

ScopedDiagCapture::~ScopedDiagCapture() {
    t_capture = previous_;
}

}  // namespace engine
