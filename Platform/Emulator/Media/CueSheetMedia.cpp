// Media made from cue sheets and from WAV files.

#include <filesystem>

#include "Platform/Emulator/Media/CueSheet.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Emulator/Media/WavFile.h"
#include "Platform/Emulator/RecorderModel.h"
#include "Platform/Emulator/Text/TextInput.h"

namespace platform::emulator {

namespace {

struct OpenedFile {
    std::shared_ptr<ImageFile> file;
    uint64_t dataOffset = 0;
    uint64_t dataBytes = 0;
};

bool OpenData(const std::string& path, bool wave, OpenedFile* out, std::string* error) {
    out->file = ImageFile::Open(path, error);
    if (!out->file)
        return false;
    if (!wave) {
        out->dataBytes = out->file->Size();
        return true;
    }
    WavData data;
    if (!FindCdAudioData(*out->file, &data, error))
        return false;
    out->dataOffset = data.offset;
    out->dataBytes = data.bytes;
    return true;
}

std::shared_ptr<Medium> MediumFromLayout(std::string description, CueLayout layout,
                                         const std::vector<OpenedFile>& files) {
    auto m = std::make_shared<Medium>();
    m->description = std::move(description);
    m->profile = profile::kCdRom;
    m->status = DiscStatus::Complete;
    m->lastSession = SessionState::Complete;
    m->discType = layout.discType;
    m->sessions = std::move(layout.sessions);
    m->tracks = std::move(layout.tracks);
    m->capacityType = CapacityType::Formatted;
    for (const CuePiece& p : layout.pieces) {
        const OpenedFile& f = files[p.file];
        m->extents.push_back(
            DataExtent{p.lba, p.blocks, f.file, f.dataOffset + p.offset, p.layout, p.storedBytes});
    }
    return m;
}

}  // namespace

std::shared_ptr<Medium> MakeCueSheetMedium(const std::string& cuePath, std::string* error) {
    std::string text;
    CueSheet sheet;
    if (!ReadTextFile(cuePath, &text, error))
        return nullptr;
    if (!ParseCueSheet(text, &sheet, error)) {
        if (error)
            *error = cuePath + ": " + *error;
        return nullptr;
    }
    const std::filesystem::path folder = std::filesystem::path(cuePath).parent_path();
    std::vector<OpenedFile> files(sheet.files.size());
    std::vector<uint64_t> sizes;
    for (size_t i = 0; i < sheet.files.size(); ++i) {
        const std::string path = (folder / sheet.files[i].name).string();
        if (!OpenData(path, sheet.files[i].wave, &files[i], error))
            return nullptr;
        sizes.push_back(files[i].dataBytes);
    }
    CueLayout layout;
    if (!LayOutCueSheet(sheet, sizes, &layout, error)) {
        if (error)
            *error = cuePath + ": " + *error;
        return nullptr;
    }
    return MediumFromLayout("CD from " + cuePath, std::move(layout), files);
}

std::shared_ptr<Medium> MakeAudioMedium(const std::vector<std::string>& wavPaths,
                                        std::string* error) {
    if (wavPaths.empty() || wavPaths.size() > 99) {
        if (error)
            *error = "an audio CD needs 1 to 99 tracks";
        return nullptr;
    }
    CueSheet sheet;
    std::vector<OpenedFile> files(wavPaths.size());
    std::vector<uint64_t> sizes;
    for (size_t i = 0; i < wavPaths.size(); ++i) {
        if (!OpenData(wavPaths[i], true, &files[i], error))
            return nullptr;
        sizes.push_back(files[i].dataBytes);
        sheet.files.push_back(CueFile{wavPaths[i], true});
        CueTrack t;
        t.number = static_cast<uint8_t>(i + 1);
        t.file = i;
        t.indexes = {CueIndex{1, 0}};
        sheet.tracks.push_back(t);
    }
    CueLayout layout;
    if (!LayOutCueSheet(sheet, sizes, &layout, error))
        return nullptr;
    return MediumFromLayout("audio CD", std::move(layout), files);
}

}  // namespace platform::emulator
