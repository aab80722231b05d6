/*
 * Recognises DVD-Video files by title, judges whether a folder's names suit players, and works out
 * the order their data should take. Parsing ignores case, and the sort, the stray check and the
 * capitals check all build on it. No state is kept, and the results are indices or verdicts about
 * the caller's list, which is left as it was.
 */
#include "Engine/DPMs/UDF/DvdVideoOrder.h"

#include <algorithm>
#include <string>

namespace dvdvideo {
namespace {

// Changes ASCII letters alone, so the result does not depend on the locale and the length stays
// the same.
std::string Upper(std::string_view title) {
    std::string out(title);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::optional<Part> PartOf(std::string_view extension) {
    if (extension == "IFO")
        return Part::kIfo;
    if (extension == "VOB")
        return Part::kVob;
    if (extension == "BUP")
        return Part::kBup;
    return std::nullopt;
}

// Sort key: set, then IFO, VOBs by number, BUP.
uint32_t KeyOf(const DvdFile& f) {
    // A VOB number is one digit, so VOBs take 1 to 10 and BUP's 11 follows them; all stay below
    // the 16 between sets. For set 2 the IFO gets 32, VTS_02_3.VOB 36 and the BUP 43.
    const uint32_t within = f.part == Part::kIfo ? 0 : f.part == Part::kVob ? 1 + f.vob : 11;
    return f.set * 16 + within;
}

}  // namespace

std::optional<DvdFile> ParseDvdName(std::string_view title) {
    const std::string name = Upper(title);
    if (name.size() == 12 && name.starts_with("VIDEO_TS.")) {
        const auto part = PartOf(std::string_view(name).substr(9));
        return part ? std::optional(DvdFile{0, *part, 0}) : std::nullopt;
    }
    // VTS_nn_K.EXT
    if (name.size() != 12 || !name.starts_with("VTS_") || !IsDigit(name[4]) || !IsDigit(name[5]) ||
        name[6] != '_' || !IsDigit(name[7]) || name[8] != '.')
        return std::nullopt;
    const auto part = PartOf(std::string_view(name).substr(9));
    const uint32_t set = static_cast<uint32_t>((name[4] - '0') * 10 + (name[5] - '0'));
    const uint32_t k = static_cast<uint32_t>(name[7] - '0');
    // Set 00 is refused because 0 stands for the video manager.
    if (!part || set == 0 || (*part != Part::kVob && k != 0))
        return std::nullopt;
    return DvdFile{set, *part, k};
}

bool IsStrayDvdName(std::string_view title) {
    const std::string name = Upper(title);
    const bool dvdExtension =
        name.ends_with(".IFO") || name.ends_with(".VOB") || name.ends_with(".BUP");
    return dvdExtension && !ParseDvdName(title);
}

bool HasMiscasedVideoTs(const std::vector<std::string_view>& folderTitles) {
    constexpr std::string_view kVideoTs = "VIDEO_TS";
    const auto exact = [&](std::string_view t) { return t == kVideoTs; };
    const auto anyCase = [&](std::string_view t) { return Upper(t) == kVideoTs; };
    return std::none_of(folderTitles.begin(), folderTitles.end(), exact) &&
           std::any_of(folderTitles.begin(), folderTitles.end(), anyCase);
}

VideoTsFiles JudgeVideoTsFiles(const std::vector<std::string_view>& fileTitles) {
    // Wrong case is tested first, so one miscased file decides the verdict even when VIDEO_TS.IFO
    // is present.
    const auto miscased = [](std::string_view t) { return ParseDvdName(t) && Upper(t) != t; };
    if (std::any_of(fileTitles.begin(), fileTitles.end(), miscased))
        return VideoTsFiles::kNotCapitals;
    const auto manager = [](std::string_view t) { return t == "VIDEO_TS.IFO"; };
    return std::any_of(fileTitles.begin(), fileTitles.end(), manager) ? VideoTsFiles::kPlayable
                                                                      : VideoTsFiles::kNoManagerIfo;
}

std::vector<size_t> PlayerOrder(const std::vector<std::string_view>& titles) {
    std::vector<size_t> order(titles.size());
    std::vector<size_t> places, files;
    for (size_t i = 0; i < titles.size(); ++i) {
        order[i] = i;
        if (ParseDvdName(titles[i]))
            places.push_back(i), files.push_back(i);
    }
    // The list holds parsed titles only, so the dereference is sound. Titles that differ just in
    // case have equal keys and keep their order.
    std::stable_sort(files.begin(), files.end(), [&titles](size_t a, size_t b) {
        return KeyOf(*ParseDvdName(titles[a])) < KeyOf(*ParseDvdName(titles[b]));
    });
    // Places ascend while files are sorted: for a.txt, VTS_01_1.VOB, VTS_01_0.IFO the result is 0,
    // 2, 1.
    for (size_t k = 0; k < places.size(); ++k)
        order[places[k]] = files[k];
    return order;
}

}  // namespace dvdvideo
