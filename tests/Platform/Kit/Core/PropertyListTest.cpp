/*
 * Checks PropertyList in both directions: values that must come back unchanged, documents that
 * must give no value, and the bounds a Keep sets together with the refusal a Report records. Many
 * bodies go through Wrapped(), so what differs from a plain document is the body alone. Several
 * inputs are larger than what the XML reader is handed at a time, because long data and long
 * bounded arrays are then taken from the document's bytes. The peer tests need python3 and
 * plistutil to be installed.
 */
#include "Platform/Kit/Core/PropertyList/PropertyList.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QPoint>

#include <string>

#include "Platform/Kit/Core/Tasks/Task.h"
#include "tests/support/TempDir.h"

namespace {

using platform::kit::PropertyList;
using platform::kit::Task;

// The body is put in as it stands, without escaping, so a test can pass markup that is damaged on
// purpose.
QByteArray Wrapped(const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body +
           "\n</plist>\n";
}

// Puts `depth` arrays around one string: Nested(2) is [["leaf"]]. Nested(kMaxDepth) is the deepest
// value written and read, and one more array is refused.
QVariant Nested(int depth) {
    QVariant value = QStringLiteral("leaf");
    for (int i = 0; i < depth; ++i)
        value = QVariantList{value};
    return value;
}

struct RoundTrip {
    const char* kind;
    QVariant value;
};

// Found by GoogleTest through argument-dependent lookup; a failure then shows the kind instead of
// the bytes of the struct.
void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << c.kind;
}

class PropertyListRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(PropertyListRoundTrip, WritesAndReadsBackTheSameValue) {
    const std::optional<QByteArray> document = PropertyList::write(GetParam().value);
    ASSERT_TRUE(document);
    const std::optional<QVariant> back = PropertyList::read(*document);
    ASSERT_TRUE(back) << document->constData();
    EXPECT_EQ(*back, GetParam().value) << document->constData();
}

// The string holds "\r\n" because an XML reader turns a bare carriage return and line feed into
// one line feed; the return survives only if it is written as a reference. The smallest integer is
// spelled as -9223372036854775807 - 1 since 9223372036854775808 does not fit a long long. The data
// is 200 bytes with a NUL in it, so its length must be carried and not found by a search for the
// end.
INSTANTIATE_TEST_SUITE_P(
    EachKind, PropertyListRoundTrip,
    ::testing::Values(
        RoundTrip{"string", QStringLiteral("a <b> & \"c\"\r\n\tÄ€😀")},
        RoundTrip{"emptyString", QString("")},
        RoundTrip{"integer", QVariant(qlonglong(-9223372036854775807LL - 1))},
        RoundTrip{"integerMax", QVariant(qlonglong(9223372036854775807LL))},
        RoundTrip{"real", QVariant(0.1)}, RoundTrip{"realLarge", QVariant(-1.5e300)},
        RoundTrip{"true", QVariant(true)}, RoundTrip{"false", QVariant(false)},
        RoundTrip{"date", QVariant(QDateTime(QDate(2004, 2, 29), QTime(23, 59, 58), Qt::UTC))},
        RoundTrip{"data", QVariant(QByteArray("\x00\x01\xff binary", 10).repeated(20))},
        RoundTrip{"emptyData", QVariant(QByteArray())},
        RoundTrip{"emptyArray", QVariant(QVariantList())},
        RoundTrip{"emptyDict", QVariant(QVariantMap())},
        RoundTrip{"dict", QVariant(QVariantMap{{"a/b", 1LL},
                                               {"a//b", QVariantList{true, QStringLiteral("x")}},
                                               {"", QVariantMap{{"k", 2.5}}}})},
        RoundTrip{"deepest", Nested(PropertyList::kMaxDepth)}),
    [](const auto& info) { return std::string(info.param.kind); });

