// imagetool: the command-line driver that round-trip tests use to run the engine.
// Each subcommand is one small function registered in kCommands.

#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

#include "tests/support/ScaledClock.h"
#include "tests/tools/imagetool/AvTrackCommand.h"
#include "tests/tools/imagetool/BurnCommand.h"
#include "tests/tools/imagetool/EraseCommand.h"
#include "tests/tools/imagetool/ImageCommand.h"
#include "tests/tools/imagetool/MediumCommand.h"
#include "tests/tools/imagetool/MpegCommand.h"
#include "tests/tools/imagetool/SessionsCommand.h"
#include "tests/tools/imagetool/SpanCommand.h"

namespace {

// One row of the command table: the name is compared with the first argument, the usage text is
// printed by the help, and run receives the arguments after the name and returns the exit code.
struct Command {
    std::string_view name;
    std::string_view usage;
    int (*run)(std::span<char*> args);
};

// Subcommands are added here as the engine grows.
constexpr Command kCommands[] = {
    {"image",
     "image --format 1|2|256|257|258|512|513|514 [--start LBA] [--block 2048|2336] [--title T] "
     "[--xa] [--apple] SOURCE_DIR OUT_FILE",
     RunImageCommand},
    {"span", "span --capacity BLOCKS --format N [--title T] SOURCE_DIR OUT_PREFIX", RunSpanCommand},
    {"sessions", "sessions [--import N] MEDIUM | state:FILE", RunSessionsCommand},
    {"mpeg", "mpeg [--full] FILE", RunMpegCommand},
    {"avtrack", "avtrack [--sao] --track N FILE OUT", RunAvTrackCommand},
    {"medium",
     "medium new KIND STATE | import [--dvd] [--appendable] SOURCE STATE | export STATE DIR",
     RunMediumCommand},
    {"burn",
     "burn --format N SOURCE_DIR [--title T] [--xa] [--apple] [--sao] [--simulate] "
     "[--close-disc] [--speed X] [--to image:FILE.qrz | iso:FILE.iso | drive:KIND | "
     "state:FILE | emulated:N ...] [--export DIR]"
     " [--plan] [--import N] [--date SECONDS]\n"
     "  [--change-at BLOCK --shrink|--grow|--delete FILE ...] (a fixture: source files changed "
     "while the first recorder's WRITE waits at BLOCK)\n"
     "  burn --audio FILE... [--pause S] [--format N SOURCE_DIR [--cd-extra]] [--sao] ... --to ..."
     "\n  burn --vcd|--svcd [--menus] MOVIE... [--title T] [--sao] ... --to ..."
     "\n  burn --copy qrz:FILE | iso:FILE | cue:FILE | drive:STATE | reader:STATE [--sao] "
     "[--simulate] [--close-disc] [--speed X] [--to ...] [--export DIR] (reader: a drive that "
     "takes no commands)",
     RunBurnCommand},
    {"erase", "erase [--fast] state:FILE | FILE | emulated:N", RunEraseCommand},
};

// The caller picks the stream: standard output when help was asked for, standard error after an
// unknown command.
void PrintHelp(std::FILE* out) {
    std::fprintf(out, "usage: imagetool COMMAND [OPTIONS]\n\ncommands:\n");
    // A string_view need not end in a zero byte, so each text is printed with its length as the
    // precision, which printf expects as an int. Rows without a function are left out, just as
    // main skips them.
    for (const auto& c : kCommands)
        if (c.run)
            std::fprintf(out, "  %.*s\n", static_cast<int>(c.usage.size()), c.usage.data());
    std::fprintf(out, "  help, --help    show this text\n");
}

}  // namespace

int main(int argc, char** argv) {
    // The count is tested first, because argv[1] is null when no argument was given and strcmp
    // must not read it.
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
        std::strcmp(argv[1], "help") == 0) {
        PrintHelp(stdout);
        // Asking for help succeeds, while a bare call shows the same text but exits with 2, as a
        // usage error does.
        return argc < 2 ? 2 : 0;
    }
    // Emulated recorders (and the engine's waits on them) keep the interposer's time scale.
    const testsupport::ScaledClockFromEnvironment clock;
    // The command sees only what follows its name: "imagetool erase --fast disc" has an argc of 4,
    // so the span starts at "--fast" and holds two items. The first row with a matching name and a
    // function ends the search.
    for (const auto& c : kCommands)
        if (c.run && c.name == argv[1])
            return c.run(std::span<char*>(argv + 2, argc - 2));
    // Reached only when no row matched, so a command's own failure never prints the general help
    // from here.
    std::fprintf(stderr, "imagetool: unknown command '%s'\n", argv[1]);
    PrintHelp(stderr);
    return 2;
}
