// Every reader of a file that a user, a document or another file names, against what may
// stand at that name: a pipe without a writer, links to endless devices, a folder, a file
// one byte past the reader's limit. Each is refused at once without a byte read, the thing
// stays as it was, and the program goes on; a file within the limit is read.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QFile>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Engine/Audio/AudioSourceFormat.h"
#include "Engine/CueSheet/BinCue_Parser.h"
#include "Engine/DiscImage/CDImageFile.h"
#include "GUI/DiskImage/ImageFile.h"
#include "GUI/DriveDatabase/DriveDatabaseFile.h"
#include "GUI/PlayListImport/PlayListImport.h"
#include "Platform/Emulator/Registry/DescriptionFile.h"
#include "Platform/Emulator/Text/TextInput.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Resources/Bundle.h"
#include "Platform/Kit/Widgets/Documents/Document.h"
#include "Platform/Media/Drawing/JpegPicture.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// One reader: the name its file gets, its limit (none for readers that only open), whether
// it refused the file at `path`, and a file it reads whole at `bytes` bytes (none for openers).
struct Reader {
    const char* what;
    const char* name;
    uint64_t limit;
    std::function<bool(const fs::path& path)> refuses;
    std::function<void(const fs::path& path, uint64_t bytes)> makeReadable;
};

// A file of exactly `bytes` bytes: `head`, then `filler` to the end.
void WriteText(const fs::path& path, const std::string& head, char filler, uint64_t bytes) {
    std::ofstream(path, std::ios::binary) << head << std::string(bytes - head.size(), filler);
}

std::vector<Reader> Readers(const fs::path& dir) {
    const auto playList = [](const fs::path& path) {
        return gui::parseTXTPlaylist(Q(path)).readError != platform::OutsideFileError::None;
    };
    const std::string track = (dir / "a.wav").string();
    std::ofstream(track, std::ios::binary) << "RIFF";
    return {
        {"play list", "list.txt", gui::kLargestPlayList, playList,
         [track](const fs::path& path, uint64_t bytes) {
             // One track, then a last line that never ends.
             WriteText(path, "Name\tLocation\rA\t" + track + "\r", 'x', bytes);
         }},
        {"play list (XML)", "list.xml", gui::kLargestPlayList,
         [](const fs::path& path) {
             return gui::parseXMLPlaylist(Q(path)).readError != platform::OutsideFileError::None;
         },
         {}},
        {"project document", "project.qtl", platform::kit::kMaxDocumentBytes,
         [](const fs::path& path) {
             return !platform::kit::Document::readDocumentFile(Q(path)).has_value();
         },
         {}},
        {"cue sheet", "image.cue", 1 << 20,
         [](const fs::path& path) {
             BinCue_Parser parser;
             return parser.parse(path.c_str()) == -1390;
         },
         [dir](const fs::path& path, uint64_t bytes) {
             std::ofstream(dir / "image.bin", std::ios::binary) << std::string(2352, '\0');
             WriteText(path, "FILE \"image.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n",
                       '\n', bytes);
         }},
        {"drive description", "drives.txt", platform::emulator::kMaxTextFileBytes,
         [](const fs::path& path) {
             std::vector<platform::emulator::DescribedDrive> drives;
             std::string error;
             const bool loaded = platform::emulator::LoadDescriptionFile(path, &drives, &error);
             return !loaded && error.starts_with(path.string() + ":");
         },
         [](const fs::path& path, uint64_t bytes) {
             WriteText(path, "drive cd-recorder\n", '\n', bytes);
         }},
        {"preferences", "defaults.plist", 0,
         [](const fs::path& path) {
             const platform::kit::UserDefaults defaults(Q(path));
             return !defaults.objectForKey(QStringLiteral("key")).isValid();
         },
         {}},
        {"drive database", "Vuro32.bdb", gui::kMaxBDBBytes,
         [dir](const fs::path&) {
             platform::kit::Bundle bundle(Q(dir / "none"), Q(dir), {});
             platform::kit::Bundle::setMain(&bundle);
             const bool refused = gui::getCurrentBDBVersion() == 0;
             platform::kit::Bundle::setMain(nullptr);
             return refused;
         },
         [](const fs::path& path, uint64_t bytes) {
             std::string header(gui::kBDBHeaderSize, '\0');
             header.replace(0, 10, std::string("\x88\x88\xB7\xBD\x00\x10\x07\x00\x00\x00", 10));
             WriteText(path, header, '\0', bytes);
         }},
        {"disc image (QRZ)", "image.qrz", 0,
         [](const fs::path& path) {
             CDImageFile image(false);
             return image.Open(path.c_str(), false) != 0;
         },
         {}},
        {"disk image", "image.dmg", 0, [](const fs::path& path) { return !gui::diskimage::ImageFile(Q(path)).isOpen(); },
         {}},
        {"audio file", "song.wav", 0,
         [](const fs::path& path) {
             return !ReadAudioSourceFormat(path).direct;
         },
         {}},
        {"picture", "still.jpg", 0,
         [](const fs::path& path) { return !platform::media::DecodeJpeg(path).has_value(); }, {}},
    };
}

