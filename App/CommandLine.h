#pragma once
// The command line, read before the window system starts: --help and --version answer
// without a display, an unknown option is refused, and the files may stand anywhere.

#include <QStringList>

#include <string>

namespace app {

struct CommandLine {
    // Set when the program ends here: the text goes to stdout for code 0, else to stderr.
    bool exitNow = false;
    int exitCode = 0;
    std::string text;

    QStringList files;  // absolute paths, in the order given
    bool quitAfterLaunch = false;
};

// `workingFolder` makes relative file names absolute: another running program may receive them.
CommandLine parseCommandLine(int argc, char** argv, const QString& workingFolder);

// Writes the text of a line that ends the program and answers its exit code: 1, with the cause
// on stderr, when the text could not be written (a full disc, a closed pipe).
int writeExitText(const CommandLine& line);

}  // namespace app
