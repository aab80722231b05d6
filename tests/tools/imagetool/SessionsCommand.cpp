/*
 * Turns the command line into a medium description, puts that medium into one emulated drive and
 * lists the sessions the engine finds on it. With --import it also reads one session into a tree
 * and prints every node. The drive object lives until the command returns, since the session calls
 * go through its device reference. A bad command line exits with 2, and a medium that cannot be
 * set up with 1.
 */
#include "tests/tools/imagetool/SessionsCommand.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "Base/EngineErrors.h"
#include "Engine/Device/DeviceEnvironment.h"
#include "Engine/Device/DeviceList.h"
#include "Engine/FileTree/FS_Tree.h"
#include "Engine/MMC/MMCCommands.h"
#include "Engine/Sessions/TNC_Sessions.h"
#include "Platform/Emulator/Registry/DescriptionFile.h"
#include "Platform/Emulator/Registry/EmulatorRegistry.h"
#include "Platform/MainLoop/PollMainLoop.h"
#include "tests/tools/imagetool/DescribedDrives.h"
#include "tests/tools/imagetool/EmulatedDevices.h"
#include "tests/tools/imagetool/ImageCommand.h"

namespace {

namespace emu = platform::emulator;

int Usage() {
    std::fprintf(stderr,
                 "usage: imagetool sessions [--import N] MEDIUM | state:FILE\n"
                 "  MEDIUM: an ISO image, a cue sheet, or a medium of the emulator's\n"
                 "  description file (cd-rom PATH, dvd-rom PATH, cue PATH, blank KIND);\n"
                 "  state:FILE: the medium of an emulator state file\n");
    return 2;
}

// A bare path is an ISO image on a CD, or a cue sheet; state:FILE stays as it is.
std::string MediumLine(const std::vector<std::string>& words) {
    // Only a single word can be a state file or a bare path; with two or more words the first is
    // taken as the medium keyword.
    if (words.size() == 1 && words[0].starts_with("state:"))
        return words[0];
    if (words.size() == 1) {
        // The extension picks the keyword: "a.cue" becomes "cue a.cue", and "a.iso" becomes
        // "cd-rom a.iso".
        const bool cue = words[0].ends_with(".cue") || words[0].ends_with(".CUE");
        return (cue ? "cue " : "cd-rom ") + words[0];
    }
    // Joins the words with single blanks, with none in front of the first: "blank" and "cd-r" give
    // "blank cd-r".
    std::string line;
    for (const auto& w : words)
        line += (line.empty() ? "" : " ") + w;
    return line;
}

// One emulated drive holding the medium, with the device layer over it.
class EmulatedDrive {
  public:
    // Both kinds of medium end in Begin: a state file supplies its own drive model and medium,
    // while a medium line is parsed as part of a small description that names a DVD recorder. On
    // false there is no usable reference.
    bool Start(const std::string& mediumLine) {
        if (mediumLine.starts_with("state:")) {
            emu::DescribedDrive d;
            // Six is the length of "state:", so what is passed on is the bare file name.
            return DriveForStateFile(mediumLine.substr(6), &d) && Begin(d.model, d.medium);
        }
        std::vector<emu::DriveDescription> described;
        std::string error;
        if (!emu::ParseDescription("drive dvd-recorder\nmedium " + mediumLine + "\n", &described,
                                   &error)) {
            std::fprintf(stderr, "imagetool: medium: %s\n", error.c_str());
            return false;
        }
        // The description text holds one drive line, so its drive and medium are at index 0.
        auto medium = emu::BuildMedium(described[0].medium, &error);
        if (!medium) {
            std::fprintf(stderr, "imagetool: medium: %s\n", error.c_str());
            return false;
        }
        return Begin(described[0].model, std::move(medium));
    }
    deviceRef Ref() const { return ref_; }

  private:
    bool Begin(const emu::RecorderModel& model, std::shared_ptr<emu::Medium> medium) {
        // The drive has to be plugged in before Start, which returns the references of the
        // devices; with one drive plugged in, the first reference is the one to use.
        devices_.Plug(model, std::move(medium));
        const std::vector<deviceRef> refs = devices_.Start();
        if (refs.empty())
            return false;
        ref_ = refs[0];
        return true;
    }

