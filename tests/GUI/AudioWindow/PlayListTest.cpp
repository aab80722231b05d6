// Play lists: the text and XML exports read into entries, the import that opens them as new
// audio projects, and the entries added to the track list with their CD-Text.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>

#include <atomic>
#include <filesystem>

#include "GUI/Documents/AudioDoc.h"
#include "GUI/PlayListImport/PlayListImport.h"
#include "GUI/PlayListImport/PlayListImportAction.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/GUI/AudioWindow/AudioWindowFixture.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

namespace audiowindowtest {
namespace playlist {

using platform::kit::DocumentController;

// Puts the FF FE mark first, then each UTF-16 unit low byte first, so U+00E9 becomes E9 00. Units
// are copied as they stand and pairs are not checked: a lone half of a pair reaches the parser
// unchanged, which ANameNeverEndsInLoneHalvesOfAPair needs and a text encoder would not promise.
QByteArray Utf16LE(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// Album stands between Artist and Location here, while other tests leave columns out, so the
// entries come out right only when a column is found by its heading and not by its place.
TEST(PlayListText, AUtf16ExportWithCarriageReturnsGivesTheEntriesInOrder) {
    const QString text = QStringLiteral(
        "Name\tArtist\tAlbum\tLocation\r"
        "Morning Light\tAda Marsh\tFerry\tMacintosh HD:Users:me:Music:a.mp3\r"
        "Caf\u00e9 Song\tThe Lanterns\tFerry\tMacintosh HD:Users:me:Music:b \u00e9.mp3\r");
    // The second argument is the volume whose name is dropped from the front of a location:
    // "Macintosh HD:Users:me:Music:a.mp3" becomes "/Users/me/Music/a.mp3".
    const std::optional<gui::PlayList> list =
        gui::parseTXTPlaylistText(Utf16LE(text), QStringLiteral("Macintosh HD"));
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].name, "Morning Light");
    EXPECT_EQ((*list)[0].artist, "Ada Marsh");
    EXPECT_EQ((*list)[0].location, "/Users/me/Music/a.mp3");
    EXPECT_EQ((*list)[1].name, QStringLiteral("Caf\u00e9 Song"));
    EXPECT_EQ((*list)[1].location, QStringLiteral("/Users/me/Music/b \u00e9.mp3"));
}

// Six rows follow the heading and two of them become entries, One and Four. Five has a name and a
// location but no closing CR, and a row without its CR is not taken.
TEST(PlayListText, RowsStandAloneAndNeedANameAndALocation) {
    const QByteArray text =
        "Name\tLocation\r"
        "One\tDisk:one.wav\r"
        "Two\r"            // ends before its location: no entry, no reuse of "Disk:one.wav"
        "\tDisk:three.wav\r"  // no name
        "Volume\tDisk\r"     // the volume alone names no file
        "Four\tDisk:four.wav\r"
        "Five\tDisk:five.wav";  // no CR at the end
    const std::optional<gui::PlayList> list =
        gui::parseTXTPlaylistText(text, QStringLiteral("Disk"));
    ASSERT_TRUE(list.has_value());
    // The count is what shows that Two, the nameless row, Volume and Five were dropped; the checks
    // after it look only at the two entries that remain.
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].location, "/one.wav");
    EXPECT_EQ((*list)[1].name, "Four");
    // Without an "Artist" column the artist is empty.
    EXPECT_EQ((*list)[1].artist, "");
}

// In order: LF line ends only, no Location heading, no Name heading, and no text at all. The
// result is tested as an optional, so a list without entries would fail here: these texts must
// give no list, which differs from an empty one.
TEST(PlayListText, WithoutCarriageReturnsOrALocationColumnItIsNoPlayList) {
    EXPECT_FALSE(gui::parseTXTPlaylistText("Name\tLocation\nOne\tDisk:one.wav\n", "Disk"));
    EXPECT_FALSE(gui::parseTXTPlaylistText("Name\tArtist\rOne\tX\r", "Disk"));
    EXPECT_FALSE(gui::parseTXTPlaylistText("Artist\tLocation\rX\tDisk:a\r", "Disk"));
    EXPECT_FALSE(gui::parseTXTPlaylistText("", "Disk"));
}

TEST(PlayListText, Utf8WithStrayLatin1BytesAndCrLfLineEnds) {
    // The name holds é as the UTF-8 pair C3 A9, the location as the single byte E9, which is not
    // valid UTF-8 and has to be read as Latin-1. The LF after each CR must not stick to the next
    // row, where it would become the first character of its name.
    const QByteArray text = "Name\tLocation\r\nCaf\xc3\xa9\tDisk:caf\xe9.wav\r\n";
    const std::optional<gui::PlayList> list = gui::parseTXTPlaylistText(text, "Disk");
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].name, QStringLiteral("Caf\u00e9"));
    EXPECT_EQ((*list)[0].location, QStringLiteral("/caf\u00e9.wav"));
}

// A location whose bytes name a file names that file; read as Latin-1 it would name none.
TEST(PlayListText, ALocationNamesTheFileOfItsBytes) {
    testsupport::TempDir dir;
    // The file's name holds the lone byte E9, so the file system has to accept names that are not
    // UTF-8. The hex escape ends at the dot; a letter from a to f or a digit after it would be
    // taken into the escape.
    const std::string path = dir.WriteFile("caf\xE9.wav", "x").string();
    const QByteArray text = "Name\tLocation\rCaf\xE9\t" + QByteArray::fromStdString(path) + "\r";
    const std::optional<gui::PlayList> list = gui::parseTXTPlaylistText(text, "Disk");
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].name, QStringLiteral("Caf\u00e9"));
    // The same byte E9 is read in two ways within one row: the name shows it as é, while the
    // location must turn back into the exact bytes of the path. Encoding é as UTF-8 would give C3
    // A9 and name another file.
    EXPECT_EQ(platform::kit::nativePathString((*list)[0].location), path);
}