std::string Sha256(const fs::path& path) {
    QFile file(Q(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex().toStdString();
}

// The hostile things a name may stand for, each made in place of `path`.
struct Hostile {
    const char* what;
    std::function<void(const fs::path& path, uint64_t limit)> make;
    fs::file_type type;
    bool pastTheLimit = false;
};

const std::vector<Hostile> kHostiles = {
    {"pipe without a writer",
     [](const fs::path& p, uint64_t) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
     fs::file_type::fifo},
    {"link to /dev/zero", [](const fs::path& p, uint64_t) { fs::create_symlink("/dev/zero", p); },
     fs::file_type::symlink},
    {"link to /dev/urandom",
     [](const fs::path& p, uint64_t) { fs::create_symlink("/dev/urandom", p); },
     fs::file_type::symlink},
    {"folder", [](const fs::path& p, uint64_t) { fs::create_directory(p); },
     fs::file_type::directory},
    {"one byte past the limit",
     [](const fs::path& p, uint64_t limit) {
         std::ofstream(p, std::ios::binary) << "hello";
         fs::resize_file(p, limit + 1);  // sparse
     },
     fs::file_type::regular, true},
};

TEST(OutsideFileReaders, WhatIsNoFileWithinTheLimitIsRefusedUnreadAndLeftAsItWas) {
    testsupport::TempDir dir;
    for (const Reader& reader : Readers(dir.Path())) {
        for (const Hostile& hostile : kHostiles) {
            // The openers take any size, and the project document's limit has its own test.
            if (hostile.pastTheLimit && (reader.limit == 0 || reader.limit > (64u << 20)))
                continue;
            SCOPED_TRACE(std::string(reader.what) + ", " + hostile.what);
            const fs::path path = dir.Path() / reader.name;
            fs::remove_all(path);
            hostile.make(path, reader.limit);
            const bool regular = hostile.type == fs::file_type::regular;
            const std::string before = regular ? Sha256(path) : std::string();
            EXPECT_TRUE(reader.refuses(path));
            if (regular)
                EXPECT_EQ(Sha256(path), before);
            // Preferences set aside what is no settings file, unchanged, and start afresh.
            const fs::path aside = path.string() + ".damaged";
            if (fs::exists(fs::symlink_status(aside))) {
                fs::remove_all(path);
                fs::rename(aside, path);
            }
            EXPECT_EQ(fs::symlink_status(path).type(), hostile.type);
        }
    }
}

// At the limit, a reader reads: the rule refuses nothing a reader was made to take.
TEST(OutsideFileReaders, AFileAtTheLimitIsRead) {
    testsupport::TempDir dir;
    for (const Reader& reader : Readers(dir.Path())) {
        if (!reader.makeReadable)
            continue;
        SCOPED_TRACE(reader.what);
        const fs::path path = dir.Path() / reader.name;
        reader.makeReadable(path, reader.limit);
        ASSERT_EQ(fs::file_size(path), reader.limit);
        EXPECT_FALSE(reader.refuses(path));
    }
}

}  // namespace
