/*
 * Checks how a LayoutFileIO record turns its setters into property list keys, and how it reads a
 * list back when values are absent, oddly typed, oversized or unparsable. Data takes two paths
 * through two helpers: Dictionary parses what a record writes, so a test sees the stored keys
 * themselves, and Holding serializes a map and hands the bytes to the reading constructor, so a
 * test sees the getters' answers to it. The tests share no state. The last part is a parameterized
 * suite that puts the same setters and getters to inputs that hold no record at all.
 */
#include "GUI/Project/LayoutFileIO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Kit/Core/PropertyList/PropertyList.h"

namespace {

using platform::kit::PropertyList;

// Parses the record's own XML instead of asking its getters, so a wrong key name or an extra key
// shows up. A record without XML and XML that fails to parse both come back as an empty map, while
// a usable record has at least its signature here.
QVariantMap Dictionary(const LayoutFileIO& record) {
    const std::optional<QByteArray> xml = record.XMLData();
    if (!xml)
        return {};
    return PropertyList::read(*xml).value_or(QVariant()).toMap();
}

// Goes through real serialized bytes, so the values meet the same parser as those of a file. The
// result of the write is dereferenced unchecked, so the map may hold only values that a property
// list can express. No signature is added.
LayoutFileIO Holding(const QVariantMap& dict) {
    return LayoutFileIO(*PropertyList::write(dict));
}

TEST(LayoutFileIO, NewRecordHoldsOnlyTheSignature) {
    EXPECT_EQ(Dictionary(LayoutFileIO()),
              (QVariantMap{{"Signature", QStringLiteral("VYR PYQ 9988")}}));
}

// Getters answer an absent key in two ways: numbers and flags fall back to a fixed default, here
// 2, 0 and false, while texts, blocks and CD text give an empty optional that a caller can tell
// from a stored empty value.
TEST(LayoutFileIO, AbsentKeysGiveTheirDefaults) {
    const LayoutFileIO record;
    EXPECT_EQ(record.FileFormat(), 2);
    EXPECT_EQ(record.dataFilterIndex(), 0);
    EXPECT_FALSE(record.discSpan());
    EXPECT_FALSE(record.Title());
    EXPECT_FALSE(record.FSTreeMap());
    EXPECT_FALSE(record.CdTextEntries());
}

TEST(LayoutFileIO, DestinationWithoutDriveStoresOnlyThePath) {
    LayoutFileIO record;
    // Empty vendor, model and version strings leave no keys behind, so once the signature is
    // removed the path must be the only entry.
    record.SetDstDeviceModelVersionImagePath(QString(""), QString(""), QString(""),
                                             QStringLiteral("/tmp/x.qrz"));
    QVariantMap dict = Dictionary(record);
    dict.remove("Signature");
    EXPECT_EQ(dict, (QVariantMap{{"Destination Path", QStringLiteral("/tmp/x.qrz")}}));

    LayoutFileIO empty;
    // For the destination path an empty string is a value: the key is written with empty text and
    // reads back as an empty string, not as absent.
    empty.SetDstDeviceModelVersionImagePath(QString(""), QString(""), QString(""), QString(""));
    dict = Dictionary(empty);
    dict.remove("Signature");
    EXPECT_EQ(dict, (QVariantMap{{"Destination Path", QString("")}}));
    EXPECT_EQ(empty.DstCDImagePath(), QString(""));

    LayoutFileIO none;
    // Arguments of {} store nothing at all, not even an empty path. The one remaining entry is the
    // signature.
    none.SetDstDeviceModelVersionImagePath({}, {}, {}, {});
    EXPECT_EQ(Dictionary(none).size(), 1);
}

// The source setter differs from the destination setter: an empty path writes no key here, while
// the drive's names beside it are still stored.
TEST(LayoutFileIO, SourceWithEmptyPathStoresNoPath) {
    LayoutFileIO record;
    record.SetSrcDeviceModelVersionImagePath(QStringLiteral("VENDOR"), QStringLiteral("Model"),
                                             QStringLiteral("1.0"), QString(""));
    QVariantMap dict = Dictionary(record);
    EXPECT_FALSE(dict.contains("Source Path"));
    EXPECT_EQ(dict.value("Source Vendor"), QStringLiteral("VENDOR"));
    EXPECT_EQ(record.SrcVersion(), QStringLiteral("1.0"));
}

TEST(LayoutFileIO, SetterOfNothingKeepsTheStoredValue) {
    LayoutFileIO record;
    record.SetSystemName(QStringLiteral("LINUX"));
    // Passing nullopt means "leave as it is", not "erase", so the name set a line earlier must
    // survive.
    record.SetSystemName(std::nullopt);
    record.SetDstDeviceModelVersionImagePath(QStringLiteral("V"), {}, {}, {});
    // An empty vendor string doesn't overwrite either: "V" from the call before stays stored.
    record.SetDstDeviceModelVersionImagePath(QString(""), {}, {}, {});
    const QVariantMap dict = Dictionary(record);
    // The key keeps its lower-case s.
    EXPECT_EQ(dict.value("system Name"), QStringLiteral("LINUX"));
    EXPECT_FALSE(dict.contains("System Name"));
    EXPECT_EQ(record.DstVendor(), QStringLiteral("V"));
}

// Files come from elsewhere: a value of another kind reads as absent.
TEST(LayoutFileIO, ValueOfAnotherKindReadsAsAbsent) {
    // No value is converted from text: the string "514" gives the default format 2 rather than
    // 514, and "YES" doesn't count as true. A list holding one string is likewise no path.
    const LayoutFileIO record = Holding({{"Title", 12LL},
                                         {"Destination Path", QVariantList{QString("x")}},
                                         {"FSTree Map", QStringLiteral("TMND")},
                                         {"CD Text", QStringLiteral("text")},
                                         {"Data File Format", QStringLiteral("514")},
                                         {"Data Filter Key", QVariantMap{}},
                                         {"CDROM XA", QStringLiteral("YES")},
                                         {"Apple Extension", QByteArray("\1")}});
    EXPECT_FALSE(record.Title());
    EXPECT_FALSE(record.DstCDImagePath());
    EXPECT_FALSE(record.FSTreeMap());
    EXPECT_FALSE(record.CdTextEntries());
    EXPECT_EQ(record.FileFormat(), 2);
    EXPECT_EQ(record.dataFilterIndex(), 0);
    EXPECT_FALSE(record.writeXA());
    EXPECT_FALSE(record.appendAppleExtension());
}

// What a kind does not take as stored is named, key by key; what it takes whole is not.
TEST(LayoutFileIO, UnreadKeysNameWhatAKindDoesNotTakeAsStored) {
    const QVariantMap drive{{"Vendor", "V"}, {"Model", "M"}, {"Version", "1"}};
    // The masks passed to unreadKeys are unions of key groups and say which keys the asking kind
    // of project uses. A key outside the mask is reported under ofOtherKinds, whatever its value's
    // type.
    constexpr LayoutFileIO::ProjectKeys kData =
        LayoutFileIO::kDestinationKeys | LayoutFileIO::kTreeKey | LayoutFileIO::kVolumeKeys;
    constexpr LayoutFileIO::ProjectKeys kSeveral = LayoutFileIO::kDestinationKeys |
                                                   LayoutFileIO::kSourceKeys |
                                                   LayoutFileIO::kRecordersKey;
    // One row per question to unreadKeys. The lists are compared with their order, which isn't the
    // map's sorted order: "Title" is expected before "FSList Map", and "Data File Format" after
    // the two text keys. A list with several bad recorder entries names its key once, not once per
    // entry.
    const struct {
        const char* name;
        QVariantMap dict;
        LayoutFileIO::ProjectKeys kept;
        QStringList ofWrongKind, ofOtherKinds;
    } cases[] = {
        {"all as stored", {{"Destination Model", "M"}, {"Data File Format", 514.0},
                           {"FSTree Map", QByteArray("T")}, {"Apple Extension", true}},
         kData, {}, {}},
        {"strings and numbers swapped", {{"Destination Model", 3LL}, {"Data File Format", "2"},
                                         {"Volume Set Name", QVariantList{}}},
         kData, {"Destination Model", "Volume Set Name", "Data File Format"}, {}},
        {"a number past an int", {{"Data File Format", 1e300}}, kData, {"Data File Format"}, {}},
        {"a block of a wrong kind is its reader's", {{"FSTree Map", "x"}}, kData, {}, {}},
        {"keys and a block of other kinds beside its own block",
         {{"FSTree Map", QByteArray("T")}, {"FSList Map", QByteArray("L")}, {"Title", "t"}},
         kData, {}, {"Title", "FSList Map"}},
        {"only another kind's block", {{"FSList Map", QByteArray("L")}, {"Title", "t"}}, kData,
         {}, {"Title", "FSList Map"}},
        {"another kind's keys alone", {{"Source Path", "/a.iso"}, {"CD Text", QVariantMap{}}},
         kData, {}, {"Source Path", "CD Text"}},
        {"another kind's key of a wrong kind is another kind's", {{"Title", 7LL}}, kData, {},
         {"Title"}},
        {"a copy holding blocks", {{"FSTree Map", 1LL}, {"FSList Map", QByteArray("L")}},
         kSeveral, {}, {"FSTree Map", "FSList Map"}},
        {"recorders as a string", {{"Destination Recorders", "V M 1"}}, kSeveral,
         {"Destination Recorders"}, {}},
        {"junk beside two recorders",
         {{"Destination Recorders", QVariantList{drive, "junk", QVariantMap{}, drive}}}, kSeveral,
         {"Destination Recorders"}, {}},
        {"two recorders", {{"Destination Recorders", QVariantList{drive, drive}}}, kSeveral, {},
         {}},
        {"the signature is never looked at", {{"Signature", 9LL}}, 0, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LayoutFileIO::UnreadKeys unread = Holding(c.dict).unreadKeys(c.kept);
        EXPECT_EQ(unread.ofWrongKind, c.ofWrongKind);
        EXPECT_EQ(unread.ofOtherKinds, c.ofOtherKinds);
        // These rows contain no unknown keys, so empty() depends on the two lists alone. Unknown
        // keys make it false too, as the next test shows.
        EXPECT_EQ(unread.empty(), c.ofWrongKind.isEmpty() && c.ofOtherKinds.isEmpty());
    }
    // Data that can't be parsed has no keys to name, so the answer is empty rather than an error.
    EXPECT_TRUE(LayoutFileIO(QByteArray("not a list")).unreadKeys(0).empty());
}

// Keys no kind knows are passed over as read, and named: the first few, and how many.
TEST(LayoutFileIO, UnreadKeysNameKeysNoKindKnows) {
    // Builds the XML by hand because a QVariantMap can't hold the same key twice. A valid Title
    // always comes first, so the keys under test stand beside something the record does read.
    const auto file = [](const QByteArray& keys) {
        return LayoutFileIO("<?xml version=\"1.0\"?><plist><dict><key>Title</key><string>t"
                            "</string>" + keys + "</dict></plist>");
    };
    EXPECT_TRUE(file("").unreadKeys(LayoutFileIO::kDiscTitleKeys).empty());
    // Lyrics appears twice but counts once, giving 2 unknown keys and not 3. The Title inside
    // Tempo is nested, so it is neither reported nor allowed to replace the outer Title "t".
    const LayoutFileIO two =
        file("<key>Lyrics</key><string>x</string><key>Tempo</key><dict><key>Title</key>"
             "<integer>1</integer></dict><key>Lyrics</key><true/>");
    const LayoutFileIO::UnreadKeys unread = two.unreadKeys(LayoutFileIO::kDiscTitleKeys);
    EXPECT_EQ(unread.unknown, QStringList({"Lyrics", "Tempo"}));
    EXPECT_EQ(unread.unknownCount, 2);
    EXPECT_FALSE(unread.empty());
    EXPECT_EQ(two.Title(), QStringLiteral("t"));
    // Unknown keys are dropped on reading: they can be reported, but writing the record again
    // doesn't bring them back.
    EXPECT_FALSE(two.XMLData()->contains("Lyrics"));

    QByteArray many;
    for (int i = 0; i < 1000; ++i)
        many += "<key>k" + QByteArray::number(i) + "</key><integer>1</integer>";
    // Only the list of names is capped. The count goes on past the cap, so 1000 distinct keys give
    // kMostUnknownNamed names and a count of 1000.
    const LayoutFileIO::UnreadKeys past = file(many).unreadKeys(LayoutFileIO::kDiscTitleKeys);
    EXPECT_EQ(past.unknown.size(), LayoutFileIO::kMostUnknownNamed);
    EXPECT_EQ(past.unknown.front(), QStringLiteral("k0"));
    EXPECT_EQ(past.unknownCount, 1000);
    // An array at the top holds no keys of a project.
    EXPECT_TRUE(LayoutFileIO("<?xml version=\"1.0\"?><plist><array><dict><key>k</key>"
                             "<true/></dict></array></plist>")
                    .unreadKeys(0)
                    .empty());
}

TEST(LayoutFileIO, NumbersOfAnyKindGiveTheirIntegerValue) {
    // Fractions are cut off, not rounded: 257.9 gives 257. A boolean serves as the number 1, and
    // for a flag any of these numbers is judged by being zero or not, so 3 is true and 0.0 is
    // false.
    const LayoutFileIO record = Holding({{"Data File Format", 257.9},
                                         {"Data Filter Key", true},
                                         {"Enable Disc Span Key", 3LL},
                                         {"CDROM XA", 0.0}});
    EXPECT_EQ(record.FileFormat(), 257);
    EXPECT_EQ(record.dataFilterIndex(), 1);
    EXPECT_TRUE(record.discSpan());
    EXPECT_FALSE(record.writeXA());

    // Values beyond the int range are treated as absent instead of being wrapped or clamped: 1LL
    // << 40 is 1099511627776, far above 2147483647, so the filter index is 0 and the format 2.
    const LayoutFileIO huge =
        Holding({{"Data File Format", 1e300}, {"Data Filter Key", 1LL << 40}});
    EXPECT_EQ(huge.FileFormat(), 2);
    EXPECT_EQ(huge.dataFilterIndex(), 0);
}

// The recorders of a multiple copy: stored in order, a place only where known, none ticked
// stored too; read back, an entry that names no drive is left out.
TEST(LayoutFileIO, DestinationRecordersKeepTheirNamesAndPlaces) {
    // The two drives differ only in their place. Both must survive as separate entries, so equal
    // names aren't merged.
    const std::vector<StoredDrive> drives = {{"QM", "CD-RW 52", "1.0", "scsi-2:0:0:0"},
                                             {"QM", "CD-RW 52", "1.0", ""}};
    LayoutFileIO record;
    EXPECT_FALSE(record.DstRecorders());
    record.SetDstRecorders(drives);
    const QVariantList stored = Dictionary(record).value("Destination Recorders").toList();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].toMap().value("Place"), QStringLiteral("scsi-2:0:0:0"));
    // An unknown place is stored as a missing key, not as empty text, and reads back as the empty
    // string.
    EXPECT_FALSE(stored[1].toMap().contains("Place"));
    EXPECT_EQ(LayoutFileIO(*record.XMLData()).DstRecorders(), drives);

