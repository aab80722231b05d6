/*
 * Creates, imports and exports emulated media kept in state files. RunMediumCommand picks the
 * action from the first argument; new and import build a medium and finish in Save, while export
 * loads one and writes it into a folder. The helpers report failures through an error string that
 * Fail prints before returning 1, and wrong arguments return 2 after the usage text.
 */
#include "tests/tools/imagetool/MediumCommand.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/Emulator/Export/DiscExport.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Emulator/State/MediumState.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::emulator;

int Usage() {
    std::fprintf(
        stderr,
        "usage: imagetool medium new KIND STATE\n"
        "       imagetool medium import [--dvd] [--appendable] SOURCE STATE\n"
        "       imagetool medium export STATE DIR\n"
        "KIND: cd-r cd-rw dvd-r dvd-rw dvd+r dvd+rw dvd+r-dl dvd-ram\n"
        "SOURCE: an ISO image, a cue sheet (.cue) or a cdrdao toc file (.toc, with its CD-Text)\n");
    return 2;
}

int Fail(const std::string& error) {
    std::fprintf(stderr, "imagetool medium: %s\n", error.c_str());
    return 1;
}

int Save(Medium& m, const std::string& state) {
    std::string error;
    if (!SaveMediumState(m, state, &error))
        return Fail(error);
    return 0;
}

int New(std::string_view kindName, const std::string& state) {
    const auto kind = BlankKindFromName(kindName);
    if (!kind)
        return Usage();
    // Saving a medium without blocks starts its blocks file anew.
    return Save(*MakeBlankMedium(*kind), state);
}

// The same recorded tracks on a recordable disc that takes another session.
std::shared_ptr<Medium> Appendable(const Medium& pressed, bool dvd) {
    // The blank disc supplies the recordable medium's own properties; only the recorded content
    // and the disc type are then taken from the pressed one.
    auto m = MakeBlankMedium(dvd ? BlankKind::DvdMinusR : BlankKind::CdR);
    m->tracks = pressed.tracks;
    m->sessions = pressed.sessions;
    m->extents = pressed.extents;
    m->discType = pressed.discType;
    // An appendable disc with an empty last session is the state in which a further session can be
    // recorded.
    m->status = DiscStatus::Appendable;
    m->lastSession = SessionState::Empty;
    m->description = "appendable " + m->description;
    return m;
}

int Import(std::span<char*> args) {
    bool dvd = false;
    bool appendable = false;
    // Options come before the paths: the loop ends at the first argument without "--", and the two
    // that remain must be the source and the state file.
    while (!args.empty() && std::string_view(args[0]).starts_with("--")) {
        const std::string_view option = args[0];
        if (option == "--dvd")
            dvd = true;
        else if (option == "--appendable")
            appendable = true;
        else
            return Usage();
        args = args.subspan(1);
    }
    if (args.size() != 2)
        return Usage();
    const std::string source = args[0];
    // The comparison is exact, so only lower-case .cue and .toc are read as such; any other
    // extension is taken as an ISO image.
    const std::string extension = fs::path(source).extension().string();
    std::string error;
    std::shared_ptr<Medium> m;
    if (extension == ".cue")
        m = MakeCueSheetMedium(source, &error);
    else if (extension == ".toc")
        m = MakeTocMedium(source, &error);
    else
        m = MakePressedMedium(source, dvd ? PressedKind::DvdRom : PressedKind::CdRom, &error);
    if (!m)
        return Fail(error);
    // --dvd forces a DVD-R; without it the imported medium decides between DVD-R and CD-R.
    if (appendable)
        m = Appendable(*m, dvd || m->IsDvd());
    return Save(*m, args[1]);
}

int Export(const std::string& state, const std::string& dir) {
    std::string error;
    auto m = LoadMediumState(state, &error);
    if (!m)
        return Fail(error);
    std::error_code ec;
    // The error code form keeps this from throwing. Its result is not reported by itself, as
    // ExportMedium's answer decides.
    fs::create_directories(dir, ec);
    if (!ExportMedium(*m, dir, &error))
        return Fail(error);
    return 0;
}

}  // namespace

int RunMediumCommand(std::span<char*> args) {
    if (args.empty())
        return Usage();
    const std::string_view action = args[0];
    if (action == "new" && args.size() == 3)
        return New(args[1], args[2]);
    // No count is checked here because the options make it vary; Import counts what is left after
    // them.
    if (action == "import")
        return Import(args.subspan(1));
    if (action == "export" && args.size() == 3)
        return Export(args[1], args[2]);
    return Usage();
}