// Reading stops at the entries a disc can use; the rows it refuses are left out.
TEST(PlayListText, ReadingStopsOnceTheLimitOfUsableEntriesIsReached) {
    // Even rows get a location starting with /here and odd rows one starting with /gone, so the
    // two predicates below pick T0, T2, T4, T6 and T8.
    QByteArray text = "Name\tLocation\r";
    for (int i = 0; i < 10; ++i)
        text += "T" + QByteArray::number(i) + "\tDisk:" + (i % 2 ? "gone" : "here") +
                QByteArray::number(i) + "\r";
    // The first value is the number of entries at which reading stops, the second a filter: an
    // entry it refuses is neither kept nor counted.
    const gui::PlayListLimits limits{
        3, [](const gui::PlayListEntry& entry) { return entry.location.startsWith("/here"); }};
    const std::optional<gui::PlayList> list = gui::parseTXTPlaylistText(text, "Disk", limits);
    ASSERT_TRUE(list.has_value());
    QStringList names;
    for (const gui::PlayListEntry& entry : *list)
        names << entry.name;
    // T1 and T3 are refused, T4 is the third entry accepted, and T6 and T8, which the filter would
    // accept too, are no longer read.
    EXPECT_EQ(names, (QStringList{"T0", "T2", "T4"}));

    // Entries kept uncounted come along, and reading still stops at three counted ones.
    const gui::PlayListLimits counting{
        3, {}, [](const gui::PlayListEntry& entry) { return entry.location.startsWith("/here"); }};
    names.clear();
    const std::optional<gui::PlayList> counted = gui::parseTXTPlaylistText(text, "Disk", counting);
    ASSERT_TRUE(counted.has_value());
    for (const gui::PlayListEntry& entry : *counted)
        names << entry.name;
    // T0, T2 and T4 are the three that count. T1 and T3 are kept without counting because the
    // filter is left empty, so five entries come back for a limit of three.
    EXPECT_EQ(names, (QStringList{"T0", "T1", "T2", "T3", "T4"}));
    // And no more than it keeps in all.
    const gui::PlayListLimits keeping{counting.entries, {}, counting.counts, 4};
    names.clear();
    const std::optional<gui::PlayList> kept = gui::parseTXTPlaylistText(text, "Disk", keeping);
    ASSERT_TRUE(kept.has_value());
    for (const gui::PlayListEntry& entry : *kept)
        names << entry.name;
    EXPECT_EQ(names, (QStringList{"T0", "T1", "T2", "T3"}));
}

// What a file gives is bounded by what a disc keeps: a name as long as a disc's file names,
// an artist as a CD-Text field; a location longer than any path names no file. Two-unit
// characters are never cut in half, in either encoding.
TEST(PlayListText, NamesAndTextsAreBoundedToWhatADiscHolds) {
    const QString clef = QStringLiteral("\U0001D11E");  // two UTF-16 units
    const QString longName = clef.repeated(200) + QStringLiteral("tail");
    const QString longArtist = QString(QLatin1Char('a')).repeated(100000);
    const QString longPath = QStringLiteral("Disk:") + QString(QLatin1Char('p')).repeated(5000);
    // The second row, Long, has an empty artist and the location of 5000 letters. It must vanish
    // as a whole: a location cut short would name some other file.
    const QString text = QStringLiteral("Name\tArtist\tLocation\r") + longName + u'\t' +
                         longArtist + QStringLiteral("\tDisk:a.wav\rLong\t\t") + longPath +
                         QStringLiteral("\r");
    // The UTF-8 bytes carry no mark and the UTF-16 ones do; both must give the same entry, so the
    // bounds hold for the text read and not for the bytes of one encoding.
    for (const QByteArray& bytes : {text.toUtf8(), Utf16LE(text)}) {
        const std::optional<gui::PlayList> list = gui::parseTXTPlaylistText(bytes, "Disk");
        ASSERT_TRUE(list.has_value());
        ASSERT_EQ(list->size(), 1u);
        // 127 clefs are 254 UTF-16 units. A 255th unit would be the first half of the next clef,
        // so the name ends before it.
        EXPECT_EQ((*list)[0].name, clef.repeated(127));
        EXPECT_EQ((*list)[0].artist, longArtist.left(gui::kLongestArtist));
        EXPECT_EQ((*list)[0].location, "/a.wav");
    }
}

// A UTF-16 file may give lone halves of pairs, several in a row: a name never ends in one.
TEST(PlayListText, ANameNeverEndsInLoneHalvesOfAPair) {
    // With two or five halves in a row, taking one unit off the end would still leave a high half
    // as the last one, so the runs are longer than one on purpose.
    for (const int halves : {1, 2, 5}) {
        const QString name = QStringLiteral("ab") + QString(QChar(0xD9D9)).repeated(halves);
        const QString text =
            QStringLiteral("Name\tLocation\r") + name + QStringLiteral("\tDisk:a.wav\r");
        const std::optional<gui::PlayList> list =
            gui::parseTXTPlaylistText(Utf16LE(text), QStringLiteral("Disk"));
        ASSERT_TRUE(list.has_value()) << halves;
        ASSERT_EQ(list->size(), 1u) << halves;
        const QString read = (*list)[0].name;
        EXPECT_TRUE(read.startsWith(QStringLiteral("ab"))) << halves;
        // Whether the halves are dropped or replaced is left open; the name just may not end in a
        // high half. It is known not to be empty once it starts with "ab", which back() relies on.
        EXPECT_FALSE(read.back().isHighSurrogate()) << halves;
    }
}