    // An empty list is remembered as a choice of no recorders. It reads back as an empty vector,
    // unlike the empty optional of a record where the key was never set.
    LayoutFileIO none;
    none.SetDstRecorders({});
    EXPECT_EQ(LayoutFileIO(*none.XMLData()).DstRecorders(), std::vector<StoredDrive>{});

    // A place of the wrong type costs only the place: the drive is kept with an empty one. A
    // missing Model or a numeric Version drops the whole entry, so of the five entries below just
    // the first remains.
    const QVariantMap named{{"Vendor", QStringLiteral("QM")},
                            {"Model", QStringLiteral("M")},
                            {"Version", QStringLiteral("2")},
                            {"Place", 7LL}};
    QVariantMap unnamed = named;
    unnamed.remove("Model");
    QVariantMap wrongKind = named;
    wrongKind.insert("Version", 2LL);
    const LayoutFileIO read = Holding(
        {{"Destination Recorders",
          QVariantList{named, unnamed, wrongKind, QStringLiteral("drive"), QVariantList{}}}});
    EXPECT_EQ(read.DstRecorders(), (std::vector<StoredDrive>{{"QM", "M", "2", ""}}));
    // When the value isn't a list at all, the key reads as absent rather than as an empty list.
    EXPECT_FALSE(Holding({{"Destination Recorders", QStringLiteral("all")}}).DstRecorders());
}

