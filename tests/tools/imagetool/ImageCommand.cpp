/*
 * Turns a source folder into a disc image file. LayoutFromFolder makes the tree, MakeGenerator
 * picks a generator by format number, and WriteTreeImage prepares it and passes its blocks through
 * Stream into an OutputFile. The target is replaced only by the commit at the end of streaming.
 * Source problems found while streaming are reported after that commit, so the image can be in
 * place although the exit code is 1.
 */
#include "tests/tools/imagetool/ImageCommand.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Base/EngineErrors.h"
#include "Engine/DPMs/ISO9660/DPM_FS_ISO9660.h"
#include "Engine/Errors/ErrorStrings.h"
#include "Platform/Files/Catalog.h"
#include "tests/tools/imagetool/MacVolumeFormats.h"
#include "tests/tools/imagetool/OutputFile.h"
#include "tests/tools/imagetool/TreeFromFolder.h"
#include "tests/tools/imagetool/UdfFormats.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kBatchBytes = 1u << 20;  // per NextBlocks call; stays in the cache

// What the command line adds to the settings; WriteTreeImage sees only the ImageSettings part.
struct ImageOptions : ImageSettings {
    // Left unset, the title comes from FolderTitle.
    std::optional<std::string> title;
    std::string source;
    std::string output;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: imagetool image --format N [--start LBA] [--block 2048|2336] "
                 "[--title T] [--xa] [--apple] SOURCE_DIR OUT_FILE\n");
    return 2;
}

std::optional<ImageOptions> Parse(std::span<char*> args) {
    ImageOptions o;
    std::vector<std::string> positional;
    bool haveFormat = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string a = args[i];
        const bool hasValue = i + 1 < args.size();
        uint32_t n = 0;
        // The index moves inside the conditions. If the value does not parse, a still holds the
        // option's name, so the chain falls through to the "--" branch and the whole parse fails;
        // the moved index no longer matters. ParseNumber stores format and start directly, which
        // is why the --start branch is empty.
        if (a == "--format" && hasValue && ParseNumber(args[++i], &o.format)) {
            haveFormat = true;
        } else if (a == "--start" && hasValue && ParseNumber(args[++i], &o.start)) {
        } else if (a == "--block" && hasValue && ParseNumber(args[++i], &n) &&
                   (n == 2048 || n == 2336)) {
            o.block = static_cast<uint16_t>(n);
        } else if (a == "--title" && hasValue) {
            o.title = args[++i];
        } else if (a == "--xa") {
            o.xa = true;
        } else if (a == "--apple") {
            o.apple = true;
        } else if (a.starts_with("--")) {
            return std::nullopt;
        } else {
            positional.push_back(a);
        }
    }
    if (!haveFormat || positional.size() != 2)
        return std::nullopt;
    o.source = positional[0];
    o.output = positional[1];
    return o;
}

std::unique_ptr<DPM_FileSystem_Base> MakeGenerator(FS_Tree* tree, const ImageSettings& o) {
    // Each maker answers null for a format that is not its own, which hands the number on to the
    // next one.
    if (auto udf = MakeUdfGenerator(tree, o.format, o.start))
        return udf;
    using Format = DPM_FS_ISO9660::ISOFormat;
    // For example 513 is taken here as a hybrid, while 512 passes on to the ISO 9660 code below.
    if (auto mac = MakeMacVolumeGenerator(tree, o.format, o.start))
        return mac;
    // DataDiscFormat: 256 ISO 9660, 512 ISO 9660 with Joliet.
    if (o.format != 256 && o.format != 512)
        return nullptr;
    const Format f = o.format == 512 ? Format::kJoliet : Format::kIsoOnly;
    return std::make_unique<DPM_FS_ISO9660>(tree, f, o.start, o.apple, true, o.xa);
}