// The mirror of Utf16LE: the mark is FE FF and the high byte of each unit comes first. Read in the
// wrong order, a tab would be U+0900 instead of U+0009, no heading would be found and no list
// returned.
TEST(PlayListText, AUtf16BigEndianExport) {
    QByteArray bytes("\xFE\xFF", 2);
    for (const QChar c : QStringLiteral("Name\tLocation\r\u00c9t\u00e9\tDisk:a.wav\r")) {
        bytes.append(static_cast<char>(c.unicode() >> 8));
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
    }
    const std::optional<gui::PlayList> list = gui::parseTXTPlaylistText(bytes, "Disk");
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].name, QStringLiteral("\u00c9t\u00e9"));
}

TEST(PlayListText, ColonPathsBecomeAbsolutePaths) {
    // The volume given as the second argument is left out of the path; any other volume, like
    // Music Drive below, stays as the first folder.
    EXPECT_EQ(gui::convertiTunesPathFrom("Macintosh HD:Users:me:Music:a.mp3", "Macintosh HD"),
              "/Users/me/Music/a.mp3");
    // Another volume's path never names a file relative to the working folder.
    EXPECT_EQ(gui::convertiTunesPathFrom("Music Drive:Songs:b.mp3", "Macintosh HD"),
              "/Music Drive/Songs/b.mp3");
    // On its own the conversion puts a slash before a path that has none. An import reads such a
    // location against the list's folder instead, as RelativeLocationsAreReadAgainstTheListsFolder
    // checks.
    EXPECT_EQ(gui::convertiTunesPathFrom("a/b.mp3", "Macintosh HD"), "/a/b.mp3");
    // A location written as a path already keeps its one slash.
    EXPECT_EQ(gui::convertiTunesPathFrom("/home/me/c.mp3", "Macintosh HD"), "/home/me/c.mp3");
}

// No file is made at these paths: the format follows from the ending of the name alone. An import
// of a list ending in .TXT therefore fails, as EachImportOpensANewAudioProject checks.
TEST(PlayListText, OnlyLowerCaseExtensionsAreRead) {
    EXPECT_EQ(gui::playListFormatOf("/x/list.txt"), gui::PlayListFormat::Text);
    EXPECT_EQ(gui::playListFormatOf("/x/list.xml"), gui::PlayListFormat::Xml);
    EXPECT_EQ(gui::playListFormatOf("/x/list.TXT"), gui::PlayListFormat::None);
    EXPECT_EQ(gui::playListFormatOf("/x/list.m3u"), gui::PlayListFormat::None);
}

// A library export written by python's plistlib: `playlists` is the Python literal of the
// "Playlists" array.
QByteArray PlistlibExport(const testsupport::TempDir& dir, const std::string& playlists) {
    // The four tracks are the same for each caller and cover the kinds of location: 11 a file URL
    // with percent escapes, 12 one with the host localhost and no artist, 13 a web address, 14 a
    // relative file URL. The playlists text is pasted into the script as source, so it must be
    // valid Python.
    const std::string script =
        "import plistlib, sys\n"
        "tracks = {'11': {'Track ID': 11, 'Name': 'Morning Light', 'Artist': 'Ada Marsh',\n"
        "                 'Location': 'file:///music/My%20Songs/caf%C3%A9.mp3'},\n"
        "          '12': {'Track ID': 12, 'Name': 'Harbour Song',\n"
        "                 'Location': 'file://localhost/music/b.wav'},\n"
        "          '13': {'Track ID': 13, 'Name': 'Far Away',\n"
        "                 'Location': 'http://example.invalid/c.mp3'},\n"
        "          '14': {'Track ID': 14, 'Name': 'Nowhere', 'Location': 'file:d.mp3'}}\n"
        "plistlib.dump({'Major Version': 1, 'Tracks': tracks, 'Playlists': " +
        playlists + "}, open(sys.argv[1], 'wb'))\n";
    // The name is fixed, so a second call with the same folder overwrites the first export.
    // AnExportWithAnEmptyPlayListOpensAnEmptyProject imports the file by this name.
    const std::filesystem::path out = dir.Path() / "export.xml";
    // Needs python3 on the machine. The output path is passed as an argument and not pasted into
    // the script, so its characters need no quoting.
    const isotest::ToolResult made = isotest::RunTool({"python3", "-c", script, out.string()});
    EXPECT_EQ(made.exitCode, 0) << made.errors;
    return QByteArray::fromStdString(testsupport::ReadFile(out));
}

TEST(PlayListXml, TheFirstPlayListOfAPlistlibExport) {
    testsupport::TempDir dir;
    // The items name track 12 before 11, against the order of the Tracks dictionary, so the
    // entries must follow the play list. Track 99 is in no dictionary, and the second list, Other,
    // must add nothing.
    const QByteArray xml = PlistlibExport(
        dir,
        "[{'Name': 'Mix', 'Playlist Items': [{'Track ID': 12}, {'Track ID': 11}, "
        "{'Track ID': 13}, {'Track ID': 14}, {'Track ID': 99}]}, "
        "{'Name': 'Other', 'Playlist Items': [{'Track ID': 11}]}]");
    const std::optional<gui::PlayList> list = gui::parseXMLPlaylistDocument(xml);
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 2u);  // the web, relative and missing tracks make no entry
    EXPECT_EQ((*list)[0].name, "Harbour Song");
    EXPECT_EQ((*list)[0].artist, "");
    // The host localhost is dropped from the URL, and further down %20 and %C3%A9 are decoded into
    // a space and é.
    EXPECT_EQ((*list)[0].location, "/music/b.wav");
    EXPECT_EQ((*list)[1].artist, "Ada Marsh");
    EXPECT_EQ((*list)[1].location, QStringLiteral("/music/My Songs/caf\u00e9.mp3"));

    // A play list without items is a valid list with no entries, which an import opens as an empty
    // project. An export whose Playlists array is empty has no play list to give, so the result
    // there is no list at all.
    const std::optional<gui::PlayList> empty = gui::parseXMLPlaylistDocument(
        PlistlibExport(dir, "[{'Name': 'Empty', 'Playlist Items': []}]"));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
    EXPECT_FALSE(gui::parseXMLPlaylistDocument(PlistlibExport(dir, "[]")));
}