    // Owned here so that the emulated drive stays in place as long as ref_ is in use.
    EmulatedDevices devices_;
    deviceRef ref_ = kNoDeviceRef;
};

std::string DateText(const std::tm& t) {
    char text[64];
    // std::tm counts years from 1900 and months from 0, so tm_year 99 and tm_mon 0 print as
    // 1999-01.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

void PrintSession(const TNC_ISO9660Session& s) {
    std::printf(
        "session %u\tmode %u\ttrack %u\tflags 0x%04x\tstart %u\tblocks %u\tdate %s\t"
        "name %s\n",
        s.sessionNumber, s.dataMode, s.trackNumber, s.flags, s.startBlock, s.blocks,
        DateText(s.creationDate).c_str(), s.volumeName);
}

// Pre-order, children in title order: the order the tree keeps.
void PrintNode(FS_Node* node, const std::string& path) {
    std::printf(
        "%s\t%s\tdata %u %llu\trsrc %u %llu\tmodified %s\tcreated %s\t"
        "type %08x creator %08x finder %04x\n",
        path.c_str(), node->IsFolder() ? "folder" : "file", node->GetISO9660LBN_Data(),
        static_cast<unsigned long long>(node->dataSize()), node->GetISO9660LBN_Rsrc(),
        static_cast<unsigned long long>(node->rsrcSize()), DateText(*node->modifiedDate()).c_str(),
        DateText(*node->creationDate()).c_str(), node->HFS_fileType(), node->HFS_creatorType(),
        node->HFS_finderFlags());
    // The path grows by one title per level, so a file "b" in folder "a" under root "R" prints as
    // "R/a/b".
    for (const auto& [title, child] : node->GetChildren())
        PrintNode(child, path + "/" + title);
}

int Import(const TNC_ISO9660Session& session) {
    FS_Tree* tree = nullptr;
    if (int rc = TNC_ISO9660SessionToFSTree(&session, &tree); rc != 0)
        return Fail(rc, "cannot import the session");
    if (!tree) {
        // A call that succeeds but gives no tree is a valid answer about the disc, so the exit
        // code is 0.
        std::printf("no file system\n");
        return 0;
    }
    PrintNode(tree->GetRootNode(), tree->GetRootNode()->GetTitle());
    delete tree;
    return 0;
}

}  // namespace

int RunSessionsCommand(std::span<char*> args) {
    uint32_t importNumber = 0;
    std::vector<std::string> medium;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string a = args[i];
        // The number must parse and be nonzero, since 0 stands for "no import asked for". If
        // either test fails, a still holds "--import" although i has moved on, so the next test
        // ends in the usage text.
        if (a == "--import" && i + 1 < args.size() && ParseNumber(args[++i], &importNumber) &&
            importNumber != 0)
            continue;
        if (a.starts_with("--"))
            return Usage();
        medium.push_back(a);
    }
    if (medium.empty())
        return Usage();
    EmulatedDrive drive;
    if (!drive.Start(MediumLine(medium)))
        return 1;

    TNC_ISO9660Session* sessions = nullptr;
    uint16_t count = 0;
    if (int rc = TNC_GetValidISOSessionInfo(drive.Ref(), &sessions, &count); rc != 0)
        return Fail(rc, "cannot list the sessions");
    // Frees the array on every return below. The chosen pointer refers into this array, so it must
    // not be released before Import has run.
    std::unique_ptr<TNC_ISO9660Session, void (*)(void*)> owned(sessions, &std::free);
    std::printf("sessions %u\n", count);
    const TNC_ISO9660Session* chosen = nullptr;
    for (uint16_t i = 0; i < count; ++i) {
        PrintSession(sessions[i]);
        // With no import asked for, a match on 0 has no effect, because the function returns
        // before chosen is read.
        if (sessions[i].sessionNumber == importNumber)
            chosen = &sessions[i];
    }
    if (importNumber == 0)
        return 0;
    // The list has already been printed by now, so the user sees which numbers exist.
    if (!chosen)
        return Fail(engine_error::kBadArgument, "no such session");
    return Import(*chosen);
}