// The errno value comes in as an argument because calls made since the failure may have changed
// errno itself.
int FailWithErrno(int code, const char* what, int error) {
    std::fprintf(stderr, "imagetool: %s: %s (engine code %d)\n", what, std::strerror(error), code);
    return 1;
}

}  // namespace

int Stream(DPM_Base& producer, uint32_t total, OutputFile& out) {
    const uint32_t blockSize = producer.BlockSize();
    // The batch is a whole number of blocks: at 2048 bytes it is 512 blocks, and at 2336 it is 448
    // blocks, or 1046528 bytes, a little under the limit.
    const uint32_t batch = kBatchBytes / blockSize;
    std::vector<uint8_t> buffer(size_t{batch} * blockSize);
    for (uint32_t done = 0; done < total;) {
        // The last request is cut to what is left: 1300 blocks in batches of 512 are asked for as
        // 512, 512 and 276. The producer may deliver fewer, so the loop writes and counts got, not
        // ask.
        const uint32_t ask = std::min(batch, total - done);
        uint32_t got = 0;
        if (int rc =
                producer.NextBlocks(buffer.data(), static_cast<uint32_t>(buffer.size()), ask, &got);
            rc != 0)
            return rc;
        // Without this check a producer that reports success but delivers nothing would keep the
        // loop running forever.
        if (got == 0)
            return engine_error::kSourceReadFailed;
        if (!out.Write(buffer.data(), size_t{blockSize} * got))
            return engine_error::kImageIoFailed;
        done += got;
    }
    return 0;
}

namespace {

// The volume's default title: the folder's own name, however the path spells it.
std::string FolderTitle(const std::string& source) {
    std::error_code ec;
    // A path such as "." or "photos/" has no usable last component, so it is made absolute and
    // resolved first. Links are followed, which makes the title the name of the folder they lead
    // to.
    const fs::path canonical = fs::weakly_canonical(fs::absolute(source), ec);
    return (ec ? fs::path(source).lexically_normal() : canonical).filename().string();
}

// The output's identity when it exists already, so that the folder reader can find it.
std::optional<FileId> ExistingOutput(const std::string& output) {
    struct statx st {};
    // With flags 0 a symbolic link is followed, so the identity is that of the file behind it. An
    // output that does not exist yet simply has no identity.
    if (::statx(AT_FDCWD, output.c_str(), 0, STATX_BASIC_STATS, &st) != 0 || !S_ISREG(st.stx_mode))
        return std::nullopt;
    FSCatalogInfo info;
    platform::files::CatalogFromStatx(st, info);
    return IdOf(info);
}

void ReportSourceProblems(const DPM_FileSystem_Base& generator) {
    // Files that changed or vanished after the layout was made are padded so the image
    // stays whole, but it no longer holds what the folder does.
    for (const auto& p : generator.SourceProblems()) {
        const char* why = p.error != 0 ? std::strerror(p.error) : FS_SourceProblemText(p.kind);
        std::fprintf(stderr, "imagetool: %s: %s\n", p.path.c_str(), why);
    }
}

}  // namespace

