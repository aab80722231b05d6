#include "Base/Diagnostics.h"

#include <atomic>
#include <cstdarg>
#include <string>

namespace engine {
namespace {
std::atomic<std::FILE*> g_sink{nullptr};
std::atomic<bool> g_redirected{false};

std::FILE* Sink() {
    return g_redirected.load() ? g_sink.load() : stderr;
}
}  // namespace

void DiagLine(const char* format, ...) {
    std::FILE* sink = Sink();
    if (sink == nullptr)
        return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        return;
    std::string line(buffer, static_cast<size_t>(n) < sizeof buffer ? n : sizeof buffer - 1);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), sink);  // one call keeps lines whole
}

ScopedDiagSink::ScopedDiagSink(std::FILE* sink) : previous_(Sink()) {
    g_sink.store(sink);
    g_redirected.store(true);
}

ScopedDiagSink::~ScopedDiagSink() {
    g_sink.store(previous_);
}

}  // namespace engine
