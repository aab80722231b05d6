/*
 * Reads a line-based text describing emulated drives and turns it into models, media and faults.
 * ParseDescription applies each statement to the drive started last, and LoadDescriptionFile then
 * builds the media, so a bad statement is reported before any medium is made. Both fill a local
 * list and move it to the caller's only at the end, so a failure leaves that list untouched. The
 * capacity is applied to the media while loading; the other faults wait until ApplyDescribedFaults
 * hands them to a recorder.
 */
#include "Platform/Emulator/Registry/DescriptionFile.h"

#include "Platform/Emulator/State/MediumState.h"
#include "Platform/Emulator/Text/TextInput.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace platform::emulator {

namespace {

constexpr size_t kMaxDrives = 64;
constexpr size_t kMaxText = 64;
// 99 is the highest track number a CD can have.
constexpr size_t kMaxAudioTracks = 99;
constexpr size_t kMaxNextMedia = 99;
constexpr size_t kMaxReadErrors = 1024;
constexpr uint32_t kMaxNotReadySeconds = 3600;
constexpr uint32_t kMaxReadBlocksPerSecond = 1'000'000;

// The whole text must be a decimal number: from_chars takes no sign or leading blank for an
// unsigned type, reports overflow as an error, and stops early at trailing characters, as in
// "12x". The output changes only on success.
bool ParseNumber(std::string_view s, uint32_t min, uint32_t max, uint32_t* out) {
    uint32_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < min || v > max)
        return false;
    *out = v;
    return true;
}

// Replaces the whole model, so it must run before the statements that adjust single fields.
bool ParsePreset(std::string_view name, RecorderModel* model) {
    if (name == "dvd-recorder")
        *model = DvdRecorderModel();
    else if (name == "cd-recorder")
        *model = CdRecorderModel();
    else if (name == "dvd-reader")
        *model = DvdReaderModel();
    else
        return false;
    return true;
}

bool ParseText(std::string_view value, std::string* out) {
    if (value.empty() || value.size() > kMaxText)
        return false;
    // Only printable ASCII passes. The cast makes bytes from 0x80 up fail the upper bound, whether
    // char is signed or not.
    for (char c : value)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            return false;
    *out = std::string(value);
    return true;
}

bool ParseInterconnect(std::string_view value, std::string* out) {
    for (std::string_view known : {"ATAPI", "USB", "USB2", "FireWire", "SCSI"}) {
        if (value == known) {
            *out = std::string(value);
            return true;
        }
    }
    return false;
}

// Other spellings, such as "true" or "Yes", are refused and leave the preset's value in place.
bool ParseYesNo(std::string_view value, bool* out) {
    if (value == "yes")
        *out = true;
    else if (value == "no")
        *out = false;
    else
        return false;
    return true;
}

bool ParsePath(std::string_view value, std::string* out) {
    // A NUL inside would cut the path short wherever it is used as a C string. Whether the file
    // exists is not checked here.
    if (value.empty() || value.find('\0') != std::string_view::npos)
        return false;
    *out = std::string(value);
    return true;
}

bool ParseMedium(std::string_view value, MediumSpec* spec) {
    // Only the first space divides the value, so a path may hold spaces itself: "cue my disc.cue"
    // gives the kind "cue" and the path "my disc.cue". Without a space the whole value is the kind
    // and the argument is empty.
    const auto space = value.find(' ');
    const std::string_view kind = value.substr(0, space);
    const std::string_view arg =
        space == std::string_view::npos ? "" : TrimBlanks(value.substr(space));
    // Filled aside, so that a refused value leaves the caller's spec as it was.
    MediumSpec m;
    if (kind == "blank" || kind == "formatted") {
        auto blank = BlankKindFromName(arg);
        if (!blank)
            return false;
        m.kind = MediumSpec::Kind::Blank;
        m.blank = *blank;
        m.formatted = kind == "formatted";
        // Only the two rewritable DVD kinds can start formatted; any other blank with this word is
        // a bad value, not a plain blank.
        if (m.formatted && *blank != BlankKind::DvdPlusRw && *blank != BlankKind::DvdMinusRw)
            return false;
    } else if (kind == "cd-rom" || kind == "dvd-rom") {
        m.kind = MediumSpec::Kind::Pressed;
        m.pressed = kind == "cd-rom" ? PressedKind::CdRom : PressedKind::DvdRom;
        if (!ParsePath(arg, &m.path))
            return false;
    } else if (kind == "cue") {
        m.kind = MediumSpec::Kind::CueSheet;
        if (!ParsePath(arg, &m.path))
            return false;
    } else {
        return false;
    }
    *spec = std::move(m);
    return true;
}