// A list of recorders longer than a machine holds keeps its first entries and counts the
// rest; a list within the bound leaves none out.
TEST(LayoutFileIO, DestinationRecordersPastTheBoundAreCountedNotKept) {
    // The index in the model name shows which entries were kept, not just how many.
    const auto entry = [](int i) {
        return QVariantMap{{"Vendor", QStringLiteral("QM")},
                           {"Model", QStringLiteral("CD-RW %1").arg(i)},
                           {"Version", QStringLiteral("1.0")}};
    };
    // Covers a short list, one exactly at the bound and one 44 past it. With a bound of 256 the
    // last has 300 entries: 256 are kept, ending with "CD-RW 255", and 44 are counted as left out.
    for (const qsizetype count : {qsizetype{2}, LayoutFileIO::kMaxStoredRecorders,
                                  LayoutFileIO::kMaxStoredRecorders + 44}) {
        SCOPED_TRACE(count);
        QVariantList list;
        for (int i = 0; i < count; ++i)
            list.push_back(entry(i));
        const LayoutFileIO read = Holding({{"Destination Recorders", list}});
        const std::vector<StoredDrive> drives = read.DstRecorders().value();
        const qsizetype kept = std::min(count, LayoutFileIO::kMaxStoredRecorders);
        ASSERT_EQ(qsizetype(drives.size()), kept);
        EXPECT_EQ(drives.back().model, QStringLiteral("CD-RW %1").arg(kept - 1));
        EXPECT_EQ(read.DstRecordersLeftOut(), count - kept);
    }
}

