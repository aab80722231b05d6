/*
 * Reads a folder into one layout tree, then takes one disc's tree after another from it and writes
 * each as an image. Items too big for a disc are named before the first image is written, and the
 * rest are still spread. Images written before a failure stay on disk, so the exit code has to be
 * checked as well as the files.
 */
#include "tests/tools/imagetool/SpanCommand.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Engine/FileTree/FileTreeHandles.h"
#include "tests/tools/imagetool/ImageCommand.h"

namespace {

struct SpanOptions : ImageSettings {
    // Zero means not given; Parse refuses it.
    uint32_t capacity = 0;  // 2048-byte blocks
    std::optional<std::string> title;
    std::string source;
    std::string prefix;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: imagetool span --capacity BLOCKS --format N [--title T] SOURCE_DIR "
                 "OUT_PREFIX\n");
    return 2;
}

std::optional<SpanOptions> Parse(std::span<char*> args) {
    SpanOptions o;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string a = args[i];
        const bool hasValue = i + 1 < args.size();
        // The number branches are empty because ParseNumber stores the value within the condition.
        // A missing or bad number makes the condition false, and the option then falls to the "--"
        // branch, which rejects the command line.
        if (a == "--capacity" && hasValue && ParseNumber(args[++i], &o.capacity)) {
        } else if (a == "--format" && hasValue && ParseNumber(args[++i], &o.format)) {
        } else if (a == "--title" && hasValue) {
            o.title = args[++i];
        } else if (a.starts_with("--")) {
            return std::nullopt;
        } else {
            positional.push_back(a);
        }
    }
    // Capacity and format are both required, as are exactly two positional words: the source
    // first, the prefix second.
    if (o.capacity == 0 || o.format == 0 || positional.size() != 2)
        return std::nullopt;
    o.source = positional[0];
    o.prefix = positional[1];
    return o;
}

// Names the files and packages that no disc can take.
void ReportTooBig(FS_Tree* layout, const SpanOptions& o) {
    FS_List* tooBig = nullptr;
    dspn_Estimate(layout, o.capacity, static_cast<DataDiscFormat>(o.format), &tooBig);
    if (tooBig == nullptr)
        return;  // an empty layout
    for (uint32_t i = 0; i < SizeOfList(tooBig); ++i) {
        std::string path = RelativePathToMe(NodeAtIndex(tooBig, static_cast<uint32_t>(i)));
        // Backslashes in the relative path are shown as slashes.
        std::replace(path.begin(), path.end(), '\\', '/');
        std::fprintf(stderr, "imagetool: too big for one disc: %s\n", path.c_str());
    }
    ClearList(tooBig, false);  // the nodes are the layout's
    termList(tooBig);
}

}  // namespace

int RunSpanCommand(std::span<char*> args) {
    const auto o = Parse(args);
    if (!o)
        return Usage();
    FolderReadResult read;
    FS_TreePtr layout = LayoutFromFolder(o->source, o->title, {}, &read);
    if (!layout)
        return 1;
    TreeInfo(layout.get(), nullptr, nullptr, nullptr, nullptr, true);
    ReportTooBig(layout.get(), *o);

    const auto format = static_cast<DataDiscFormat>(o->format);
    uint32_t itemsLeft = 0, blocksLeft = 0, largestLeft = 0;
    // Has to come before the first dspn_NextTree call on this layout.
    dspn_Start(layout.get());
    // The loop has no limit of its own: it ends when no further tree comes back, or at the first
    // image that fails or is too large. The disc number also names the file, so prefix "out" gives
    // out-1.iso, then out-2.iso.
    for (uint32_t disc = 1;; ++disc) {
        FS_TreePtr tree(dspn_NextTree(layout.get(), disc, o->capacity, format, &itemsLeft,
                                      &blocksLeft, &largestLeft));
        if (!tree)
            break;
        // Every disc carries the title of the whole layout, without a disc number.
        SetTreetitle(tree.get(), GetTreeTitle(layout.get()));
        const std::string path = o->prefix + "-" + std::to_string(disc) + ".iso";
        uint32_t blocks = 0;
        if (int rc = WriteTreeImage(tree.get(), *o, path, &blocks); rc != 0)
            return rc;
        std::printf("%s %u\n", path.c_str(), blocks);
        // The image's real size is known only once it is written, so the plan is checked against
        // it here. An image of exactly the capacity passes.
        if (blocks > o->capacity) {
            std::fprintf(stderr, "imagetool: %s needs %u blocks, more than the disc holds\n",
                         path.c_str(), blocks);
            return 1;
        }
    }
    // The leftover figures are those of the last dspn_NextTree call, so they are read only after
    // the loop.
    if (itemsLeft != 0) {
        std::fprintf(stderr,
                     "imagetool: %u items (%u blocks, the largest %u) fit on no disc and were "
                     "left out\n",
                     itemsLeft, blocksLeft, largestLeft);
        return 1;
    }
    // These items never reached the layout, so the spanning counts do not include them; the images
    // are complete for everything that was read.
    if (read.problems != 0) {
        std::fprintf(stderr, "imagetool: %zu item(s) of the folder are on no disc\n",
                     read.problems);
        return 1;
    }
    return 0;
}