// "K/AA/QQ": sense key, ASC and ASCQ in hex.
bool ParseSense(std::string_view value, Sense* out) {
    uint8_t parts[3] = {};
    for (size_t i = 0; i < 3; ++i) {
        const auto slash = value.find('/');
        const std::string_view part = value.substr(0, slash);
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), parts[i], 16);
        // The last test demands a slash after the first two parts and none after the third: "3/0C"
        // fails at its second part, "3/0C/00/1" at its third. "3/0C/00" passes as key 3, ASC 0Ch,
        // ASCQ 00h. At most two hex digits keep each part within a byte.
        if (part.empty() || part.size() > 2 || ec != std::errc() ||
            end != part.data() + part.size() || (slash == std::string_view::npos) != (i == 2))
            return false;
        value = slash == std::string_view::npos ? std::string_view{} : value.substr(slash + 1);
    }
    if (parts[0] == 0 || parts[0] > 0x0F)
        return false;  // a fault is never GOOD
    *out = Sense{parts[0], parts[1], parts[2], {}, {}};
    return true;
}

// "BLOCK [SENSE]".
bool ParseWriteError(std::string_view value, DescribedFaults* f) {
    const auto space = value.find(' ');
    uint32_t block = 0;
    if (!ParseNumber(value.substr(0, space), 0, UINT32_MAX - 1, &block))
        return false;
    // Without a sense, the one already in the faults stays in force. A space commits the line to a
    // valid sense.
    if (space != std::string_view::npos &&
        !ParseSense(TrimBlanks(value.substr(space)), &f->writeErrorSense))
        return false;
    // Having a value here is what makes ApplyDescribedFaults inject the error.
    f->writeErrorBlock = block;
    return true;
}

// "BLOCK PATH".
bool ParseWritesHeld(std::string_view value, DescribedFaults* f) {
    const auto space = value.find(' ');
    uint32_t block = 0;
    // Both parts are required: a block alone is refused, since the hold needs a path to wait for.
    if (space == std::string_view::npos ||
        !ParseNumber(value.substr(0, space), 0, UINT32_MAX - 1, &block) ||
        !ParsePath(TrimBlanks(value.substr(space)), &f->writesHeldUntil))
        return false;
    f->writesHeldAt = block;
    return true;
}

// Fault statements; nullopt when `key` is none of them.
std::optional<bool> ApplyFault(std::string_view key, std::string_view value, DescribedFaults* f) {
    uint32_t n = 0;
    if (key == "write-error")
        return ParseWriteError(value, f);
    if (key == "read-error") {
        // This statement may repeat, one block a line; the limit is tested before the number is
        // read.
        if (f->readErrorBlocks.size() >= kMaxReadErrors || !ParseNumber(value, 0, UINT32_MAX, &n))
            return false;
        f->readErrorBlocks.push_back(n);
        return true;
    }
    // The least is 1 because ApplyDescribedFaults reads 0 as no such fault; read-speed below
    // follows the same rule.
    if (key == "not-ready")
        return ParseNumber(value, 1, kMaxNotReadySeconds, &f->notReadySeconds);
    if (key == "not-ready-until")
        return ParsePath(value, &f->notReadyUntil);
    if (key == "read-speed")
        return ParseNumber(value, 1, kMaxReadBlocksPerSecond, &f->readBlocksPerSecond);
    if (key == "writes-held-until")
        return ParseWritesHeld(value, f);
    if (key == "capacity") {
        if (!ParseNumber(value, 1, UINT32_MAX, &n))
            return false;
        f->capacity = n;
        return true;
    }
    // Not a failure: it sends the caller on to the drive's own statements.
    return std::nullopt;
}

