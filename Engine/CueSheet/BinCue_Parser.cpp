/*
 * Turns a cue sheet on disk into one flat table of tracks. parse reads the sheet, finds its data
 * file, measures it, and gives the text and that size to LayOutCueSheet, whose tracks are then
 * packed into a single BinQ_Session block. The table, the layout and the data path are cleared at
 * the start and stored only after the last step that can fail, so they describe the same image or
 * none. getSessionInfo therefore needs a successful parse that found tracks.
 */
#include "Engine/CueSheet/BinCue_Parser.h"

#include <cstring>
#include <filesystem>

#include "Base/Diagnostics.h"
#include "Base/OutsideFile.h"
#include "Base/EngineErrors.h"
#include "Engine/CueSheet/CueSheetLayout.h"

using namespace engine::cuesheet;

namespace {

// Far beyond any real sheet of 99 tracks; a larger "sheet" is not one.
constexpr uint64_t kMaxSheetBytes = 1 << 20;

// The tracks follow the head in the same block. Where uint64_t is aligned to 8 bytes the head
// takes 16 and a track 24, so two tracks need 16 + 2 × 24 = 64 bytes.
size_t TableBytes(size_t tracks) {
    return sizeof(BinQ_Session) + tracks * sizeof(BinQ_Track);
}

// The sheet's text; empty when it cannot be read or is no sheet.
std::string ReadSheet(const char* path) {
    std::string text;
    if (const auto error = platform::ReadOutsideFile(path, kMaxSheetBytes, text);
        error != platform::OutsideFileError::None)
        engine::DiagLine("cue sheet: %s: %s", path, platform::OutsideFileErrorText(error));
    return text;
}

// The data file the FILE line names, beside the sheet unless the name is absolute.
std::string DataPathOf(const char* cuePath, const std::string& name) {
    const std::filesystem::path named(name);
    if (named.is_absolute())
        return named.string();
    // For /discs/a.cue and the name a.bin this gives /discs/a.bin; a sheet path without a folder
    // leaves the name relative to the working directory.
    return (std::filesystem::path(cuePath).parent_path() / named).string();
}

// Bytes of the data file, read as any outside file is: a regular file only. 0, with the
// reason logged, when it cannot be the image's data.
uint64_t DataFileBytes(const CueDataFile& file, const std::string& path) {
    const platform::OutsideFile data = platform::OpenOutsideFile(path);
    const char* why = data.IsOpen() && data.size == 0 ? "is empty"
                      : data.error == platform::OutsideFileError::CannotOpen
                          ? "is missing or cannot be opened"
                          : platform::OutsideFileErrorText(data.error);
    if (data.IsOpen() && data.size > 0)
        return data.size;
    engine::DiagLine("cue sheet: %s: the data file \"%s\" (%s) %s", file.quoted.c_str(),
                     file.name.c_str(), path.c_str(), why);
    return 0;
}

}  // namespace

BinCue_Parser::~BinCue_Parser() {
    // Inside a destructor the virtual call runs this class's term, not an override in a derived
    // class.
    term();
}

int BinCue_Parser::init(const char* cuePath) {
    return parse(cuePath);
}

void BinCue_Parser::term() {
    session_.reset();
    layout_ = CueLayout{};
    dataPath_.clear();
    paths_.clear();
}

int BinCue_Parser::getSessionInfo(BinQ_Session** out) {
    if (out == nullptr)
        return engine_error::kBadArgument;
    if (session_ == nullptr || session_->trackCount == 0)
        return engine_error::kCueSheetInvalid;
    const size_t bytes = TableBytes(session_->trackCount);
    auto* copy = static_cast<BinQ_Session*>(std::malloc(bytes));
    if (copy == nullptr)
        return engine_error::kNoMemory;
    // The table holds no pointers, so a flat copy is complete and stays valid after term or
    // another parse.
    std::memcpy(copy, session_.get(), bytes);
    *out = copy;
    return engine_error::kNone;
}

const char* BinCue_Parser::getfilePathWithIndex(int) {
    return nullptr;
}

const char* BinCue_Parser::praseFilePath(const char*) {
    return nullptr;
}

int BinCue_Parser::stringToLBA(char* text, unsigned long* blocks) {
    return ReadTimeEntry(text, blocks);
}

int BinCue_Parser::parse(const char* cuePath) {
    session_.reset();
    layout_ = CueLayout{};
    dataPath_.clear();
    if (cuePath == nullptr || std::strlen(cuePath) < 3)
        return engine_error::kBadArgument;
    const std::string text = ReadSheet(cuePath);
    if (text.empty()) {
        engine::DiagLine("cue sheet: %s is empty or unreadable", cuePath);
        return engine_error::kCueSheetInvalid;
    }
    CueDataFile file;
    if (const int16_t rc = ReadCueDataFile(text, &file); rc != engine_error::kNone)
        return rc;
    const std::string dataPath = DataPathOf(cuePath, file.name);
    // Needed before the layout: the last track has no successor, so its length comes from the
    // file's size.
    const uint64_t dataBytes = DataFileBytes(file, dataPath);
    if (dataBytes == 0)
        return engine_error::kCueDataFileMissing;
    CueLayout layout;
    const int16_t result = LayOutCueSheet(text, dataBytes, &layout);
    // A sheet with a FILE line but no TRACK returns kNone here with session_ still null;
    // getSessionInfo then answers kCueSheetInvalid.
    if (result != engine_error::kNone || layout.tracks.empty())
        return result;
    auto* table = static_cast<BinQ_Session*>(std::calloc(1, TableBytes(layout.tracks.size())));
    if (table == nullptr)
        return engine_error::kNoMemory;
    session_.reset(table);
    // The cast cannot cut the count, as LayOutCueSheet refuses more than 99 tracks.
    table->trackCount = static_cast<uint16_t>(layout.tracks.size());
    table->audioTracks = layout.audioTracks;
    table->mode1Tracks = layout.mode1Tracks;
    table->mode2Tracks = layout.mode2Tracks;
    table->totalBlocks = layout.totalBlocks;
    std::memcpy(table->tracks, layout.tracks.data(), layout.tracks.size() * sizeof(BinQ_Track));
    // Moved only now, since the table above is filled from it.
    layout_ = std::move(layout);
    dataPath_ = dataPath;
    return engine_error::kNone;
}