TEST(PropertyListTest, WritesTheUsualLayout) {
    // The text is compared byte for byte, so tabs and line breaks count. "hi" becomes aGk=, which
    // stands on a line of its own at the indentation of its tag.
    const QVariantMap value{{"Key", QVariantList{1, QByteArray("hi")}}};
    EXPECT_EQ(*PropertyList::write(value),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\">\n"
              "<dict>\n"
              "\t<key>Key</key>\n"
              "\t<array>\n"
              "\t\t<integer>1</integer>\n"
              "\t\t<data>\n"
              "\t\taGk=\n"
              "\t\t</data>\n"
              "\t</array>\n"
              "</dict>\n"
              "</plist>\n");
}

// In turn: no value at all, a type the format has no element for, a control character (U+0007)
// that XML 1.0 does not allow, an integer one past the largest signed 64-bit value, and one array
// more than the permitted depth.
TEST(PropertyListTest, RefusesWhatAPropertyListCannotCarry) {
    EXPECT_FALSE(PropertyList::write(QVariant()));
    EXPECT_FALSE(PropertyList::write(QVariant::fromValue(QPoint(1, 2))));
    EXPECT_FALSE(PropertyList::write(QVariantMap{{"k", QStringLiteral("bell\a")}}));
    EXPECT_FALSE(PropertyList::write(QVariant(quint64(1) << 63)));
    EXPECT_FALSE(PropertyList::write(Nested(PropertyList::kMaxDepth + 1)));
}

struct Hostile {
    const char* name;
    QByteArray document;
    // A large document is made when its case runs, not when every process of the program
    // starts (each case runs in a process of its own).
    QByteArray (*make)() = nullptr;
};

void PrintTo(const Hostile& c, std::ostream* os) {
    *os << c.name;
}

class PropertyListHostile : public ::testing::TestWithParam<Hostile> {};

TEST_P(PropertyListHostile, EndsWithNoValue) {
    const Hostile& c = GetParam();
    // A case with a maker ignores its `document`, so a case sets one or the other.
    EXPECT_FALSE(PropertyList::read(c.make ? c.make() : c.document));
}

// One array more than kMaxDepth around a value. The markup is otherwise well formed, so the depth
// is the sole reason to refuse it.
QByteArray DeepNesting() {
    return Wrapped(QByteArray("<array>").repeated(PropertyList::kMaxDepth + 1) + "<true/>" +
                   QByteArray("</array>").repeated(PropertyList::kMaxDepth + 1));
}

// A data element that announces 100 MB of base64 and breaks off.
QByteArray HugeTruncatedData() {
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><data>" +
           QByteArray(100 * 1024 * 1024, 'A');
}

// The entity cases are small: &b; three times would give 300 characters, so it is the entities
// that are refused and not a size. "truncated" keeps 60 bytes, 39 of the XML declaration's line
// and the 21 of the plist tag, and so ends before a value, while "truncatedInDict" breaks off
// inside the dictionary. 9223372036854775808 is 2^63, one past the largest integer, and February
// 2004 had 29 days.
INSTANTIATE_TEST_SUITE_P(
    Cases, PropertyListHostile,
    ::testing::Values(
        Hostile{"empty", QByteArray()}, Hostile{"deepNesting", DeepNesting()},
        Hostile{"hugeTruncatedData", {}, HugeTruncatedData},
        Hostile{"externalEntity",
                "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ENTITY x SYSTEM "
                "\"file:///etc/passwd\">]>\n<plist version=\"1.0\"><string>&x;</string></plist>"},
        Hostile{"entityExpansion",
                "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\">"
                "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>\n"
                "<plist version=\"1.0\"><string>&b;&b;&b;</string></plist>"},
        Hostile{"undeclaredEntity", Wrapped("<string>&nope;</string>")},
        Hostile{"truncated", Wrapped("<dict><key>a</key><string>b</string>").left(60)},
        Hostile{"truncatedInDict", "<plist version=\"1.0\"><dict><key>a</key><string>b</string>"},
        Hostile{"malformedBase64", Wrapped("<data>AB=C*</data>")},
        Hostile{"unknownElement", Wrapped("<dict><key>a</key><blob>1</blob></dict>")},
        Hostile{"keyWithoutValue", Wrapped("<dict><key>a</key></dict>")},
        Hostile{"valueWithoutKey", Wrapped("<dict><string>a</string></dict>")},
        Hostile{"twoRootValues", Wrapped("<true/><false/>")},
        Hostile{"textBetweenValues", Wrapped("<array>x<true/></array>")},
        Hostile{"integerOverflow", Wrapped("<integer>9223372036854775808</integer>")},
        Hostile{"integerNotANumber", Wrapped("<integer>12abc</integer>")},
        Hostile{"badDate", Wrapped("<date>2004-02-30T00:00:00Z</date>")},
        Hostile{"elementInString", Wrapped("<string>a<b/></string>")},
        Hostile{"notAPlist", "<?xml version=\"1.0\"?><html/>"},
        Hostile{"notXml", "\x00\x01\x02plist"}),
    [](const auto& info) { return std::string(info.param.name); });