TEST(PlayListXml, HostileDocumentsAreNoPlayList) {
    // 5000 arrays are opened and none is closed. The parser has to come back with an answer; one
    // that went a call deeper for each level without a bound could run out of stack.
    QByteArray deep = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < 5000; ++i)
        deep += "<array>";
    EXPECT_FALSE(gui::parseXMLPlaylistDocument(deep));
    // The name of the only track is an external entity that points to a local file. The rest of
    // the document is a complete export, so a parser that skips the entity may still return a
    // list.
    const QByteArray entity =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE plist [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>\n"
        "<plist version=\"1.0\"><dict><key>Tracks</key><dict><key>1</key><dict>"
        "<key>Name</key><string>&secret;</string>"
        "<key>Location</key><string>file:///a.wav</string></dict></dict>"
        "<key>Playlists</key><array><dict><key>Playlist Items</key><array><dict>"
        "<key>Track ID</key><integer>1</integer></dict></array></dict></array></dict></plist>";
    const std::optional<gui::PlayList> list = gui::parseXMLPlaylistDocument(entity);
    // Both outcomes are allowed, no list or a list without the file's text. The word root is
    // looked for because the password file of a Unix system has an entry of that name.
    if (list.has_value()) {
        for (const gui::PlayListEntry& entry : *list)
            EXPECT_FALSE(entry.name.contains("root")) << entry.name.toStdString();
    }
    EXPECT_FALSE(gui::parseXMLPlaylistDocument("not xml"));
    // Well-formed, but the root is an array where the dictionary with Tracks and Playlists
    // belongs.
    EXPECT_FALSE(gui::parseXMLPlaylistDocument(
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"));
}

// Adds the import and a view of the audio projects it opens. Those are documents of the shared
// controller with windows of their own, so tests of an import look there, while tests of
// setPlayList use the fixture's own window and List().
class PlayListTest : public AudioWindowFixture {
  protected:
    // The import reads on a worker: waits until it has shown what it found.
    static void Import(const QString& path) {
        bool done = false;
        gui::importPlayListFile(path, [&done] { done = true; });
        // A failed ASSERT returns from this function only, which is why it returns void; the test
        // that called it goes on to its own checks.
        ASSERT_TRUE(testsupport::pumpUntil([&done] { return done; }));
    }
    // Goes through all open documents and keeps the last one that is an AudioDoc, skipping other
    // kinds. Null when none is open, so a test asserts the count or the pointer before relying on
    // it where the import might have opened nothing.
    gui::AudioDoc* LastAudioDocument() {
        gui::AudioDoc* last = nullptr;
        for (platform::kit::Document* document : DocumentController::shared().documents())
            if (auto* audio = dynamic_cast<gui::AudioDoc*>(document))
                last = audio;
        return last;
    }
    // Counts by type, so a document of another kind that happens to be open does not disturb the
    // expected number.
    size_t AudioDocuments() {
        size_t count = 0;
        for (platform::kit::Document* document : DocumentController::shared().documents())
            count += dynamic_cast<gui::AudioDoc*>(document) != nullptr ? 1 : 0;
        return count;
    }
};

TEST_F(PlayListTest, EntriesBecomeTracksWithTheirTitleAndArtist) {
    NewWindow();
    const QString a = Tone("a.wav");
    const QString c = Tone("c.wav");
    // What was posted up to here is taken out first, so the check further down sees what
    // setPlayList posts and nothing from opening the window.
    Posted();
    const QByteArray longTitle = QString(QStringLiteral("\u00e9")).repeated(100).toUtf8();
    // The missing file stands between two good ones: the adding has to go on past it, and the
    // third entry must become the second track.
    List().setPlayList({{QStringLiteral("First"), QStringLiteral("Ada"), a},
                        {QStringLiteral("Gone"), QStringLiteral("Nobody"), PathOf("gone.wav")},
                        {QString::fromUtf8(longTitle), QString(), c}});
    // The list shows the long title whole, all 100 characters; the cut applies to the CD-Text
    // field of the record alone.
    EXPECT_EQ(Titles(), (QStringList{"First", QString::fromUtf8(longTitle)}));
    const AudioTrackInfo* first = gui::TrackRecord(NodeAtIndex(List().listData(), 0));
    EXPECT_STREQ(first->cdTextTitle, "First");
    EXPECT_STREQ(first->cdTextPerformer, "Ada");
    EXPECT_EQ(first->seconds, 1u);
    // 200 bytes of two-byte characters cut to 158, never inside a character.
    const AudioTrackInfo* second = gui::TrackRecord(NodeAtIndex(List().listData(), 1));
    // 158 bytes are 79 characters of two bytes. The whole title would take 200, and a 159th byte
    // would be half of the 80th character.
    EXPECT_EQ(std::strlen(second->cdTextTitle), 158u);
    EXPECT_EQ(QByteArray(second->cdTextTitle), longTitle.left(158));
    EXPECT_STREQ(second->cdTextPerformer, "");
    // One adding posts each of these once, however many entries it has, and the report of the
    // files left out comes after the tracks are in.
    EXPECT_EQ(Posted(), (QStringList{"TracksAdded", "LayoutChanged", "InvalidAudioFileDropped"}));
    EXPECT_EQ(LeftOut(), (gui::LeftOutFiles{{PathOf("gone.wav"), gui::LeftOutReason::kMissing}}));
}

// Only a regular file with sound becomes a track; every other entry is named with its reason,
// a file that is not there too.
TEST_F(PlayListTest, EntriesThatAreNoSoundFilesAreNamedAndMakeNoTrack) {
    NewWindow();
    const QString a = Tone("a.wav");
    std::filesystem::create_directories(dir.Path() / "folder");
    // Nothing ever writes to this pipe, so opening it for reading would block. It has to be
    // recognised by its kind before anything tries to read it.
    ASSERT_EQ(::mkfifo(PathOf("pipe").toUtf8().constData(), 0600), 0);
    // The link exists and its target does not, which gives a reason of its own, apart from that of
    // missing.wav, where there is not even a link.
    std::filesystem::create_symlink(dir.Path() / "gone.wav", dir.Path() / "link.wav");
    dir.WriteFile("text.wav", "words");
    Posted();
    List().setPlayList({{QStringLiteral("Folder"), QString(), PathOf("folder")},
                        {QStringLiteral("Pipe"), QString(), PathOf("pipe")},
                        {QStringLiteral("Device"), QString(), QStringLiteral("/dev/null")},
                        {QStringLiteral("A"), QString(), a},
                        {QStringLiteral("Link"), QString(), PathOf("link.wav")},
                        {QStringLiteral("Missing"), QString(), PathOf("missing.wav")},
                        {QStringLiteral("Text"), QString(), PathOf("text.wav")}});
    EXPECT_EQ(Titles(), QStringList{"A"});
    EXPECT_EQ(Posted(), (QStringList{"TracksAdded", "LayoutChanged", "InvalidAudioFileDropped"}));
    using gui::LeftOutReason;
    // The files left out are listed in the order of the entries, with the one good track, A,
    // simply absent from the sequence.
    EXPECT_EQ(LeftOut(),
              (gui::LeftOutFiles{{PathOf("folder"), LeftOutReason::kFolder},
                                 {PathOf("pipe"), LeftOutReason::kNotRegular},
                                 {QStringLiteral("/dev/null"), LeftOutReason::kNotRegular},
                                 {PathOf("link.wav"), LeftOutReason::kDanglingLink},
                                 {PathOf("missing.wav"), LeftOutReason::kMissing},
                                 {PathOf("text.wav"), LeftOutReason::kNotSound}}));
}

// Appended as the entries are: the result follows the tracks before it.
TEST_F(PlayListTest, AacEntriesAreQueuedWithTheirTextAtTheEnd) {
    NewWindow();
    // Three letters are enough, because the fixture's workers only note the conversions asked for
    // and do not decode the file. AnAacEntryKeepsItsNameInTheList covers a real conversion.
    dir.WriteFile("song.m4a", "aac");
    List().setPlayList({{QStringLiteral("A"), QString(), Tone("a.wav")},
                        {QStringLiteral("Song"), QStringLiteral("Ben"), PathOf("song.m4a")}});
    ASSERT_EQ(Workers().conversions.size(), 1u);
    // No track exists until the conversion is done, so title and artist must travel with the
    // request or they would be lost.
    EXPECT_EQ(Workers().conversions[0].title, "Song");
    EXPECT_EQ(Workers().conversions[0].artist, "Ben");
    EXPECT_EQ(Workers().conversions[0].position, -1);
}

// The decoder's module is first asked for on the import's worker, whatever the entries:
// loading it takes long, and a list of AAC files or of missing ones measures nothing there.
TEST_F(PlayListTest, TheImportLoadsTheDecoderOnItsWorker) {
    // Static, so the probe can use the counters without capturing anything, and atomic, because it
    // may be called from the main thread and a worker at once. Being static they outlive one run
    // of the test, hence the reset to zero.
    static std::atomic<int> onMain;
    static std::atomic<int> onWorkers;
    onMain = 0;
    onWorkers = 0;
    // The earlier probe is kept and put back right after the import, before the checks, so a
    // failing check cannot leave this one in place for later tests.
    const gui::AudioDecodingProbe previous = gui::setAudioDecodingProbe([] {
        (platform::kit::isMainThread() ? onMain : onWorkers).fetch_add(1);
        return true;
    });
    dir.WriteFile("song.m4a", "aac");
    dir.WriteFile("list.txt", "Name\tLocation\rSong\t" + PathOf("song.m4a").toStdString() +
                                  "\rGone\t" + PathOf("gone.wav").toStdString() + "\r");
    Import(PathOf("list.txt"));
    gui::setAudioDecodingProbe(previous);
    // At least one, since how often the probe is asked is not fixed. Calls on the main thread are
    // counted apart so that they cannot satisfy this check.
    EXPECT_GE(onWorkers.load(), 1);
    EXPECT_EQ(AudioDocuments(), 1u);
}

TEST_F(PlayListTest, EachImportOpensANewAudioProject) {
    const QString a = Tone("a.wav");
    dir.WriteFile("list.txt", ("Name\tLocation\rA song\t" + a.toStdString() + "\r"));
    // Needs a file system that tells capitals apart; elsewhere this would overwrite list.txt, and
    // the two imports below would find no entry.
    dir.WriteFile("list.TXT", "Name\tLocation\r");
    Import(PathOf("list.txt"));
    Import(PathOf("list.txt"));
    // The same list imported twice gives two projects: a project already made from it is neither
    // reused nor brought forward.
    EXPECT_EQ(AudioDocuments(), 2u);
    gui::AudioDoc* document = LastAudioDocument();
    ASSERT_NE(document, nullptr);
    gui::AudioWinCtlr* w = document->layoutWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(SizeOfList(w->ALgetAudioListRef()), 1u);
    // The track takes its title from the Name column and not from its file, a.wav.
    EXPECT_STREQ(GetTitleNode(NodeAtIndex(w->ALgetAudioListRef(), 0)), "A song");
    // Capitals are not read: nothing opens, and the file is named as no play list.
    Import(PathOf("list.TXT"));
    EXPECT_EQ(AudioDocuments(), 2u);
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown().back().title, "Invalid Playlist");
}

TEST_F(PlayListTest, AnInvalidPlayListIsSaidAndOpensNothing) {
    dir.WriteFile("lf.txt", "Name\tLocation\nA\t/a.wav\n");
    dir.WriteFile("broken.xml", "<plist><dict>");
    std::string deep = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Tracks</key>";
    for (int i = 0; i < 3000; ++i)
        deep += "<array>";
    dir.WriteFile("deep.xml", deep);
    // One file for each way to fail: no CR and so no heading row, XML that ends too early, XML
    // nested 3000 deep, and a path with nothing behind it. All four end in the same alert.
    for (const char* name : {"lf.txt", "broken.xml", "deep.xml", "missing.txt"}) {
        SCOPED_TRACE(name);
        const size_t before = alerts.shown().size();
        Import(PathOf(name));
        ASSERT_EQ(alerts.shown().size(), before + 1);
        // Title and message are the keys of the texts, since no string table is loaded here. Tests
        // that load GUIMsgs.strings check the English wording instead.
        EXPECT_EQ(alerts.shown().back().title, "Invalid Playlist");
        EXPECT_EQ(alerts.shown().back().message, "Not A Valid Playlist!");
        EXPECT_EQ(alerts.shown().back().style, platform::kit::AlertStyle::Informational);
    }
    EXPECT_EQ(AudioDocuments(), 0u);
}

TEST_F(PlayListTest, AnExportWithAnEmptyPlayListOpensAnEmptyProject) {
    const QByteArray xml = PlistlibExport(dir, "[{'Name': 'Empty', 'Playlist Items': []}]");
    // The import reads the file PlistlibExport left in the folder; the bytes it returned serve
    // only to show that something was written.
    Import(QString::fromStdString((dir.Path() / "export.xml").string()));
    ASSERT_EQ(AudioDocuments(), 1u);
    EXPECT_EQ(SizeOfList(LastAudioDocument()->layoutWindow()->ALgetAudioListRef()), 0u);
    // An empty play list is no error, so the project opens without a word to the user.
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_FALSE(xml.isEmpty());
}

TEST_F(PlayListTest, TheMenuItemAsksForOneTextOrXmlFile) {
    const QString a = Tone("a.wav");
    dir.WriteFile("list.txt", ("Name\tLocation\rA song\t" + a.toStdString() + "\r"));
    // Answers the file panel in the user's place with OK and the list. It has to exist before
    // importPlaylist is called, so that the panel finds its answer.
    platform::kit::PanelResponder chosen({{platform::kit::kOKButton, {PathOf("list.txt")}}});
    gui::importPlaylist();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !chosen.shown().empty(); }));
    ASSERT_EQ(chosen.shown().size(), 1u);
    EXPECT_EQ(chosen.shown()[0].allowedTypes, (QStringList{"txt", "xml"}));
    // The list is read on a worker; the project opens once it has been.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return AudioDocuments() == 1u; }));
}