// Applies one "key value" statement to the drive being described; nullopt for an unknown key,
// false for a bad value.
std::optional<bool> ApplyStatement(std::string_view key, std::string_view value,
                                   DriveDescription* d) {
    // An optional that holds false still counts as set, so a bad fault value ends here and is not
    // taken for an unknown statement.
    if (auto fault = ApplyFault(key, value, &d->faults))
        return fault;
    RecorderModel& m = d->model;
    uint32_t n = 0;
    if (key == "vendor")
        return ParseText(value, &m.vendor);
    if (key == "product")
        return ParseText(value, &m.product);
    if (key == "revision")
        return ParseText(value, &m.revision);
    if (key == "interconnect")
        return ParseInterconnect(value, &m.interconnect);
    if (key == "buffer-kb") {
        // 0xFFFF is the most the 16-bit field holds, so the cast below loses nothing.
        if (!ParseNumber(value, 0, 0xFFFF, &n))
            return false;
        m.bufferSizeKB = static_cast<uint16_t>(n);
        return true;
    }
    // From 4096 bytes up to 16 MiB, both included.
    if (key == "max-transfer")
        return ParseNumber(value, kSmallestMaxTransferBytes, 16u << 20, &m.maxTransferBytes);
    if (key == "track-info-length") {
        // The range alone would let lengths such as 40 through; the list leaves only the three the
        // model knows.
        if (!ParseNumber(value, 34, 46, &n) || (n != 34 && n != 38 && n != 46))
            return false;
        m.trackInfoDataLength = static_cast<uint8_t>(n);
        return true;
    }
    if (key == "short-capabilities-page")
        return ParseYesNo(value, &m.shortCapabilitiesPage);
    if (key == "command-channel")
        return ParseYesNo(value, &m.commandChannel);
    if (key == "write-continue")
        return ParseYesNo(value, &m.writeContinue);
    if (key == "tray") {
        if (value != "open" && value != "closed")
            return false;
        d->trayOpen = value == "open";
        return true;
    }
    if (key == "medium")
        return ParseMedium(value, &d->medium);
    if (key == "next-medium") {
        MediumSpec next;
        // ParseMedium has no audio kind, so a queued medium is blank, pressed or from a cue sheet.
        // The queue keeps the order of the lines.
        if (d->nextMedia.size() >= kMaxNextMedia || !ParseMedium(value, &next))
            return false;
        d->nextMedia.push_back(std::move(next));
        return true;
    }
    if (key == "next-medium-held-until")
        return ParsePath(value, &d->nextMediaHeldUntil);
    if (key == "medium-held-until")
        return ParsePath(value, &d->mediumHeldUntil);
    if (key == "state")
        return ParsePath(value, &d->statePath);
    if (key == "audio-track") {
        auto& spec = d->medium;
        // The first such line makes the medium an audio disc and later ones append tracks in file
        // order. Conflict has already refused a drive that also has a "medium" line, whose kind
        // would be overwritten here.
        spec.kind = MediumSpec::Kind::Audio;
        if (spec.audioTracks.size() >= kMaxAudioTracks)
            return false;
        std::string path;
        if (!ParsePath(value, &path))
            return false;
        spec.audioTracks.push_back(std::move(path));
        return true;
    }
    return std::nullopt;
}

// Statements a drive takes once; a medium is one "medium" line or "audio-track" lines.
bool OnceOnly(std::string_view key) {
    // Keys not listed may repeat: for "vendor" or "tray" the last line holds, while "read-error",
    // "next-medium" and "audio-track" add up.
    for (std::string_view once : {"medium", "state", "write-error", "not-ready", "capacity",
                                  "read-speed", "medium-held-until", "writes-held-until"})
        if (key == once)
            return true;
    return false;
}

