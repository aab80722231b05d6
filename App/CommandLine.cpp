/*
 * Turns argv into a CommandLine record and writes the closing text of a run that ends at once.
 * parseCommandLine prints nothing and never exits itself: a refusal, the help or the version is
 * left in the record with exitNow set. The caller checks exitNow first and passes such a record to
 * writeExitText, whose result is the process's exit status. Otherwise the files and the quit flag
 * are what counts.
 */
#include "App/CommandLine.h"

#include <QCommandLineParser>
#include <QDir>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace app {
namespace {

// The parser below is given no descriptions and its own help is not used, so a new option has to
// be entered here by hand as well.
const char kUsage[] =
    "Usage: quillmar [OPTION]... [FILE]...\n"
    "Makes and burns CDs and DVDs: data, audio, MP3, picture and video discs, disc copies\n"
    "and disc images. Opens each FILE (a project or a disc image); when the program already\n"
    "runs for this user, hands the files to it and ends.\n"
    "\n"
    "Options:\n"
    "  -h, --help               show this help and exit\n"
    "  -v, --version            show the version and exit\n"
    "      --quit-after-launch  start completely, then quit as File > Quit does\n"
    "  -platform NAME           the window system's plug-in (xcb, wayland, offscreen)\n"
    "  -display DISPLAY         the X display to use\n"
    "\n"
    "The manual page quillmar(1) lists the environment variables and files.\n";

}  // namespace

CommandLine parseCommandLine(int argc, char** argv, const QString& workingFolder) {
    QStringList arguments;
    // argv[0] goes in too, because QCommandLineParser::parse takes the first entry for the
    // program's name and skips it.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    // "-platform" and "-display" are the window system's, spelt with one dash.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption quitAfterLaunch(QStringLiteral("quit-after-launch"));
    // A value name makes the option take the next argument: in "-platform offscreen a.iso" only
    // a.iso is left as a file. The values are not read here; declaring the options keeps them from
    // being refused as unknown.
    const QCommandLineOption platform(QStringLiteral("platform"), {}, QStringLiteral("name"));
    const QCommandLineOption display(QStringLiteral("display"), {}, QStringLiteral("display"));
    parser.addOptions({help, version, quitAfterLaunch, platform, display});

    CommandLine line;
    // parse() reports failure by its result, whereas process() would end the program itself and
    // needs an application object.
    if (!parser.parse(arguments)) {
        line.exitNow = true;
        line.exitCode = 2;
        line.text = "quillmar: " + parser.errorText().toStdString() +
                    "\nTry 'quillmar --help' for more information.\n";
        return line;
    }
    // Help wins when both are given, and exitCode stays 0, which sends the text to stdout.
    if (parser.isSet(help) || parser.isSet(version)) {
        line.exitNow = true;
        line.text = parser.isSet(help) ? std::string(kUsage)
                                       : std::string("quillmar ") + QM_PROJECT_VERSION + "\n";
        return line;
    }
    line.quitAfterLaunch = parser.isSet(quitAfterLaunch);
    const QDir base(workingFolder);
    for (const QString& file : parser.positionalArguments())
        line.files << QDir::cleanPath(base.absoluteFilePath(file));
    return line;
}

int writeExitText(const CommandLine& line) {
    std::FILE* stream = line.exitCode == 0 ? stdout : stderr;
    std::fputs(line.text.c_str(), stream);
    // fputs may only fill the buffer, so a full disc can first show at the flush; ferror also
    // catches a failure from before it.
    if (std::fflush(stream) == 0 && std::ferror(stream) == 0)
        return line.exitCode;
    // Kept at once, since the calls that follow may change errno.
    const int cause = errno;
    std::fprintf(stderr, "quillmar: write error: %s\n", std::strerror(cause));
    return line.exitCode == 0 ? 1 : line.exitCode;
}

}  // namespace app