// Why a file gave no record: its values' bounds, or no project at all.
TEST(LayoutFileIO, ARefusedFileTellsWhy) {
    // An array at the top is a well-formed property list and still gives kNoProject, because a
    // project needs a dictionary there. The long title is one character over the limit, and that
    // single value makes the whole file refused, not just the title.
    const struct {
        const char* name;
        QByteArray data;
        LayoutFileIO::Refusal refusal;
    } cases[] = {
        {"record", *PropertyList::write(QVariantMap{{"Title", QStringLiteral("t")}}),
         LayoutFileIO::Refusal::kNone},
        {"text", "not a property list", LayoutFileIO::Refusal::kNoProject},
        {"topArray", *PropertyList::write(QVariantList{}), LayoutFileIO::Refusal::kNoProject},
        {"longTitle",
         *PropertyList::write(
             QVariantMap{{"Title", QString(LayoutFileIO::kMaxStringChars + 1, u't')}}),
         LayoutFileIO::Refusal::kLongString},
    };
    for (const auto& c : cases) {
        const LayoutFileIO read(c.data);
        EXPECT_EQ(read.refusal(), c.refusal) << c.name;
        EXPECT_EQ(read.hasDictionary(), c.refusal == LayoutFileIO::Refusal::kNone) << c.name;
    }
}

