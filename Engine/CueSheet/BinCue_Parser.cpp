#include "Engine/CueSheet/BinCue_Parser.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "Base/Diagnostics.h"
#include "Base/OutsideFile.h"
#include "Base/EngineErrors.h"
#include "Engine/CueSheet/CueSheetLayout.h"

using namespace engine::cuesheet;

namespace {

// Far beyond any real sheet of 99 tracks; a larger "sheet" is not one.
constexpr uint64_t kMaxSheetBytes = 1 << 20;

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

// Bytes of a regular data file; 0 when it is missing or not a file.
uint64_t DataFileBytes(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return 0;
    const uint64_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

}  // namespace

BinCue_Parser::~BinCue_Parser() {
    term();
}

int BinCue_Parser::init(const char* cuePath) {
    return parse(cuePath);
}

void BinCue_Parser::term() {
    session_.reset();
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
    // The data path replaces three characters, so a shorter path names no sheet.
    if (cuePath == nullptr || std::strlen(cuePath) < 3)
        return engine_error::kBadArgument;
    const std::string sheetPath(cuePath);
    const std::string dataPath = sheetPath.substr(0, sheetPath.size() - 3) + "bin";
    const std::string text = ReadSheet(cuePath);
    if (text.empty()) {
        engine::DiagLine("cue sheet: %s is empty or unreadable", cuePath);
        return engine_error::kCueSheetInvalid;
    }
    const uint64_t dataBytes = DataFileBytes(dataPath);
    if (dataBytes == 0) {
        engine::DiagLine("cue sheet: data file %s is missing or empty", dataPath.c_str());
        return engine_error::kCueDataFileMissing;
    }
    CueLayout layout;
    const int16_t result = LayOutCueSheet(text, dataBytes, &layout);
    if (result != engine_error::kNone || layout.tracks.empty())
        return result;
    auto* table = static_cast<BinQ_Session*>(std::calloc(1, TableBytes(layout.tracks.size())));
    if (table == nullptr)
        return engine_error::kNoMemory;
    session_.reset(table);
    table->trackCount = static_cast<uint16_t>(layout.tracks.size());
    table->audioTracks = layout.audioTracks;
    table->mode1Tracks = layout.mode1Tracks;
    table->mode2Tracks = layout.mode2Tracks;
    table->totalBlocks = layout.totalBlocks;
    std::memcpy(table->tracks, layout.tracks.data(), layout.tracks.size() * sizeof(BinQ_Track));
    return engine_error::kNone;
}