// What is no play-list file is refused unread, and the alert names it: a pipe without a
// writer, endless devices, a folder, a file past the limit. The import goes on working after.
TEST_F(PlayListTest, WhatIsNoPlayListFileIsRefusedUnreadAndNamed) {
    // Loads the real English texts, because the cases below tell the reasons apart by their
    // wording. The tables are scoped to the test, so others see the keys again.
    testsupport::ScopedStringTables texts;
    texts.set(QStringLiteral("GUIMsgs"),
              QByteArray::fromStdString(testsupport::ReadFile(
                  testsupport::SourceDir() / "Resources/Strings/en/GUIMsgs.strings")));
    ASSERT_EQ(::mkfifo(PathOf("pipe.txt").toLocal8Bit().constData(), 0600), 0);
    // The links end in .txt and .xml and so pass the check of the name. Only what lies behind them
    // shows that they are devices, whose data never ends.
    std::filesystem::create_symlink("/dev/zero", dir.Path() / "zero.txt");
    std::filesystem::create_symlink("/dev/urandom", dir.Path() / "urandom.xml");
    std::filesystem::create_directory(dir.Path() / "folder.txt");
    dir.WriteFile("big.txt", "Name\tLocation\r");
    dir.WriteFile("list.m3u", "#EXTM3U\n/a.mp3\n");
    // Grows the file to one byte past the limit without writing its content. Its beginning is a
    // valid heading row, so size alone is the reason to refuse it.
    std::filesystem::resize_file(dir.Path() / "big.txt", uint64_t(gui::kLargestPlayList) + 1);
    const struct {
        const char* name;
        const char* says;
    } cases[] = {{"pipe.txt", "is a folder, a pipe or a device"},
                 {"zero.txt", "is a folder, a pipe or a device"},
                 {"urandom.xml", "is a folder, a pipe or a device"},
                 {"folder.txt", "is a folder, a pipe or a device"},
                 {"big.txt", "is larger than 64 MB"},
                 {"list.m3u", "is not a play list exported as text or XML"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = alerts.shown().size();
        Import(PathOf(c.name));
        ASSERT_EQ(alerts.shown().size(), before + 1);
        EXPECT_EQ(alerts.shown().back().title, "This is not a play list");
        // The path in quotes must open the message, so the user can tell which file was refused.
        EXPECT_TRUE(alerts.shown().back().message.startsWith("\"" + PathOf(c.name) + "\""))
            << alerts.shown().back().message.toStdString();
        EXPECT_NE(alerts.shown().back().message.indexOf(c.says), -1);
    }
    EXPECT_EQ(AudioDocuments(), 0u);
    const QString a = Tone("a.wav");
    dir.WriteFile("list.txt", ("Name\tLocation\rA song\t" + a.toStdString() + "\r"));
    // An entry whose file is not there is named with the others' reasons, its path as the
    // list gives it.
    dir.WriteFile("list.txt", ("Name\tLocation\rA song\t" + a.toStdString() +
                               "\rGone\t" + PathOf("gone.wav").toStdString() + "\r"));
    Import(PathOf("list.txt"));
    EXPECT_EQ(AudioDocuments(), 1u);
    gui::AudioWinCtlr* w = LastAudioDocument()->layoutWindow();
    ASSERT_EQ(SizeOfList(w->ALgetAudioListRef()), 1u);
    // The last refusal's alert may still be the newest one when the project opens, so the wait is
    // for the title and not just for an alert.
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        return alerts.shown().back().title == "Invalid Audio Track(s)";
    }));
    // The line break in front ties the path to the start of a line, where the alert names a file
    // before its reason.
    EXPECT_NE(alerts.shown().back().message.indexOf("\n" + PathOf("gone.wav") + ": not found"), -1)
        << alerts.shown().back().message.toStdString();
}

