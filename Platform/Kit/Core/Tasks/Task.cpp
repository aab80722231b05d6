/*
 * Runs a program through QProcess and blocks the caller, without a time limit, until it ends,
 * unless a hook answers or the call is detached. The hook is shared by the whole process under a
 * mutex. Each ScopedHook puts back the one it replaced, so nested guards must end in reverse
 * order.
 */
#include "Platform/Kit/Core/Tasks/Task.h"

#include <QProcess>

#include <mutex>

namespace platform::kit {
namespace {

std::mutex g_hookMutex;
Task::Hook g_hook;

// Returns a copy, so run() calls the hook without holding the lock.
Task::Hook CurrentHook() {
    std::lock_guard<std::mutex> guard(g_hookMutex);
    return g_hook;
}

}  // namespace

Task::Result Task::run(const QStringList& argv, const Options& options) {
    if (Hook hook = CurrentHook())
        return hook(argv, options);
    Result result;
    if (argv.isEmpty() || argv.front().isEmpty())
        return result;
    if (options.detached) {
        result.started = QProcess::startDetached(argv.front(), argv.mid(1));
        return result;
    }
    QProcess process;
    process.setProgram(argv.front());
    process.setArguments(argv.mid(1));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!options.captureOutput)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(-1))
        return result;
    result.started = true;
    if (!options.input.isEmpty())
        process.write(options.input);
    // A program that reads its input to the end would otherwise keep waiting, and the wait below
    // with it.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    if (options.captureOutput)
        result.output = process.readAllStandardOutput();
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitStatus = process.exitCode();
    return result;
}

Task::ScopedHook::ScopedHook(Hook hook) {
    std::lock_guard<std::mutex> guard(g_hookMutex);
    previous_ = std::exchange(g_hook, std::move(hook));
}

Task::ScopedHook::~ScopedHook() {
    std::lock_guard<std::mutex> guard(g_hookMutex);
    g_hook = std::move(previous_);
}

}  // namespace platform::kit
