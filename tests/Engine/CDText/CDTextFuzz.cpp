// Titles from the windows are outside input: any bytes become packs within one block.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Engine/Burn/AudioTrackInfo.h"
#include "Engine/CDText/CDTextCharset.h"
#include "Engine/CDText/CDTextPacks.h"
#include "Engine/FileTree/FS_Node.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    FS_List list;
    // One track per 159 bytes, up to 99 tracks: 400 bytes give parts of 159, 159 and 82.
    for (size_t at = 0; at < text.size() && list.SizeOfList() < 99; at += 159) {
        // Zeroed memory ends each text with a NUL, since memcpy copies none. It comes from calloc,
        // so the node gets std::free to release it.
        auto* info = static_cast<AudioTrackInfo*>(std::calloc(1, sizeof(AudioTrackInfo)));
        const std::string part = text.substr(at, 159);
        std::memcpy(info->cdTextTitle, part.data(), part.size());
        std::memcpy(info->cdTextPerformer, part.data(), part.size());
        auto* node = new FS_Node("t", nullptr, false);
        node->SetUserData(info, std::free);
        list.Append(node);
    }
    const auto raw = CreateCDTextData(9, &list, text.substr(0, 159).c_str(), "", "", "", "", 1);
    if (raw.size() > 256 * cdtext::kRawPackBytes || raw.size() % cdtext::kRawPackBytes != 0)
        std::abort();
    list.Clear(true);
    // The editor's warning is exactly a '?' the stamping adds.
    const std::string latin1 = cdtext::ToLatin1(text);
    // Counts are compared because the input may hold question marks of its own: one real '?' plus
    // one unwritable character must come out as at least two.
    if (cdtext::HasUnwritable(text) &&
        std::count(latin1.begin(), latin1.end(), '?') <= std::count(text.begin(), text.end(), '?'))
        std::abort();
    return 0;
}