// Why `key` cannot follow the statements `seen` of the same drive; empty when it can.
std::string Conflict(std::string_view key, const std::vector<std::string_view>& seen) {
    const auto given = [&](std::string_view k) {
        return std::find(seen.begin(), seen.end(), k) != seen.end();
    };
    if (OnceOnly(key) && given(key))
        return "'" + std::string(key) + "' given twice for one drive";
    // Both orders are tested, since either line may come first.
    if ((key == "medium" && given("audio-track")) || (key == "audio-track" && given("medium")))
        return "'medium' and 'audio-track' both describe the medium";
    return {};
}

bool Fail(std::string* error, size_t line, const std::string& what) {
    // A null error loses only the text. Returning false lets a caller report and leave in one
    // statement.
    if (error)
        *error = "line " + std::to_string(line) + ": " + what;
    return false;
}

}  // namespace

bool ParseDescription(std::string_view text, std::vector<DriveDescription>* drives,
                      std::string* error) {
    std::vector<DriveDescription> out;
    // Checked before any line is read; no line is at fault, so the message is made without Fail.
    if (text.size() > kMaxTextFileBytes) {
        if (error)
            *error = "file too large (" + std::to_string(text.size()) + " bytes, at most " +
                     std::to_string(kMaxTextFileBytes) + ")";
        return false;
    }
    LineReader lines(text);
    std::string_view raw;
    // The keys are views into the text, which must outlive this list.
    std::vector<std::string_view> seen;  // statements of the drive being described
    while (lines.Next(&raw)) {
        const size_t lineNumber = lines.Number();
        if (raw.size() > kMaxTextLineBytes)
            return Fail(error, lineNumber, "line too long");
        const std::string_view line = TrimBlanks(raw);
        // A '#' opens a comment only at the start of a line; after a value it belongs to the
        // value.
        if (line.empty() || line.front() == '#')
            continue;
        // A space or a tab ends the key: "write-error 1000 3/0C/00" gives the key "write-error"
        // and the value "1000 3/0C/00".
        const auto space = line.find_first_of(" \t");
        const std::string_view key = line.substr(0, space);
        const std::string_view value =
            space == std::string_view::npos ? std::string_view{} : TrimBlanks(line.substr(space));
        if (key == "drive") {
            if (out.size() >= kMaxDrives)
                return Fail(error, lineNumber, "too many drives");
            DriveDescription d;
            if (!ParsePreset(value, &d.model))
                return Fail(error, lineNumber, "unknown preset");
            out.push_back(std::move(d));
            // The rules on repeats and conflicts hold for one drive, so each new drive starts with
            // an empty list.
            seen.clear();
            continue;
        }
        // Without a drive there is no last element for the statement to change.
        if (out.empty())
            return Fail(error, lineNumber, "statement before the first drive");
        // Must come before the key is recorded, or a once-only statement would conflict with
        // itself.
        if (const std::string conflict = Conflict(key, seen); !conflict.empty())
            return Fail(error, lineNumber, conflict);
        seen.push_back(key);
        const auto applied = ApplyStatement(key, value, &out.back());
        // An unset result means an unknown key and a false one a bad value; testing in this order
        // keeps the dereference below valid.
        if (!applied)
            return Fail(error, lineNumber, "unknown statement '" + std::string(key) + "'");
        if (!*applied)
            return Fail(error, lineNumber,
                        "bad value '" + std::string(value) + "' for '" + std::string(key) + "'");
    }
    *drives = std::move(out);
    return true;
}