// The import reads past the tracks a disc holds: the entries past the 99th are named in the
// one alert, the first ten in its message and every one in its details, and those read past
// the entries an import keeps are counted.
TEST_F(PlayListTest, EntriesPastTheTracksOfADiscAreNamedAndCounted) {
    // Every row names this one short file, so the lists can be long without many files. Entries
    // with the same location are not merged: the 99 tracks expected below are all this file.
    const QString a = Tone("a.wav", 0.1);
    struct Case {
        size_t entries;
        size_t pastTheDisc;
    } cases[] = {{120, 21}, {gui::kPlayListEntriesKept + 10, gui::kPlayListEntriesKept + 10 - 99}};
    // Of 120 entries 99 fit and 21 are left out. The second list has ten rows more than an import
    // keeps, so its last ten can be counted but not named.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        std::string text = "Name\tLocation\r";
        for (size_t i = 0; i < c.entries; ++i)
            text += "Track " + std::to_string(i + 1) + "\t" + a.toStdString() + "\r";
        dir.WriteFile("long.txt", text);
        const size_t before = alerts.shown().size();
        Import(PathOf("long.txt"));
        ASSERT_EQ(SizeOfList(LastAudioDocument()->layoutWindow()->ALgetAudioListRef()), 99u);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return alerts.shown().size() > before; }));
        const platform::kit::ShownAlert& alert = alerts.shown().back();
        EXPECT_EQ(alert.title, "Too Many Tracks Title");
        // Both cases leave out more than the ten files the message lists, so its last line says
        // that there are more. That line is a key here, as no string table is loaded.
        EXPECT_TRUE(alert.message.endsWith(QStringLiteral("\nMore Files Left Out")))
            << alert.message.toStdString();
        // The details name every entry the reading kept past the disc's tracks.
        const size_t named = std::min(c.pastTheDisc, gui::kPlayListEntriesKept - 99);
        // For the longer list the lesser value is the number of entries kept minus 99: the ten
        // rows beyond those kept must not appear in the details.
        EXPECT_EQ(static_cast<size_t>(alert.details.count(": Left Out Track Limit")), named);
    }
}