// What a reader does not keep it still checks; what it keeps is bounded.
TEST(PropertyListTest, KeepsTheTopLevelKeysAskedForWithinItsBoundsAndChecksTheRest) {
    PropertyList::Keep keep;
    keep.topLevelKey = [](QStringView key) { return key == u"kept"; };
    // `keep` is captured by reference, so the bounds changed further down apply to the reads after
    // them. The body follows an entry for "kept", and a second "kept" in it replaces the first.
    const auto read = [&keep](const QByteArray& body) {
        return PropertyList::read(
            Wrapped("<dict><key>kept</key><string>yes</string>" + body + "</dict>"), keep);
    };
    const QVariantMap kept{{"kept", QStringLiteral("yes")}};
    EXPECT_EQ(read("<key>other</key><dict><key>k</key><data>aGk=</data></dict>"), kept);
    // "other" is not asked for, yet bad base64, a bad integer or an open element under it still
    // refuses the whole document.
    EXPECT_FALSE(read("<key>other</key><data>not base64!</data>"));
    EXPECT_FALSE(read("<key>other</key><array><integer>x</integer></array>"));
    EXPECT_FALSE(read("<key>other</key><string>open"));

    // "kept" has exactly 4 characters and passes, both as a key and beside the value "yes";
    // "fives" has 5 and does not.
    keep.maxStringChars = 4;  // keys count too
    EXPECT_EQ(read(""), kept);
    EXPECT_FALSE(read("<key>kept</key><string>fives</string>"));
    keep.maxStringChars = 1000;
    // An array of two items stays within the 300 bytes, one of ten does not.
    keep.maxBytes = 300;
    EXPECT_TRUE(read("<key>kept</key><array><true/><true/></array>"));
    EXPECT_FALSE(read("<key>kept</key><array>" + QByteArray("<true/>").repeated(10) + "</array>"));
}