void ApplyDescribedFaults(EmulatedRecorder& recorder, const DescribedFaults& f) {
    // Tested for presence, not for a nonzero value, because block 0 is a valid place for the
    // error; the hold on writes below is tested the same way.
    if (f.writeErrorBlock)
        recorder.InjectWriteError(*f.writeErrorBlock, f.writeErrorSense, true);
    for (uint32_t lba : f.readErrorBlocks)
        recorder.AddUnreadableBlocks(lba);
    if (f.notReadySeconds != 0)
        recorder.InjectNotReadyFor(uint64_t{f.notReadySeconds} * 1000);
    if (!f.notReadyUntil.empty())
        recorder.InjectNotReadyUntil(f.notReadyUntil);
    if (f.readBlocksPerSecond != 0)
        recorder.SetReadSpeed(f.readBlocksPerSecond);
    if (f.writesHeldAt)
        recorder.PauseWritesAt(*f.writesHeldAt, f.writesHeldUntil);
}

// Null means two things: no medium for the kind None, and a failure for the others.
// LoadDescriptionFile tells them apart by not calling this for a drive whose medium is None.
std::shared_ptr<Medium> BuildMedium(const MediumSpec& spec, std::string* error) {
    switch (spec.kind) {
        case MediumSpec::Kind::None:
            return nullptr;
        case MediumSpec::Kind::Blank:
            return MakeBlankMedium(spec.blank, spec.formatted);
        case MediumSpec::Kind::Pressed:
            return MakePressedMedium(spec.path, spec.pressed, error);
        case MediumSpec::Kind::CueSheet:
            return MakeCueSheetMedium(spec.path, error);
        case MediumSpec::Kind::Audio:
            return MakeAudioMedium(spec.audioTracks, error);
    }
    return nullptr;
}

bool LoadDescriptionFile(const std::string& path, std::vector<DescribedDrive>* drives,
                         std::string* error) {
    std::string text;
    if (!ReadTextFile(path, &text, error))
        return false;
    std::vector<DriveDescription> described;
    if (!ParseDescription(text, &described, error)) {
        // ParseDescription knows only line numbers, so the path is put in front here.
        if (error)
            *error = path + ": " + *error;
        return false;
    }
    std::vector<DescribedDrive> out;
    for (auto& d : described) {
        // The values go by position, so their order must follow DescribedDrive. The null medium
        // and the empty list of next media are filled below.
        DescribedDrive built{std::move(d.model), nullptr, d.trayOpen,           d.statePath,
                             d.faults,           {},      d.nextMediaHeldUntil, d.mediumHeldUntil};
        std::error_code missing;
        // An existing state file wins over the "medium" statement, which serves only until that
        // file exists. A lookup that fails sets the error code instead of throwing and counts as
        // no file. With neither source the medium stays null, which is an empty drive and no
        // error.
        if (!d.statePath.empty() && std::filesystem::exists(d.statePath, missing)) {
            built.medium = LoadMediumState(d.statePath, error);
            if (!built.medium)
                return false;
        } else if (d.medium.kind != MediumSpec::Kind::None) {
            built.medium = BuildMedium(d.medium, error);
            if (!built.medium)
                return false;
        }
        for (const MediumSpec& next : d.nextMedia) {
            // ParseMedium gives each accepted value a kind other than None, so a null here is a
            // failure and ends the load.
            built.nextMedia.push_back(BuildMedium(next, error));
            if (!built.nextMedia.back())
                return false;
        }
        // A state file's medium that has been written keeps the capacity it was given.
        const auto& capacity = built.faults.capacity;
        // True when there is nothing to limit or the limit was accepted. The null test must
        // precede the look at the status, and the capacity is dereferenced only once it is known
        // to be set.
        const auto limit = [&](const std::shared_ptr<Medium>& medium) {
            if (!capacity || !medium || medium->status != DiscStatus::Blank ||
                LimitBlankCapacity(*medium, *capacity))
                return true;
            if (error)
                *error = path + ": capacity " + std::to_string(*capacity) + " is more than a " +
                         medium->description + " holds";
            return false;
        };
        // The drive's own medium comes first, then the queued ones in order; the first refusal
        // stops the checks, so the message names that medium.
        if (!limit(built.medium) ||
            !std::all_of(built.nextMedia.begin(), built.nextMedia.end(), limit))
            return false;
        out.push_back(std::move(built));
    }
    *drives = std::move(out);
    return true;
}

}  // namespace platform::emulator
