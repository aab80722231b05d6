/*
 * Checks UserDefaults against a store file in a temporary folder: which values answer, what is
 * written, and what happens to damaged files and failed writes. Values go in through the setters,
 * reach the file through synchronize() and flush(), and are read back by Stored(), which parses
 * the file without going through UserDefaults. Registered values act as a fallback and are not
 * written. Two outside programs read the file as well, to show that it is an ordinary property
 * list.
 */
#include "Platform/Kit/Core/Defaults/UserDefaults.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QFile>
#include <QPoint>

#include <csignal>

#include "Base/Diagnostics.h"
#include "Platform/Kit/Core/PropertyList/PropertyList.h"
#include "Platform/Kit/Core/Tasks/Task.h"
#include "tests/support/TempDir.h"

namespace {

using platform::kit::PropertyList;
using platform::kit::Task;
using platform::kit::UserDefaults;

// The store written while files may grow to `bytes` at most (as on a full disk).
bool SynchronizeWithFileSizeLimit(UserDefaults& defaults, rlim_t bytes) {
    // By default, going over the file-size limit kills the process with this signal. Ignored, it
    // lets the write fail with an error that the store can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    // Lowers the soft limit and leaves the hard one alone, so an unprivileged process may raise it
    // again afterwards.
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
    // flush() must run under the limit too, since a small store may not reach the disk before
    // then. If synchronize() fails, flush() is skipped.
    const bool written = defaults.synchronize() && defaults.flush();
    // The limit holds for the whole process, so it is put back before anything else writes a file.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, SIG_DFL);
    return written;
}

class UserDefaultsTest : public ::testing::Test {
  protected:
    QString StorePath() const { return QString::fromStdString((dir.Path() / "defaults.plist")); }
    // Gives an invalid QVariant when the file is missing or can't be parsed, so a comparison with
    // an expected dictionary then fails.
    QVariant Stored() const {
        QFile file(StorePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return PropertyList::read(file.readAll()).value_or(QVariant());
    }
    static QVariantMap Registered() {
        return {{"Cache Size Button", 2048},
                {"CDDB Checking Switch", true},
                {"Data Filter List", QStringList{"All", "doc", "txt", "Edit..."}},
                {"Fill Progress Color", UserDefaults::colorData(0xFF0000FF)}};
    }

    engine::ScopedDiagSink quiet{nullptr};
    // GoogleTest builds a new fixture for each test, so every test starts with its own folder.
    testsupport::TempDir dir;
};

TEST_F(UserDefaultsTest, RegisteredValuesAnswerUntilTheUserSetsOneAndAgainAfterRemoval) {
    UserDefaults defaults(StorePath());
    defaults.registerDefaults(Registered());
    EXPECT_EQ(defaults.integerForKey("Cache Size Button"), 2048);
    EXPECT_TRUE(defaults.boolForKey("CDDB Checking Switch"));
    // A key that is neither registered nor set reads as false.
    EXPECT_FALSE(defaults.boolForKey("Overburn Enable/Disable Switch"));
    EXPECT_EQ(defaults.colorForKey("Fill Progress Color"), 0xFF0000FFu);
    EXPECT_EQ(defaults.stringArrayForKey("Data Filter List")->size(), 4);
    // The array readers return an optional, which tells an absent key from an empty list.
    EXPECT_FALSE(defaults.arrayForKey("Array of Unselected Drives"));

    defaults.setIntegerForKey(4096, "Cache Size Button");
    defaults.setObjectForKey(QStringList{"Backup"}, "Array of Unselected Drives");
    EXPECT_EQ(defaults.integerForKey("Cache Size Button"), 4096);
    ASSERT_TRUE(defaults.synchronize());
    ASSERT_TRUE(defaults.flush());
    // The file holds the two values that were set and none of the registered ones. The string list
    // comes back as a general list.
    EXPECT_EQ(Stored(),
              QVariant(QVariantMap{{"Cache Size Button", 4096},
                                   {"Array of Unselected Drives", QVariantList{"Backup"}}}));

    defaults.removeObjectForKey("Cache Size Button");
    defaults.removeObjectForKey("Array of Unselected Drives");
    // Removing the user's 4096 uncovers the registered 2048 again, while a key without a
    // registered value becomes absent.
    EXPECT_EQ(defaults.integerForKey("Cache Size Button"), 2048);
    EXPECT_FALSE(defaults.arrayForKey("Array of Unselected Drives"));
    ASSERT_TRUE(defaults.synchronize());
    ASSERT_TRUE(defaults.flush());
    // With nothing set, the file is an empty dictionary; it isn't deleted.
    EXPECT_EQ(Stored(), QVariant(QVariantMap()));
}

TEST_F(UserDefaultsTest, KindsAnswerAsTheirReadersExpect) {
    UserDefaults defaults(StorePath());
    defaults.setObjectForKey(QStringLiteral("12"), "text");
    defaults.setObjectForKey(QVariantList{QStringLiteral("a"), 1}, "mixed");
    defaults.setObjectForKey(QByteArray("#zz"), "badColor");
    // Readers convert where it makes sense: the text "12" answers as the number 12, as true and as
    // itself.
    EXPECT_EQ(defaults.integerForKey("text"), 12);
    EXPECT_TRUE(defaults.boolForKey("text"));
    EXPECT_EQ(defaults.stringForKey("text"), "12");
    EXPECT_TRUE(defaults.stringForKey("mixed").isNull());
    EXPECT_TRUE(defaults.arrayForKey("mixed"));
    // One element that isn't a string is enough to refuse the whole list as a string array, though
    // arrayForKey() still gives it.
    EXPECT_FALSE(defaults.stringArrayForKey("mixed"));
    EXPECT_TRUE(defaults.dataForKey("text").isNull());
    // Colours are stored as bytes such as "#FF123456"; "#zz" has no valid digits and gives no
    // colour.
    EXPECT_FALSE(defaults.colorForKey("badColor"));
    // A point isn't a property list type, so the setter returns false and the key stays absent.
    EXPECT_FALSE(defaults.setObjectForKey(QVariant::fromValue(QPoint()), "point"));
    EXPECT_FALSE(defaults.objectForKey("point").isValid());
}

TEST_F(UserDefaultsTest, KeysAreOpaqueAndOtherReadersSeeTheSameStringsAndKinds) {
    {
        UserDefaults defaults(StorePath());
        defaults.setBoolForKey(true, "Overburn Enable/Disable Switch");
        defaults.setIntegerForKey(3, "MP3 Encoding: Quality Setting");
        // "a//b" and "a/b" must stay two keys; treating the slash as a path separator could merge
        // them.
        defaults.setObjectForKey(QStringLiteral("double"), "a//b");
        defaults.setObjectForKey(QStringLiteral("single"), "a/b");
        defaults.setColorForKey(0xFF123456, "Text Color Well");
        // No flush() here: the store is destroyed at the end of the scope, and a new one on the
        // same path must still see every value.
        ASSERT_TRUE(defaults.synchronize());
    }
    UserDefaults reread(StorePath());
    EXPECT_TRUE(reread.boolForKey("Overburn Enable/Disable Switch"));
    // The part before the slash isn't a key or a group of its own.
    EXPECT_FALSE(reread.objectForKey("Overburn Enable").isValid());
    EXPECT_EQ(reread.integerForKey("MP3 Encoding: Quality Setting"), 3);
    EXPECT_EQ(reread.stringForKey("a//b"), "double");
    EXPECT_EQ(reread.stringForKey("a/b"), "single");
    EXPECT_EQ(reread.colorForKey("Text Color Well"), 0xFF123456u);

    // Entries are sorted by key, with capitals before small letters and "a//b" before "a/b",
    // because a slash sorts before "b". The type names matter: a switch must be a real bool and
    // not the integer 1.
    const char* expected =
        "[('MP3 Encoding: Quality Setting', 'int', '3'), "
        "('Overburn Enable/Disable Switch', 'bool', 'True'), "
        "('Text Color Well', 'bytes', \"b'#FF123456'\"), ('a//b', 'str', 'double'), "
        "('a/b', 'str', 'single')]\n";
    // Bytes are printed with repr() and other values with str(), so the colour appears as
    // b'#FF123456' inside the expected text.
    const std::string script =
        "import plistlib, sys\n"
        "v = plistlib.load(open(sys.argv[1], 'rb'))\n"
        "print(sorted((k, type(x).__name__, repr(x) if isinstance(x, bytes) else str(x))"
        " for k, x in v.items()))\n";
    Task::Options capture;
    capture.captureOutput = true;
    const Task::Result python =
        Task::run({"python3", "-c", QString::fromStdString(script), StorePath()}, capture);
    ASSERT_EQ(python.exitStatus, 0);
    EXPECT_EQ(python.output.toStdString(), expected);

    // plistutil re-reads the file on its own and writes what it understood.
    const Task::Result plistutil =
        Task::run({"plistutil", "-i", StorePath(), "-f", "xml"}, capture);
    ASSERT_EQ(plistutil.exitStatus, 0);
    // Compares whole values, so a key or kind that plistutil understood differently would show.
    EXPECT_EQ(PropertyList::read(plistutil.output), Stored());
    for (const char* line : {"<key>a//b</key>", "<key>a/b</key>", "<true/>", "<integer>3</integer>",
                             "<key>Overburn Enable/Disable Switch</key>"})
        EXPECT_TRUE(plistutil.output.contains(line)) << line;
}

TEST_F(UserDefaultsTest, ADamagedStoreIsSetAsideAndRegisteredValuesStillAnswer) {
    const std::string damaged = "<?xml version=\"1.0\"?><plist><dict><key>Cache";
    dir.WriteFile("defaults.plist", damaged);
    // The first set-aside name is already taken, so the new damaged file must go to
    // "defaults.plist.damaged-1" and leave the earlier one alone.
    dir.WriteFile("defaults.plist.damaged", "an earlier one");
    UserDefaults defaults(StorePath());
    defaults.registerDefaults(Registered());
    EXPECT_EQ(defaults.integerForKey("Cache Size Button"), 2048);
    // The damaged file was moved and not copied, which leaves the path free for a new store.
    EXPECT_FALSE(QFile::exists(StorePath()));
    EXPECT_EQ(testsupport::ReadFile(dir.Path() / "defaults.plist.damaged-1"), damaged);
    EXPECT_EQ(testsupport::ReadFile(dir.Path() / "defaults.plist.damaged"), "an earlier one");

    defaults.setBoolForKey(false, "CDDB Checking Switch");
    ASSERT_TRUE(defaults.synchronize());
    ASSERT_TRUE(defaults.flush());
    // The new file starts from nothing and holds just the value set after the damage.
    EXPECT_EQ(Stored(), QVariant(QVariantMap{{"CDDB Checking Switch", false}}));
}

TEST_F(UserDefaultsTest, AStoreThatIsNotADictionaryIsSetAside) {
    // A well-formed property list whose top level is a list. It parses, but it has no keys to look
    // up, so it is set aside like a damaged one.
    dir.WriteFile("defaults.plist", PropertyList::write(QVariantList{1})->toStdString());
    UserDefaults defaults(StorePath());
    EXPECT_FALSE(defaults.objectForKey("0").isValid());
    EXPECT_TRUE(QFile::exists(StorePath() + ".damaged"));
}

// A write cut short by the file-size limit (root ignores permissions) must not be committed.
TEST_F(UserDefaultsTest, AFailedWriteLeavesThePreviousFileWhole) {
    UserDefaults defaults(StorePath());
    defaults.setIntegerForKey(1, "kept");
    ASSERT_TRUE(defaults.synchronize());
    ASSERT_TRUE(defaults.flush());
    const std::string before = testsupport::ReadFile(StorePath().toStdString());

    // 65536 bytes of data can't fit under the 4096-byte limit used below.
    defaults.setObjectForKey(QByteArray(64 * 1024, 'x'), "big");
    const bool written = SynchronizeWithFileSizeLimit(defaults, 4096);

    EXPECT_FALSE(written);
    EXPECT_EQ(testsupport::ReadFile(StorePath().toStdString()), before);
}

// A small store stays in the write buffer; the disk fills while it is flushed.
TEST_F(UserDefaultsTest, AFailedFlushLeavesThePreviousFileWhole) {
    UserDefaults defaults(StorePath());
    defaults.setIntegerForKey(1, "kept");
    ASSERT_TRUE(defaults.synchronize());
    ASSERT_TRUE(defaults.flush());
    const std::string before = testsupport::ReadFile(StorePath().toStdString());

    defaults.setIntegerForKey(2, "added");
    // 16 bytes are too few even for this small store, so the failure comes although little is
    // written.
    const bool written = SynchronizeWithFileSizeLimit(defaults, 16);

    EXPECT_FALSE(written);
    // The earlier file must be identical byte for byte, neither truncated nor partly replaced.
    EXPECT_EQ(testsupport::ReadFile(StorePath().toStdString()), before);
}

TEST_F(UserDefaultsTest, StandardStoreLivesInTheUsersConfigFolder) {
    // The expected path is built from XDG_CONFIG_HOME as it stands, so the test relies on that
    // variable being set for the run.
    EXPECT_EQ(UserDefaults::standardStorePath(),
              qEnvironmentVariable("XDG_CONFIG_HOME") + "/quillmar/defaults.plist");
    EXPECT_EQ(UserDefaults::standard().storePath(), UserDefaults::standardStorePath());
}

}  // namespace