// A relative location is a file beside the list, named as the list holds it below the list's
// folder, in either export: never a path from the root the list never held.
TEST_F(PlayListTest, RelativeLocationsAreReadAgainstTheListsFolder) {
    std::filesystem::create_directories(dir.Path() / "lists" / "rel");
    const QString song = QString::fromStdString(
        projectwindowtest::SoxSine(dir.Path() / "lists" / "rel" / "relsong.wav", 0.2, 0.3)
            .string());
    // The first two rows name the same song, once with a slash and once in the colon form; the
    // third names a file that is not there, so that an alert is certain to come.
    dir.WriteFile("lists/list.txt",
                  "Name\tLocation\rRelative\trel/relsong.wav\rColons\trel:relsong.wav\r"
                  "Gone\trel/gone.wav\r");
    // The URLs are relative, like that of track 14 in PlistlibExport, which gives no entry when
    // the document is parsed alone. An import knows the list's folder and can resolve them.
    dir.WriteFile("lists/list.xml",
                  "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Tracks</key><dict>"
                  "<key>1</key><dict><key>Name</key><string>Relative</string>"
                  "<key>Location</key><string>file:rel/relsong.wav</string></dict>"
                  "<key>2</key><dict><key>Name</key><string>Gone</string>"
                  "<key>Location</key><string>file:rel/gone.wav</string></dict></dict>"
                  "<key>Playlists</key><array><dict><key>Playlist Items</key><array>"
                  "<dict><key>Track ID</key><integer>1</integer></dict>"
                  "<dict><key>Track ID</key><integer>2</integer></dict></array></dict></array>"
                  "</dict></plist>");
    for (const char* name : {"lists/list.txt", "lists/list.xml"}) {
        SCOPED_TRACE(name);
        const size_t before = alerts.shown().size();
        Import(PathOf(name));
        FS_List* tracks = LastAudioDocument()->layoutWindow()->ALgetAudioListRef();
        // At least one and not exactly one, because the text list names the song in two rows. What
        // matters here is that the first track has the full path of the song.
        ASSERT_GE(SizeOfList(tracks), 1u);
        EXPECT_EQ(QString::fromUtf8(GetFullPathNameNode(NodeAtIndex(tracks, 0))), song);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return alerts.shown().size() > before; }));
        const QString message = alerts.shown().back().message;
        EXPECT_NE(message.indexOf(PathOf("lists/rel/gone.wav") + ": Left Out Missing"), -1)
            << message.toStdString();
        // A line starting with /rel/ would mean that a location had been taken from the root,
        // which is what the colon or slash form becomes when the list's folder is ignored.
        EXPECT_FALSE(message.contains(QStringLiteral("\n/rel/"))) << message.toStdString();
    }
    // The last project opened is that of the XML list, which names the song once.
    EXPECT_EQ(SizeOfList(LastAudioDocument()->layoutWindow()->ALgetAudioListRef()), 1u);
}

