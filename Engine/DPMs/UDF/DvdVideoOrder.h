#pragma once
// The files of a VIDEO_TS folder as players know them, by their names (in any case): the video
// manager (set 0) and title sets 1 to 99, each an IFO, its VOBs and its BUP, laid out in that
// order. Works on titles alone so that it can be checked without files.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace dvdvideo {

enum class Part { kIfo, kVob, kBup };

struct DvdFile {
    uint32_t set = 0;  // 0 for VIDEO_TS.*
    Part part = Part::kIfo;
    uint32_t vob = 0;  // VTS_nn_K.VOB: K (0 the menu); the manager's VOB is 0
};

// VIDEO_TS.{IFO,VOB,BUP} or VTS_nn_K.{IFO,VOB,BUP} (nn 01 to 99, K 0 for IFO and BUP).
std::optional<DvdFile> ParseDvdName(std::string_view title);
// A name ending in .IFO, .VOB or .BUP (any case) that ParseDvdName does not take: a player
// never reads it, and nothing in it can be patched.
bool IsStrayDvdName(std::string_view title);

// Whether the root's folders (`folderTitles`) hold one named VIDEO_TS in other letters, such as
// "video_ts", and none named exactly VIDEO_TS: players look for that name alone, so such a
// layout would be written as a disc they do not play.
bool HasMiscasedVideoTs(const std::vector<std::string_view>& folderTitles);

// What players make of the files directly in the root's VIDEO_TS folder (`fileTitles`). They
// look each name up exactly as written, in capitals, and start from VIDEO_TS.IFO.
enum class VideoTsFiles {
    kPlayable,
    kNotCapitals,   // a file of the DVD-Video names in other letters, such as video_ts.ifo
    kNoManagerIfo,  // no VIDEO_TS.IFO: nothing for a player to start from
};
VideoTsFiles JudgeVideoTsFiles(const std::vector<std::string_view>& fileTitles);

// New positions (indices into `titles`): the DVD-Video files, in the places they take
// among the other files, sorted by set, then IFO, VOBs by number, BUP; every other file keeps
// its place.
std::vector<size_t> PlayerOrder(const std::vector<std::string_view>& titles);

}  // namespace dvdvideo
