/*
 * Checks the program's default settings through a store kept in a temporary folder. Each test
 * starts with the defaults registered on a fresh store, then reads them back by type. One test
 * also writes user values, opens a second store on the same file and removes them there, to show
 * which value wins at each point.
 */
#include <gtest/gtest.h>

#include <QVariant>

#include "GUI/Defaults/ApplicationDefaults.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "tests/support/TempDir.h"

namespace {

using namespace gui;
using platform::kit::UserDefaults;

class ApplicationDefaultsTest : public ::testing::Test {
  protected:
    ApplicationDefaultsTest() : store((dir.Path() / "defaults.plist").c_str()) {
        registerApplicationDefaults(store);
    }
    // Declared before the store because members are built in this order and the store's path comes
    // from it. On the way out the store goes first, while its folder still exists.
    testsupport::TempDir dir;
    UserDefaults store;
};

TEST_F(ApplicationDefaultsTest, AFreshStoreAnswersTheRegisteredValues) {
    const struct {
        QString key;
        qlonglong value;
    } numbers[] = {{PYQCacheSizeKey, 2048},    {PYQDataCDFormatKey, 514}, {PYQMP3BitRateKey, 128},
                   {PYQMP3ChannelKey, 2},      {PYQOverburnSecKey, 30},   {PYQOverburnMinKey, 0},
                   {PYQVerifyDataTypeKey, 0},  {PYQCDDBPortKey, 8880},    {PYQDiscReadyWaitKey, 30},
                   {PYQDiscNotReadyAskKey, 10}};
    for (const auto& c : numbers)
        EXPECT_EQ(store.integerForKey(c.key), c.value) << c.key.toStdString();
    EXPECT_TRUE(store.boolForKey(PYQUseCDDBKey));
    EXPECT_FALSE(store.boolForKey(PYQOverburnKey));
    // False alone would not show whether a value is registered; the invalid object shows that this
    // key has none. The label program below is the opposite case: it reads as empty, yet has a
    // registered value.
    EXPECT_FALSE(store.objectForKey(PYQOverburnKey).isValid());
    EXPECT_EQ(store.stringForKey(PYQDriveDatabaseURLKey), QString());
    EXPECT_EQ(store.stringForKey(PYQCDDBServerKey), QStringLiteral("gnudb.gnudb.org"));
    EXPECT_EQ(store.stringForKey(PYQLabelProgramKey), QString());
    EXPECT_TRUE(store.objectForKey(PYQLabelProgramKey).isValid());
    // Adding or removing a registered default means changing this count.
    EXPECT_EQ(applicationDefaults().size(), 31);
}

TEST_F(ApplicationDefaultsTest, RemovingAUserValueShowsTheRegisteredOneAgain) {
    store.setIntegerForKey(4096, PYQCacheSizeKey);
    store.setObjectForKey(QStringList{QStringLiteral("Backup")}, PYQArrayOfUnselectedDrivesKey);
    // The values must reach the file before the second store opens it.
    ASSERT_TRUE(store.synchronize());
    ASSERT_TRUE(store.flush());
    UserDefaults reread(store.storePath());
    // Registering after the user's 4096 was stored must not replace it; 2048 shows only once the
    // user's value is removed.
    registerApplicationDefaults(reread);
    EXPECT_EQ(reread.integerForKey(PYQCacheSizeKey), 4096);

    reread.removeObjectForKey(PYQCacheSizeKey);
    reread.removeObjectForKey(PYQArrayOfUnselectedDrivesKey);
    EXPECT_EQ(reread.integerForKey(PYQCacheSizeKey), 2048);
    // No default stands behind this key, so removal leaves no list at all.
    EXPECT_FALSE(reread.stringArrayForKey(PYQArrayOfUnselectedDrivesKey).has_value());
}

TEST_F(ApplicationDefaultsTest, ColoursAndFilterListReadBackAsRegistered) {
    // Alpha is the top byte, so 0xFF000000 is opaque black, 0xFFFF0000 red and 0xFF0000FF blue.
    EXPECT_EQ(store.colorForKey(PYQTextColor), std::optional<UserDefaults::Argb>(0xFF000000));
    EXPECT_EQ(store.colorForKey(PYQBorderColor), std::optional<UserDefaults::Argb>(0xFFFF0000));
    EXPECT_EQ(store.colorForKey(PYQFillColor), std::optional<UserDefaults::Argb>(0xFF0000FF));
    const QStringList expected{GuiString(GuiKey("All")), QStringLiteral("doc"),
                               QStringLiteral("txt"), GuiString(GuiKey("Edit..."))};
    EXPECT_EQ(store.stringArrayForKey(PYQDataFilterKey), std::optional<QStringList>(expected));
    // The expected list is itself built with GuiString, so this pins the actual word.
    EXPECT_EQ(expected.front(), QStringLiteral("All"));
}

}  // namespace