// An AAC entry converts to a track named as the list names it, like the entries beside it.
TEST_F(PlayListTest, AnAacEntryKeepsItsNameInTheList) {
    // Needs ffmpeg, which makes half a second of real AAC sound: the project an import opens has
    // its own workers, and they do convert the file.
    const auto made = isotest::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                        "sine=frequency=440:duration=0.5", "-c:a", "aac",
                                        PathOf("song.m4a").toStdString()});
    ASSERT_EQ(made.exitCode, 0) << made.errors;
    dir.WriteFile("list.txt", "Name\tArtist\tLocation\rMorning Light\tAda\t" +
                                  PathOf("song.m4a").toStdString() + "\r");
    Import(PathOf("list.txt"));
    gui::AudioWinCtlr* w = LastAudioDocument()->layoutWindow();
    // The import is done before the conversion is, so the list starts empty and the track is
    // waited for.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return SizeOfList(w->ALgetAudioListRef()) == 1; }));
    FS_Node* track = NodeAtIndex(w->ALgetAudioListRef(), 0);
    EXPECT_STREQ(GetTitleNode(track), "Morning Light");
    EXPECT_STREQ(gui::TrackRecord(track)->cdTextPerformer, "Ada");
    // The track plays the converted file, song.aif, while title and performer still come from the
    // list.
    EXPECT_TRUE(QString::fromUtf8(GetFullPathNameNode(track)).endsWith("song.aif"));
}

// A valid header followed by rows none of which can be read opens nothing and says so, naming
// the rows; rows that cannot be read beside good ones are named in the project's one alert.
TEST_F(PlayListTest, RowsThatCannotBeReadAreNamed) {
    testsupport::ScopedStringTables texts;
    texts.set(QStringLiteral("GUIMsgs"),
              QByteArray::fromStdString(testsupport::ReadFile(
                  testsupport::SourceDir() / "Resources/Strings/en/GUIMsgs.strings")));
    const QString a = Tone("a.wav", 0.1);
    // Row 1 is the heading. Row 2 holds control characters, row 3 a single field, row 4 nothing,
    // and row 5 has a second field but no name.
    dir.WriteFile("garbage.txt", "Name\tLocation\r\x01\x02\x03\rjunk\r\r\tno name\r");
    dir.WriteFile("garbage.xml",
                  "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Tracks</key><dict>"
                  "<key>1</key><dict><key>Name</key><string>Web</string><key>Location</key>"
                  "<string>http://example.invalid/a.mp3</string></dict></dict>"
                  "<key>Playlists</key><array><dict><key>Playlist Items</key><array>"
                  "<dict><key>Track ID</key><integer>1</integer></dict>"
                  "<dict><key>Track ID</key><integer>7</integer></dict></array></dict></array>"
                  "</dict></plist>");
    // The rows each alert must name. In the text list the heading counts as row 1 and the empty
    // row 4 is passed over in silence, which leaves 2, 3 and 5. In the XML list the items are
    // counted from 1: the web track is 1, and track 7, which the dictionary lacks, is 2.
    const struct {
        const char* name;
        std::vector<int> rows;
    } cases[] = {{"garbage.txt", {2, 3, 5}}, {"garbage.xml", {1, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = alerts.shown().size();
        Import(PathOf(c.name));
        ASSERT_EQ(alerts.shown().size(), before + 1);
        const platform::kit::ShownAlert& alert = alerts.shown().back();
        EXPECT_EQ(alert.title, "This is not a play list");
        EXPECT_TRUE(
            alert.message.startsWith("\"" + PathOf(c.name) + "\" holds no track that can be read:"))
            << alert.message.toStdString();
        for (const int row : c.rows)
            EXPECT_EQ(alert.message.count(
                          QStringLiteral("\"%1\", row %2: ").arg(PathOf(c.name)).arg(row)),
                      1)
                << row << "\n"
                << alert.message.toStdString();
        // A heading, a blank line, then one line for each row: three rows give four line breaks. A
        // line for the empty row 4 would make it five.
        EXPECT_EQ(alert.message.count(QLatin1Char('\n')),
                  static_cast<qsizetype>(c.rows.size()) + 1);
    }
    EXPECT_EQ(AudioDocuments(), 0u);
    // Row 2 is good and row 3 is not, so the project opens with one track and the bad row is named
    // by its number in the list, not by its place among the bad ones.
    dir.WriteFile("mixed.txt", "Name\tLocation\rGood\t" + a.toStdString() + "\rjunk\r");
    const size_t before = alerts.shown().size();
    Import(PathOf("mixed.txt"));
    ASSERT_EQ(AudioDocuments(), 1u);
    EXPECT_EQ(SizeOfList(LastAudioDocument()->layoutWindow()->ALgetAudioListRef()), 1u);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return alerts.shown().size() > before; }));
    EXPECT_NE(alerts.shown().back().message.indexOf(
                  "\"" + PathOf("mixed.txt") +
                  "\", row 3: no name and file of a track can be read in it"),
              -1)
        << alerts.shown().back().message.toStdString();
}

}  // namespace playlist
}  // namespace audiowindowtest