// A refused document is told with the bound it passed; a malformed one as such.
TEST(PropertyListTest, ARefusalNamesTheBoundItPassed) {
    using Refusal = PropertyList::Refusal;
    PropertyList::Report report;
    PropertyList::Keep keep;
    keep.maxStringChars = 4;
    // The array of 10,000 "<true/>" is about 70,000 bytes of text, less than this bound, and is
    // still too large: the bound counts the memory of the values kept, not the length of the
    // document.
    keep.maxBytes = 100'000;
    keep.report = &report;
    const struct {
        const char* name;
        QByteArray document;
        Refusal refusal;
    } cases[] = {
        {"read", Wrapped("<array><string>abc</string></array>"), Refusal::kNone},
        {"truncated", Wrapped("<array><string>abc</string>"), Refusal::kMalformed},
        {"notAPlist", "<html/>", Refusal::kMalformed},
        {"deepNesting", DeepNesting(), Refusal::kMalformed},
        {"longString", Wrapped("<string>fives</string>"), Refusal::kLongString},
        {"tooLarge", Wrapped("<array>" + QByteArray("<true/>").repeated(10'000) + "</array>"),
         Refusal::kTooLarge},
    };
    for (const auto& c : cases) {
        report.refusal = Refusal::kMalformed;  // each read tells afresh
        EXPECT_EQ(PropertyList::read(c.document, keep).has_value(), c.refusal == Refusal::kNone)
            << c.name;
        EXPECT_EQ(report.refusal, c.refusal) << c.name;
    }
}

// An array under a bounded top-level key keeps its first items only: the rest take no
// memory, so bounds that the whole array would pass hold, and are counted; they are still
// checked.
TEST(PropertyListTest, ABoundedTopLevelArrayKeepsItsFirstItemsAndCountsTheRest) {
    PropertyList::Report report;
    PropertyList::Keep keep;
    keep.maxBytes = 1000;  // 9 of the items below at most
    // A negative result means that the array has no bound, so "all" keeps both of its items.
    keep.maxTopLevelItems = [](QStringView key) { return key == u"few" ? 3 : -1; };
    keep.report = &report;
    const auto entries = [](int count) {
        return QByteArray("<dict><key>n</key><string>abcdef</string></dict>").repeated(count);
    };
    const auto items = [&entries](int count) { return "<array>" + entries(count) + "</array>"; };
    const std::optional<QVariant> read = PropertyList::read(
        Wrapped("<dict><key>few</key>" + items(1000) + "<key>all</key>" + items(2) + "</dict>"),
        keep);
    ASSERT_TRUE(read);
    const QVariantMap kept = read->toMap();
    EXPECT_EQ(kept.value("few").toList().size(), 3);
    EXPECT_EQ(kept.value("few").toList().at(2).toMap().value("n"), QStringLiteral("abcdef"));
    EXPECT_EQ(kept.value("all").toList().size(), 2);
    // 1000 items less the 3 kept. An array without a bound gets no entry in the report at all.
    EXPECT_EQ(report.itemsLeftOut.value(QStringLiteral("few")), 997);
    EXPECT_FALSE(report.itemsLeftOut.contains(QStringLiteral("all")));

    // Only a top-level key is bounded; one under a kept dictionary keeps everything.
    EXPECT_FALSE(PropertyList::read(
        Wrapped("<dict><key>outer</key><dict><key>few</key>" + items(1000) + "</dict></dict>"),
        keep));
    // The same 1000 items under a nested "few" are all kept, and so they pass the 1000 bytes.
    EXPECT_EQ(report.refusal, PropertyList::Refusal::kTooLarge);
    // An item past the bound is checked all the same.
    EXPECT_FALSE(PropertyList::read(
        Wrapped("<dict><key>few</key><array>" + entries(5) + "<integer>x</integer></array></dict>"),
        keep));
    // Three of the five dictionaries are kept and two are left out; the bad integer is the sixth
    // item and is still read.
    EXPECT_EQ(report.refusal, PropertyList::Refusal::kMalformed);
}

// Past the bound of a long array, its items are passed over by their bytes rather than read:
// whatever they hold (nested arrays, empty elements, comments, CDATA and instructions naming
// "</array>", letters beyond one byte), the count is exact and what follows reads as written,
// a long data element too (decoded from the bytes, past those passed over). Past the part
// the reader was handed, a damaged item goes unseen; within it, and in a document it cannot
// place bytes in, every item is checked; an array that never ends refuses the document.
TEST(PropertyListTest, ItemsPastTheBoundOfALongArrayArePassedOverAndWhatFollowsReads) {
    // One turn holds five items: a dictionary, a true, an array, a string and an integer. The
    // comment and the instruction are not items, and the "</array>" inside them and inside the
    // CDATA must not be taken for the end.
    const QByteArray cycle =
        "<dict><key>n</key><string>caf\xc3\xa9 \xf0\x9f\x98\x80</string></dict>\n<true/>"
        "<array><string>x</string><array/></array>"
        "<!-- </array> --><string><![CDATA[</array> <dict>]]></string>"
        "<?pi </array>?><integer>7</integer>\n";
    constexpr int kCycles = 4000;  // 20,000 items, far more than the reader is handed at once
    // 120,000 bytes, which become 160,000 characters of base64. Decoding them at the wrong offset
    // would give another value, so this also checks the place where reading goes on after the
    // items passed over.
    const QByteArray data = QByteArray("\x01\x02\xff", 3).repeated(40000);
    const auto document = [&](const QByteArray& items, const QByteArray& after) {
        return Wrapped("<dict><key>empty</key><array/><key>few</key><array>" + items +
                       "</array><key>after</key><data>" + data.toBase64() + "</data>" + after +
                       "</dict>");
    };
    const QByteArray items = cycle.repeated(kCycles);
    QByteArray lateDamage = items;
    // The replacement is as long as the 10 characters it replaces, so nothing after it moves. It
    // hits the last turn, far past what the reader was handed.
    lateDamage.replace(lateDamage.lastIndexOf("<integer>7"), 10, "<integer>x");
    QByteArray earlyDamage = items;
    // The first turn's integer is the fifth item, so it is already past the bound of 3 but still
    // within what the reader was handed.
    earlyDamage.replace(earlyDamage.indexOf("<integer>7"), 10, "<integer>x");
    const QString text = QString::fromUtf8(document(items, "<key>last</key><true/>"))
                             .replace(QStringLiteral("UTF-8"), QStringLiteral("UTF-16"));
    // FF FE marks little-endian UTF-16. utf16() gives units in the machine's own order, so the
    // pair agrees on a little-endian machine.
    QByteArray utf16("\xff\xfe");
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);

    PropertyList::Report report;
    PropertyList::Keep keep;
    // "empty" has a bound of 0, which an empty array meets with nothing left out. "after" and
    // "last" are not arrays, so their bound of 0 does not touch them.
    keep.maxTopLevelItems = [](QStringView key) { return key == u"few" ? 3 : 0; };
    keep.report = &report;
    const struct {
        const char* name;
        QByteArray document;
        bool read;
    } cases[] = {
        {"passedOver", document(items, "<key>last</key><true/>"), true},
        {"inUtf16", utf16, true},
        {"damagedPastWhatWasHanded", document(lateDamage, "<key>last</key><true/>"), true},
        {"damagedWithinWhatWasHanded", document(earlyDamage, "<key>last</key><true/>"), false},
        {"neverEnds", Wrapped("<dict><key>few</key><array>" + items), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QVariant> read = PropertyList::read(c.document, keep);
        ASSERT_EQ(read.has_value(), c.read);
        if (!c.read)
            continue;
        const QVariantMap kept = read->toMap();
        ASSERT_EQ(kept.value("few").toList().size(), 3);
        EXPECT_EQ(kept.value("few").toList().at(0).toMap().value("n"),
                  QStringLiteral("caf\u00e9 \U0001F600"));
        // 5 * 4000 items less the 3 kept gives 19,997.
        EXPECT_EQ(report.itemsLeftOut.value(QStringLiteral("few")), 5 * kCycles - 3);
        EXPECT_EQ(report.itemsLeftOut.value(QStringLiteral("empty")), 0);
        EXPECT_EQ(kept.value("empty"), QVariantList{});
        EXPECT_EQ(kept.value("after"), QVariant(data));
        EXPECT_EQ(kept.value("last"), QVariant(true));
    }
}

// Data decodes in pieces as it would whole: padding only at the end.
TEST(PropertyListTest, LargeDataDecodesAsAWhole) {
    // 270,000 bytes divide by 3, so the base64 is 360,000 characters without padding. Padding
    // added by the cases below is therefore the sole fault in them.
    const QByteArray bytes = QByteArray("\x01\x02\x03\xff data", 9).repeated(30000);
    const QByteArray base64 = bytes.toBase64();
    EXPECT_EQ(PropertyList::read(Wrapped("<data>" + base64 + "</data>")), QVariant(bytes));
    // "QQ==" ends a base64 text, so nothing may follow it, even if the rest is decoded in a later
    // piece.
    EXPECT_FALSE(PropertyList::read(Wrapped("<data>QQ==" + base64 + "</data>")));
    // "QQ=" lacks its second padding character, which shows at the very end of the text.
    EXPECT_FALSE(PropertyList::read(Wrapped("<data>" + base64 + "QQ=</data>")));
}

// The XML reader holds a token whole: one longer than 8 MiB (a text, a comment, white space,
// a tag) refuses the document, whether its value is kept or not; a long data element is
// read from the document itself and is not held so.
TEST(PropertyListTest, ATokenLongerThanTheReaderTakesRefusesTheDocumentButLongDataDoesNot) {
    // 8 MiB and 128 KiB, or 8,519,680. It is a multiple of 4, so that many letters A are also
    // valid base64 without padding and can serve for the data case.
    const qsizetype tooLong = (qsizetype(8) << 20) + (qsizetype(1) << 17);
    PropertyList::Keep keep;
    keep.topLevelKey = [](QStringView key) { return key == u"kept"; };
    const auto inDict = [](const QByteArray& body) {
        return Wrapped("<dict><key>kept</key><true/>" + body + "</dict>");
    };
    // "other" is not kept, so its cases show that a long token refuses the document even when the
    // value would be dropped. The string of 1 MiB shows that dropping a long text is fine below
    // the limit.
    const struct {
        const char* name;
        QByteArray document;
        bool read;
    } cases[] = {
        {"stringNotKept", inDict("<key>other</key><string>" + QByteArray(tooLong, 'a') +
                                 "</string>"), false},
        {"comment", inDict("<!--" + QByteArray(tooLong, 'c') + "-->"), false},
        {"whiteSpace", inDict(QByteArray(tooLong, ' ')), false},
        {"tagName", inDict("<key>other</key><" + QByteArray(tooLong, 'x') + "/>"), false},
        {"dataOverTheBound", inDict("<key>kept</key><data>" + QByteArray(tooLong, 'A') +
                                    "</data>"), true},
        {"stringUnderTheBound", inDict("<key>other</key><string>" +
                                       QByteArray(qsizetype(1) << 20, 'a') + "</string>"),
         true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PropertyList::read(c.document, keep).has_value(), c.read) << c.name;
}

// A long data element is decoded from the document's bytes, past what the XML reader is handed
// at a time; whatever stands around it or in it, the value is the one the XML text gives.
struct AroundLargeData {
    const char* name;
    // These bytes go in as they are and must already be in the declared encoding: the Latin-1 case
    // writes é as the one byte E9. For a UTF-16 case they are given as UTF-8 and converted with
    // the whole document.
    QByteArray before;  // inside the dict, before the data's key
    // Put where the base64 is cut in two, so the text reaches the reader in more than one part,
    // though the value must be the same as without it.
    QByteArray inText;  // put in the middle of the base64 text
    QByteArray endTag;
    const char* encoding = "UTF-8";
    bool utf16 = false;
    bool twice = false;  // a second element after it, at offsets the first moved
};

void PrintTo(const AroundLargeData& c, std::ostream* os) {
    *os << c.name;
}

class PropertyListLargeData : public ::testing::TestWithParam<AroundLargeData> {};

TEST_P(PropertyListLargeData, ReadsTheValueTheXmlTextGives) {
    const AroundLargeData& c = GetParam();
    // 360,000 bytes give 480,000 characters of base64. Half of that, 240,000, is a multiple of 4,
    // so the cut falls between two groups.
    const QByteArray bytes = QByteArray("\x01\x02\x03\xff data", 9).repeated(40000);
    const QByteArray base64 = bytes.toBase64();
    const qsizetype half = base64.size() / 2;
    QByteArray document = QByteArray("<?xml version=\"1.0\" encoding=\"") + c.encoding +
                          "\"?>\r\n<plist version=\"1.0\"><dict>" + c.before +
                          "<key>block</key>\r\n<data>\r\n" + base64.left(half) + c.inText +
                          base64.mid(half) + "\r\n" + c.endTag +
                          (c.twice ? "<key>t\xc3\xa9</key><data>" + base64 + "</data>" : "") +
                          "</dict></plist>\r\n";
    // The document is built as UTF-8 first and then converted whole, declaration included. The
    // byte order mark goes in front last, since it is not part of the text.
    if (c.utf16) {
        const QString text = QString::fromUtf8(document);
        document = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        document.prepend("\xff\xfe");
    }
    const std::optional<QVariant> read = PropertyList::read(document);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->toMap().value(QStringLiteral("block")), QVariant(bytes));
    // The second element starts after a long one that was taken from the bytes, so its place is
    // right only if the first one's length was counted in.
    if (c.twice)
        EXPECT_EQ(read->toMap().value(QStringLiteral("t\u00e9")), QVariant(bytes));
}

// Offsets in characters and in bytes drift apart here: the key of "wideCharacters" is 10 bytes in
// UTF-8 but 5 UTF-16 units. The short "<data>QUJD</data>" in a comment or in CDATA is text, and
// must not be taken for the element that is to be decoded. "spaceInEndTag" needs the end found
// although "</data" is not followed directly by ">".
INSTANTIATE_TEST_SUITE_P(
    Cases, PropertyListLargeData,
    ::testing::Values(
        AroundLargeData{"plain", "", "", "</data>"},
        AroundLargeData{"twoElements", "<key>\xc3\xa9</key><true/>", "", "</data>", "UTF-8", false,
                        true},
        AroundLargeData{"spaceInEndTag", "", "", "</data \r\n>"},
        // Characters of two, three and four bytes (the last two UTF-16 units) before it.
        AroundLargeData{"wideCharacters",
                        "<key>t\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80</key><string>\xf0\x9f\x98\x80"
                        "</string><!-- <data>QUJD</data> -->",
                        "", "</data>"},
        AroundLargeData{"cdataBefore", "<key>c</key><string><![CDATA[<data>QUJD</data>]]></string>",
                        "", "</data>"},
        AroundLargeData{"commentInText", "", "<!-- a note -->", "</data>"},
        AroundLargeData{"referenceInText", "", "&#32;&#x0A;", "</data>"},  // white space
        AroundLargeData{"latin1", "<key>t\xe9</key><string>\xe9</string>", "", "</data>",
                        "ISO-8859-1"},
        AroundLargeData{"utf16", "<key>t\xc3\xa9</key><string>x</string>", "", "</data>",
                        "UTF-16", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Written into a device, a document with data of many pieces is the same document; a device
// that refuses a write fails the writing.
TEST(PropertyListTest, WritesIntoADeviceAsItWouldWhole) {
    // 180,009 bytes, enough to be written in many pieces. The count divides by 3, so the whole has
    // no padding, and a piece that was padded by itself would show in the comparison.
    const QByteArray bytes = QByteArray("\x01\x02\x03\xff data", 9).repeated(20001);
    const QVariantMap value{{QStringLiteral("block"), bytes},
                            {QStringLiteral("name"), QStringLiteral("x")}};
    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(PropertyList::write(value, buffer));
    EXPECT_EQ(buffer.data(), PropertyList::write(value));
    EXPECT_EQ(PropertyList::read(buffer.data()), QVariant(value));

    // This buffer is never opened, so it refuses the first write.
    QBuffer closed;
    EXPECT_FALSE(PropertyList::write(value, closed));
    // The buffer is still open and would take the bytes; it is the value that is refused.
    EXPECT_FALSE(PropertyList::write(QVariant::fromValue(QPoint()), buffer));
}

TEST(PropertyListTest, ReadsDuplicateKeysCommentsAndSpecialReals) {
    const std::optional<QVariant> value =
        PropertyList::read(Wrapped("<!-- c --><dict><key>k</key><integer>1</integer><key>k</key>"
                                   "<integer> 2 </integer><key>i</key><real>-infinity</real>"
                                   "<key>e</key><string><![CDATA[<x>]]></string></dict>"));
    ASSERT_TRUE(value);
    const QVariantMap map = value->toMap();
    // The later of two equal keys wins, and the spaces around the 2 are ignored.
    EXPECT_EQ(map.value("k"), QVariant(2LL));
    EXPECT_EQ(map.value("i").toDouble(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(map.value("e"), QVariant(QStringLiteral("<x>")));
}

// Tests with other programs' readers and writers of the format.
class PropertyListPeers : public ::testing::Test {
  protected:
    // One value of each kind, including nested ones. The script given to Python spells out the
    // same values, so a change here needs the same change there.
    static QVariant Sample() {
        return QVariantMap{
            {"Overburn Enable/Disable Switch", true},
            {"Cache Size Button", 2048LL},
            {"Title", QStringLiteral("Ünïcode & <tags>")},
            {"Ratio", 0.75},
            {"When", QDateTime(QDate(2001, 9, 9), QTime(1, 46, 40), Qt::UTC)},
            {"Bytes", QByteArray("#FF0000FF")},
            {"List", QVariantList{QStringLiteral("a"), 3LL, QVariantMap{{"x", false}}}},
        };
    }
    // Keeps the program's output in the result, which the Python test reads its document from.
    static Task::Result Run(const QStringList& argv) {
        Task::Options options;
        options.captureOutput = true;
        return Task::run(argv, options);
    }

    testsupport::TempDir dir;
};

TEST_F(PropertyListPeers, ReadsWhatPythonWrites) {
    // The script writes the keys in its own order, not sorted. That does not matter to the
    // comparison, as the reader puts them into a sorted map.
    const std::string script =
        "import plistlib, datetime, sys\n"
        "v = {'List': ['a', 3, {'x': False}], 'Title': 'Ünïcode & <tags>', 'Ratio': 0.75,\n"
        "     'Bytes': b'#FF0000FF', 'Cache Size Button': 2048,\n"
        "     'When': datetime.datetime(2001, 9, 9, 1, 46, 40),\n"
        "     'Overburn Enable/Disable Switch': True}\n"
        "sys.stdout.buffer.write(plistlib.dumps(v, sort_keys=False))\n";
    const Task::Result python = Run({"python3", "-c", QString::fromStdString(script)});
    ASSERT_EQ(python.exitStatus, 0);
    const std::optional<QVariant> value = PropertyList::read(python.output);
    ASSERT_TRUE(value) << python.output.constData();
    EXPECT_EQ(*value, Sample());
}

// Sends a document through another program and back: it reads the written XML, turns it into the
// binary form, and writes XML again from that. The value compared at the end has thus passed
// through that program's reader and writer twice.
TEST_F(PropertyListPeers, PlistutilConvertsOurOutputToBinaryAndBack) {
    const std::filesystem::path xml =
        dir.WriteFile("in.plist", PropertyList::write(Sample())->toStdString());
    const std::filesystem::path binary = dir.Path() / "out.bplist";
    const std::filesystem::path again = dir.Path() / "again.plist";
    ASSERT_EQ(Run({"plistutil", "-i", xml.c_str(), "-o", binary.c_str(), "-f", "bin"}).exitStatus,
              0);
    // A binary property list starts with "bplist". Without this check a step that merely copied
    // the XML would pass unnoticed.
    ASSERT_EQ(testsupport::ReadFile(binary).substr(0, 6), "bplist");
    ASSERT_EQ(Run({"plistutil", "-i", binary.c_str(), "-o", again.c_str(), "-f", "xml"}).exitStatus,
              0);
    const std::optional<QVariant> value =
        PropertyList::read(QByteArray::fromStdString(testsupport::ReadFile(again)));
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, Sample());
}

}  // namespace
