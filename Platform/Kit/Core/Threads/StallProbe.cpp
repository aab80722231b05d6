#include "Platform/Kit/Core/Threads/StallProbe.h"

#include <QMetaObject>

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// The sanitizers' symbolizer names static functions and lines too; absent in other builds.
extern "C" void __sanitizer_symbolize_pc(void* pc, const char* format, char* out, std::size_t size)
    __attribute__((weak));

namespace platform::kit {
namespace {

// How often the watchdog pings the loop, and how often it looks at a ping not yet answered.
// A stall is seen at most this much short; far below any budget.
constexpr auto kPingInterval = std::chrono::milliseconds(10);
constexpr int kMaxFrames = 64;

int CurrentThreadId() {
    return static_cast<int>(::syscall(SYS_gettid));
}

// The main thread's stack, taken by the main thread itself in a signal handler that the
// watchdog sends; async-signal-safe: backtrace() was called once before (it loads the
// unwinder then), and the frames go to static storage the watchdog reads after the flag.
// The unwinder stops at code without unwind tables (the media libraries' hand-written
// loops), so the handler also follows the frame pointers from where it interrupted.
void* g_frames[kMaxFrames];
int g_frameCount = 0;
void* g_chain[kMaxFrames];
int g_chainCount = 0;
// The main thread's stack, where the chain of frame pointers may lead.
std::uintptr_t g_stackLow = 0;
std::uintptr_t g_stackHigh = 0;
// Which request the frames answer: a late signal never passes for a later stall's stack.
std::atomic<std::uint64_t> g_stackAsked{0};
std::atomic<std::uint64_t> g_stackTaken{0};

bool OnMainStack(std::uintptr_t at) {
    return at >= g_stackLow && at + 2 * sizeof(void*) <= g_stackHigh && at % sizeof(void*) == 0;
}

void FollowFramePointers(const void* context) {
    g_chainCount = 0;
#if defined(__x86_64__) || defined(__aarch64__)
    const auto& machine = static_cast<const ucontext_t*>(context)->uc_mcontext;
#if defined(__x86_64__)
    g_chain[g_chainCount++] = reinterpret_cast<void*>(machine.gregs[REG_RIP]);
    auto frame = static_cast<std::uintptr_t>(machine.gregs[REG_RBP]);
#else
    g_chain[g_chainCount++] = reinterpret_cast<void*>(machine.pc);
    auto frame = static_cast<std::uintptr_t>(machine.regs[29]);
#endif
    while (g_chainCount < kMaxFrames && OnMainStack(frame)) {
        const auto* saved = reinterpret_cast<const std::uintptr_t*>(frame);
        if (saved[1] == 0)
            break;
        g_chain[g_chainCount++] = reinterpret_cast<void*>(saved[1]);
        if (saved[0] <= frame)  // the chain runs towards the stack's base, or it is not one
            break;
        frame = saved[0];
    }
#else
    (void)context;
#endif
}

void TakeStack(int, siginfo_t*, void* context) {
    const int saved = errno;
    g_frameCount = ::backtrace(g_frames, kMaxFrames);
    FollowFramePointers(context);
    g_stackTaken.store(g_stackAsked.load(std::memory_order_relaxed), std::memory_order_release);
    errno = saved;
}

// A signal no library of ours uses. SA_RESTART resumes reads and writes it interrupts;
// poll and sleeps return early, as they may for any signal, and Qt and glib retry them.
int StackSignal() {
    return SIGRTMIN + 5;
}

// Called on the main thread, whose stack bounds are read here once.
void InstallStackHandler() {
    void* warmUp[1];
    ::backtrace(warmUp, 1);
    pthread_attr_t attributes;
    if (::pthread_getattr_np(::pthread_self(), &attributes) == 0) {
        void* low = nullptr;
        std::size_t size = 0;
        if (::pthread_attr_getstack(&attributes, &low, &size) == 0) {
            g_stackLow = reinterpret_cast<std::uintptr_t>(low);
            g_stackHigh = g_stackLow + size;
        }
        ::pthread_attr_destroy(&attributes);
    }
    struct sigaction action {};
    action.sa_sigaction = TakeStack;
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(StackSignal(), &action, nullptr);
}

std::string Demangled(const char* name) {
    int status = 0;
    char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && plain != nullptr ? plain : name;
    std::free(plain);
    return result;
}

std::string FrameName(void* address, bool returnAddress) {
    // A return address points after its call; the call itself is one byte before.
    void* pc = static_cast<char*>(address) - (returnAddress ? 1 : 0);
    if (__sanitizer_symbolize_pc != nullptr) {
        char text[1024] = {};
        __sanitizer_symbolize_pc(pc, "%f %S", text, sizeof text);
        std::string frame = text;
        if (frame.ends_with(" <null>"))  // no line known
            frame.resize(frame.size() - 7);
        if (!frame.empty() && !frame.starts_with("<null>"))
            return frame;
    }
    Dl_info info{};
    char text[64];
    if (::dladdr(pc, &info) == 0 || info.dli_fname == nullptr) {
        std::snprintf(text, sizeof text, "%p", pc);
        return text;
    }
    if (info.dli_sname != nullptr)
        return Demangled(info.dli_sname) + " (" + info.dli_fname + ")";
    std::snprintf(
        text, sizeof text, "+0x%zx",
        static_cast<std::size_t>(static_cast<char*>(pc) - static_cast<char*>(info.dli_fbase)));
    return std::string(info.dli_fname) + text;
}

// What the main thread was doing: the unwinder's frames after the handler and the kernel's
// return trampoline, or the frame pointers' where they go further (the unwinder stops at
// code without unwind tables). The handler is found by its address, which needs no symbols.
std::vector<std::string> SymbolizedStack() {
    const auto* handler = reinterpret_cast<const char*>(&TakeStack);
    int first = g_frameCount;
    for (int i = 0; i < g_frameCount; ++i) {
        const auto* pc = static_cast<const char*>(g_frames[i]);
        if (pc >= handler && pc < handler + 512)
            first = i + 2;
    }
    std::vector<std::string> stack;
    // An unwinder's stack that ends where the chain ends is whole: the chain is then no
    // truer, and through code built without frame pointers it may pass saved values for them.
    const bool whole = g_frameCount > first && g_chainCount > 0 &&
                       g_frames[g_frameCount - 1] == g_chain[g_chainCount - 1];
    if (whole || g_frameCount - first >= g_chainCount) {
        for (int i = first; i < g_frameCount; ++i)
            stack.push_back(FrameName(g_frames[i], true));
        return stack;
    }
    // The interrupted instruction itself, then the return addresses.
    for (int i = 0; i < g_chainCount; ++i)
        stack.push_back(FrameName(g_chain[i], i > 0));
    return stack;
}

std::int64_t NanosecondsSinceEpoch(std::chrono::steady_clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

}  // namespace

std::string StallReport::text() const {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(1);
    out << "longest-stall-ms: " << longest.milliseconds << "\n"
        << "budget-ms: " << budgetMilliseconds << "\n"
        << "stalls-over-budget: " << overBudget.size() << "\n";
    for (const Stall& stall : overBudget) {
        out << "stall-ms: " << stall.milliseconds << "\n";
        for (std::size_t i = 0; i < stall.stack.size(); ++i)
            out << "  #" << i << " " << stall.stack[i] << "\n";
        if (!stall.noStack.empty())
            out << "  no-stack: " << stall.noStack << "\n";
        if (stall.onCpuMilliseconds >= 0)
            out << "  on-cpu-ms: " << stall.onCpuMilliseconds << "\n";
    }
    return out.str();
}

std::function<StallProbe::SchedulerTimes()> StallProbe::schedulerTimes(int threadId) {
    // The first two fields of schedstat: nanoseconds on a CPU, and on a run queue waiting
    // for one.
    const std::string path = "/proc/self/task/" + std::to_string(threadId) + "/schedstat";
    auto fd = std::shared_ptr<int>(new int(::open(path.c_str(), O_RDONLY | O_CLOEXEC)),
                                   [](const int* held) {
                                       if (*held >= 0)
                                           ::close(*held);
                                       delete held;
                                   });
    return [fd]() -> SchedulerTimes {
        char text[128];
        const ssize_t read = *fd < 0 ? -1 : ::pread(*fd, text, sizeof text - 1, 0);
        if (read <= 0)
            return {};
        text[read] = '\0';
        unsigned long long onCpu = 0, waiting = 0;
        if (std::sscanf(text, "%llu %llu", &onCpu, &waiting) != 2)
            return {};
        return {static_cast<std::int64_t>(onCpu), static_cast<std::int64_t>(waiting)};
    };
}

StallProbe::RunQueueWait StallProbe::schedulerRunQueueWait(int threadId) {
    return [times = schedulerTimes(threadId)] { return times().runQueueWait; };
}

std::unique_ptr<StallProbe> StallProbe::fromEnvironment() {
    const char* folder = std::getenv("QM_STALL_PROBE");
    if (folder == nullptr || *folder == '\0')
        return nullptr;
    Options options;
    options.reportPath = std::string(folder) + "/stalls-" + std::to_string(::getpid()) + ".txt";
    return std::make_unique<StallProbe>(std::move(options));
}

StallProbe::StallProbe(Options options)
    : options_(std::move(options)),
      mainThreadId_(CurrentThreadId()),
      loopSide_(std::make_unique<QObject>()) {
    if (!options_.read) {
        options_.read = [times = schedulerTimes(mainThreadId_)] {
            const SchedulerTimes now = times();
            return Reading{Clock::now(), now.runQueueWait, now.onCpu};
        };
    }
    report_.budgetMilliseconds = static_cast<double>(options_.budget.count());
    InstallStackHandler();
    writeReport();
    watchdog_ = std::thread([this] { watch(); });
}

StallProbe::~StallProbe() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // The watchdog only waits on `wake_` or a ping's answer, so it ends at once.
    watchdog_.join();
    ::signal(StackSignal(), SIG_IGN);
    writeReport();
    const StallReport last = report();
    std::fprintf(stderr, "longest main-thread stall: %.1f ms (budget %.0f ms)\n",
                 last.longest.milliseconds, last.budgetMilliseconds);
}

StallReport StallProbe::report() const {
    std::lock_guard<std::mutex> guard(reportMutex_);
    return report_;
}

double StallProbe::stallMilliseconds(const Reading& start, const Reading& end) const {
    const auto wall =
        std::chrono::duration_cast<std::chrono::nanoseconds>(end.wall - start.wall).count();
    const std::int64_t waited = end.runQueueWait - start.runQueueWait;
    return static_cast<double>(std::max<std::int64_t>(wall - waited, 0)) / 1e6;
}

double StallProbe::onCpuMilliseconds(const Reading& start, const Reading& end) {
    if (start.onCpu < 0 || end.onCpu < 0)
        return -1;
    return static_cast<double>(std::max<std::int64_t>(end.onCpu - start.onCpu, 0)) / 1e6;
}

void StallProbe::answer(std::uint64_t ping) {
    const Reading now = options_.read();
    answerWallNs_.store(NanosecondsSinceEpoch(now.wall), std::memory_order_relaxed);
    answerRunQueueWait_.store(now.runQueueWait, std::memory_order_relaxed);
    answerOnCpu_.store(now.onCpu, std::memory_order_relaxed);
    answered_.store(ping, std::memory_order_release);
    wake_.notify_all();
}

void StallProbe::watch() {
    std::uint64_t ping = 0;
    // The watchdog's own wait for a CPU, which says why a stall may have no stack.
    const RunQueueWait ownWait = schedulerRunQueueWait(CurrentThreadId());
    std::unique_lock<std::mutex> lock(mutex_);
    // The program's start, until its event loop first runs, shows no window yet: the first
    // ping only waits for the loop, and the watch begins with its answer.
    ++ping;
    QMetaObject::invokeMethod(
        loopSide_.get(), [this, ping] { answer(ping); }, Qt::QueuedConnection);
    // The answer notifies without the lock, so it may come between a look and the wait: the
    // interval bounds that wait, as below.
    while (!stopping_ && answered_.load(std::memory_order_acquire) != ping)
        wake_.wait_for(lock, kPingInterval);
    while (!stopping_) {
        ++ping;
        QMetaObject::invokeMethod(
            loopSide_.get(), [this, ping] { answer(ping); }, Qt::QueuedConnection);
        // Read once the ping is queued: a watchdog that waited for a CPU before posting must
        // not count its own wait against the main thread.
        const Reading posted = options_.read();
        const std::int64_t ownWaitBefore = ownWait();
        StackRequest request;
        while (!stopping_ && answered_.load(std::memory_order_acquire) != ping) {
            // A notify may come between the look above and this wait; the interval bounds it.
            wake_.wait_for(lock, kPingInterval);
            if (!request.asked &&
                stallMilliseconds(posted, options_.read()) >
                    static_cast<double>(options_.budget.count()))
                request = askForStack(ping);
            collectStack(request);
        }
        if (stopping_)
            break;
        const Reading answered{Clock::time_point(std::chrono::nanoseconds(
                                   answerWallNs_.load(std::memory_order_relaxed))),
                               answerRunQueueWait_.load(std::memory_order_relaxed),
                               answerOnCpu_.load(std::memory_order_relaxed)};
        collectStack(request);
        Stall stall{stallMilliseconds(posted, answered), onCpuMilliseconds(posted, answered),
                    std::move(request.stack), {}};
        if (stall.stack.empty())
            stall.noStack = whyNoStack(request, ownWait() - ownWaitBefore);
        lock.unlock();
        stallEnded(std::move(stall));
        lock.lock();
        wake_.wait_for(lock, kPingInterval, [this] { return stopping_; });
    }
}

StallProbe::StackRequest StallProbe::askForStack(std::uint64_t ping) {
    StackRequest request;
    request.asked = true;
    // Answered already: the stall ended before the look, and a stack now would be another's.
    request.late = answered_.load(std::memory_order_acquire) == ping;
    if (request.late)
        return request;
    request.number = g_stackAsked.fetch_add(1, std::memory_order_relaxed) + 1;
    ::syscall(SYS_tgkill, ::getpid(), mainThreadId_, StackSignal());
    return request;
}

void StallProbe::collectStack(StackRequest& request) const {
    if (request.asked && !request.late && request.stack.empty() &&
        g_stackTaken.load(std::memory_order_acquire) == request.number)
        request.stack = SymbolizedStack();
}

std::string StallProbe::whyNoStack(const StackRequest& request, std::int64_t watchdogWaitNs) {
    char text[160];
    const double waited = static_cast<double>(watchdogWaitNs) / 1e6;
    if (!request.asked || request.late) {
        std::snprintf(text, sizeof text,
                      "the stall ended before the watchdog looked (it waited %.1f ms for a CPU)",
                      waited);
    } else {
        std::snprintf(text, sizeof text,
                      "the main thread held the signal off until the stall ended");
    }
    return text;
}

void StallProbe::stallEnded(Stall stall) {
    bool changed = false;
    {
        std::lock_guard<std::mutex> guard(reportMutex_);
        if (stall.milliseconds > report_.longest.milliseconds) {
            report_.longest = stall;
            changed = true;
        }
        if (stall.milliseconds > report_.budgetMilliseconds) {
            auto& over = report_.overBudget;
            const auto at = std::find_if(over.begin(), over.end(), [&](const Stall& other) {
                return other.milliseconds < stall.milliseconds;
            });
            over.insert(at, std::move(stall));
            changed = true;
        }
    }
    if (changed)
        writeReport();
}

void StallProbe::writeReport() const {
    if (options_.reportPath.empty())
        return;
    // Whole or not at all: the end-to-end suite may read it while the program runs or after
    // it was ended.
    const std::string partial = options_.reportPath + ".partial";
    {
        std::ofstream out(partial, std::ios::trunc);
        out << report().text();
        if (!out)
            return;
    }
    std::rename(partial.c_str(), options_.reportPath.c_str());
}

}  // namespace platform::kit