// The signature isn't a condition for reading: a missing or different one leaves the other keys
// readable.
TEST(LayoutFileIO, FileWithoutOrWithAnotherSignatureOpens) {
    EXPECT_EQ(Holding({{"Title", QStringLiteral("t")}}).Title(), QStringLiteral("t"));
    EXPECT_EQ(
        Holding({{"Signature", QStringLiteral("other")}, {"Title", QStringLiteral("t")}}).Title(),
        QStringLiteral("t"));
}

// The name becomes the suffix of the generated test's name, so it must be unique within the suite
// and made of letters, digits or underscores.
struct Unparsable {
    const char* name;
    QByteArray data;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Unparsable. Without it a failure would print the raw bytes of the struct.
void PrintTo(const Unparsable& c, std::ostream* os) {
    *os << c.name;
}

class LayoutFileIOUnparsable : public ::testing::TestWithParam<Unparsable> {};

// A record built from unusable data stays unusable: setters don't start a fresh dictionary in it.
// The values set here differ from the defaults, for example 514 against 2 and 3 against 0, so a
// setter that took effect would be noticed below.
TEST_P(LayoutFileIOUnparsable, AnswersNothingAndIgnoresSetters) {
    LayoutFileIO record(GetParam().data);
    record.SetTitle(QStringLiteral("t"));
    record.SetFileFormat(514);
    record.setDataFilterIndex(3);
    record.SetDiscSpan(true);
    record.SetCDTextEntries({{"Title", QStringLiteral("t")}});
    record.SetDstDeviceModelVersionImagePath(QStringLiteral("V"), {}, {}, QStringLiteral("/p"));

    // Having no XML is what sets this state apart from a new record, which already writes its
    // signature.
    EXPECT_FALSE(record.XMLData());
    // Wrapping the text getters in functions of one type lets a single loop check them. The
    // lambdas hold the record by reference, so they ask the object the setters were called on.
    for (const auto& getter : std::vector<std::function<std::optional<QString>()>>{
             [&] { return record.DstVendor(); }, [&] { return record.DstModel(); },
             [&] { return record.DstVersion(); }, [&] { return record.DstCDImagePath(); },
             [&] { return record.DstISOImagePath(); }, [&] { return record.SrcVendor(); },
             [&] { return record.SrcModel(); }, [&] { return record.SrcVersion(); },
             [&] { return record.SrcCDImagePath(); }, [&] { return record.Title(); },
             [&] { return record.VolumeSetName(); }, [&] { return record.SystemName(); },
             [&] { return record.PublisherName(); }, [&] { return record.PreparerName(); }})
        EXPECT_FALSE(getter());
    EXPECT_FALSE(record.FSTreeMap());
    EXPECT_FALSE(record.FSListMap());
    EXPECT_FALSE(record.CdTextEntries());
    EXPECT_EQ(record.dataFilterIndex(), 0);
    EXPECT_FALSE(record.discSpan());
    EXPECT_FALSE(record.writeXA());
    EXPECT_FALSE(record.appendAppleExtension());
    EXPECT_EQ(record.FileFormat(), 2);
}

// The truncated case contains a complete Title, which shows that nothing is salvaged from a list
// that breaks off. The binary case passes its length: eight characters of header and three bytes
// make 11.
INSTANTIATE_TEST_SUITE_P(
    Data, LayoutFileIOUnparsable,
    ::testing::Values(
        Unparsable{"empty", QByteArray()}, Unparsable{"text", QByteArray("not a property list")},
        Unparsable{"truncated", QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                           "<key>Title</key><string>t</string>")},
        Unparsable{"binary", QByteArray("bplist00\xd1\x01\x02", 11)},
        // Neither an array nor a string is a record.
        Unparsable{"topArray", *PropertyList::write(QVariantList{QStringLiteral("Title")})},
        Unparsable{"topString", *PropertyList::write(QStringLiteral("VYR PYQ 9988"))}),
    [](const ::testing::TestParamInfo<Unparsable>& info) { return std::string(info.param.name); });

}  // namespace
