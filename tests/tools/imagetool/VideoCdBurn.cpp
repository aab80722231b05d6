/*
 * Gathers the options and movies of a Video CD burn, then passes them to the burn settings.
 * ParseOption runs first, for each argument; Make then scans every movie and fills the track list;
 * Apply hands over that list, so it has to come after Make. Without --vcd or --svcd, Make and
 * Apply do nothing.
 */
#include "tests/tools/imagetool/VideoCdBurn.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Engine/Burn/BurnSettings.h"
#include "Engine/FileTree/FS_Node.h"
#include "Engine/MPEG/MU_MPEG.h"
#include "Engine/MPEG/VideoTrackInfo.h"

namespace {

// The record the movie window attaches to a video: the scanner's full walk, or zeros.
VideoTrackInfo* Walk(const std::string& path) {
    // Zeroed, so a movie that cannot be opened still gets a record with empty figures. Null comes
    // back only when the allocation fails.
    auto* record = static_cast<VideoTrackInfo*>(std::calloc(1, sizeof(VideoTrackInfo)));
    if (record == nullptr)
        return nullptr;
    MURef scanner = MU_Init(path.c_str());
    // The parse is skipped when there is no scanner, and only a result of 1 counts as usable.
    const bool usable =
        scanner != nullptr && MU_FullParse(scanner, &record->mpegInfo, nullptr, nullptr) == 1;
    MU_Term(scanner);
    if (!usable)
        std::fprintf(stderr, "imagetool burn: %s is not a usable MPEG program stream\n",
                     path.c_str());
    else if (const MU_MPEG_Info& info = record->mpegInfo; info.badPacks != 0)
        std::fprintf(stderr, "imagetool burn: %s: pack %llu is larger than a sector\n",
                     path.c_str(),
                     uint64_t{info.audioPacks} + info.videoPacks + info.unknownPacks + 1ull);
    return record;
}

}  // namespace

bool VideoCdLayout::ParseOption(std::span<char*> args, size_t* i) {
    const std::string a = args[*i];
    // The kind must come before --menus and the movies, as both are refused until it is set. A
    // later --svcd replaces an earlier --vcd.
    if (a == "--vcd" || a == "--svcd")
        layout_ = a == "--vcd" ? kLayoutVCD : kLayoutSVCD;
    else if (a == "--menus" && Wanted())
        menus_ = true;
    else if (Wanted() && !a.starts_with("--"))
        paths_.push_back(a);
    else
        return false;
    return true;
}

void VideoCdLayout::Make(const std::optional<std::string>& title) {
    if (!Wanted())
        return;
    movies_.SetTitle(title.value_or(Layout() == kLayoutVCD ? "VIDEOCD" : "SUPERVCD").c_str());
    for (const std::string& path : paths_) {
        // The track is named after the file without folder or extension: "/m/clip.mpg" becomes
        // "clip".
        const std::string name = std::filesystem::path(path).stem().string();
        auto* node = new FS_Node(name.c_str(), nullptr, false);
        node->SetFullPathName(path.c_str(), false);
        // The release function is handed over with the record, so the node carries the means to
        // free it.
        node->SetUserData(Walk(path), VideoTrackInfo_Release);
        movies_.Append(node);
    }
}

void VideoCdLayout::Apply(BPRef ref) {
    if (!Wanted())
        return;
    BP_SetVideoList(ref, &movies_);
    BP_SetCreateMenu4VCD(ref, menus_);
}
