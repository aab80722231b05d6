#pragma once
// Runs a helper program from an argument vector, never through a shell, and waits for it.
// Tests install a hook that records each argument vector and answers in the program's place.

#include <QByteArray>
#include <QStringList>

#include <functional>

namespace platform::kit {

class Task {
  public:
    struct Options {
        bool captureOutput = false;  // else the program's standard output is discarded
        QByteArray input;            // written to its standard input, which is then closed
        // Started and left running, not waited for: only `started` is answered.
        bool detached = false;
    };
    struct Result {
        bool started = false;
        int exitStatus = -1;  // -1 also when the program did not exit normally
        QByteArray output;
    };
    using Hook = std::function<Result(const QStringList& argv, const Options& options)>;

    // argv[0] is the program (a path, or a name looked up on PATH).
    static Result run(const QStringList& argv, const Options& options);
    static Result run(const QStringList& argv) { return run(argv, Options()); }

    // Answers every run() in the programs' place until the guard leaves scope.
    class ScopedHook {
      public:
        explicit ScopedHook(Hook hook);
        ~ScopedHook();
        ScopedHook(const ScopedHook&) = delete;
        ScopedHook& operator=(const ScopedHook&) = delete;

      private:
        Hook previous_;
    };
};

}  // namespace platform::kit