bool ParseNumber(const char* text, uint32_t* out) {
    char* end = nullptr;
    // strtoul sets errno on overflow but does not clear it on success, so an older error would
    // make a good number look bad.
    errno = 0;
    unsigned long v = std::strtoul(text, &end, 10);
    // "12x" stops at the x and is refused by *end, an argument without digits by end == text, and
    // 4294967296 by the 32-bit limit.
    if (errno || !end || *end || end == text || v > 0xFFFFFFFFul)
        return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

int Fail(int code, const char* what) {
    std::fprintf(stderr, "imagetool: %s (engine code %d)\n", what, code);
    // Then the reason as the windows tell it, where the error table has one.
    std::string title, sense;
    returnErrorStrings(static_cast<int16_t>(code), nullptr, &title, &sense);
    // A title that is only the number itself means there is no text for the code, and the number
    // is already printed.
    if (title != std::to_string(code))
        std::fprintf(stderr, "imagetool: %s\n", title.c_str());
    return 1;
}

FS_TreePtr LayoutFromFolder(const std::string& source, const std::optional<std::string>& title,
                            const FolderReadOptions& options, FolderReadResult* read) {
    std::error_code ec;
    if (!fs::is_directory(source, ec)) {
        Fail(engine_error::kSourceFileNotFound, "source folder not found");
        return nullptr;
    }
    const std::string name = title.value_or(FolderTitle(source));
    return TreeFromFolder(source, name.c_str(), options, read);
}

int RunImageCommand(std::span<char*> args) {
    const auto options = Parse(args);
    if (!options)
        return Usage();
    FolderReadOptions readOptions;
    // The identity is needed before the folder is read, since the reader compares the source items
    // with it.
    readOptions.output = ExistingOutput(options->output);
    FolderReadResult read;
    FS_TreePtr tree = LayoutFromFolder(options->source, options->title, readOptions, &read);
    if (!tree)
        return 1;
    // Checked before anything is written; otherwise the image would replace one of the files it is
    // made from.
    if (read.outputIsSource)
        return Fail(engine_error::kBadArgument,
                    (options->output + " is one of the source items; nothing written").c_str());
    uint32_t total = 0;
    if (int rc = WriteTreeImage(tree.get(), *options, options->output, &total); rc != 0)
        return rc;
    std::printf("%u\n", total);
    // The image is complete and in place at this point; the 1 tells a calling script that items
    // are missing from it.
    if (read.problems != 0) {
        std::fprintf(stderr, "imagetool: %zu item(s) of the folder are not in the image\n",
                     read.problems);
        return 1;
    }
    return 0;
}

int WriteTreeImage(FS_Tree* tree, const ImageSettings& settings, const std::string& output,
                   uint32_t* blocks) {
    // Everything up to the check of the start address runs before the output is opened, so an
    // unknown format or a failed layout leaves an existing file as it was.
    auto generator = MakeGenerator(tree, settings);
    if (!generator)
        return Fail(engine_error::kBadArgument, "unknown format");
    if (int rc = generator->GenerateStuffsForHeaders(); rc != 0)
        return Fail(rc, "cannot lay out the image");
    // PrepareAll takes the block size through a pointer, so it gets a copy; Stream later asks the
    // generator itself for the size.
    uint16_t blockSize = settings.block;
    const uint32_t total = generator->PrepareAll(&blockSize, nullptr, nullptr);
    if (total == 0)
        return Fail(engine_error::kNoMemory, "cannot prepare the image");
    // The sum is made in 64 bits: 4294967000 + 300 is 4294967300 and is refused, where 32 bits
    // would wrap to 4 and pass.
    if (uint64_t{settings.start} + total > 0xFFFFFFFFu)
        return Fail(engine_error::kBadArgument, "--start leaves no room for the image's sectors");

    OutputFile out(output);
    if (!out.Open())
        return FailWithErrno(engine_error::kImageCannotOpen, "cannot create the output file",
                             out.Error());
    // kImageIoFailed is what Stream returns when a write fails, the case in which out holds an
    // errno value worth printing.
    if (int rc = Stream(*generator, total, out); rc != 0)
        return rc == engine_error::kImageIoFailed
                   ? FailWithErrno(rc, "cannot write the output file", out.Error())
                   : Fail(rc, "streaming failed");
    if (!out.Commit())
        return FailWithErrno(engine_error::kImageIoFailed, "cannot write the output file",
                             out.Error());
    ReportSourceProblems(*generator);
    if (int rc = generator->SourceResult(); rc != 0)
        return Fail(rc, "source files changed while the image was written");
    if (const size_t unpatched = UnpatchedDvdFileCount(*generator); unpatched != 0) {
        std::fprintf(stderr, "imagetool: %zu DVD-Video file(s) are in the image unpatched\n",
                     unpatched);
        return 1;
    }
    *blocks = total;
    return 0;
}
