#include "Platform/Kit/Core/Resources/Bundle.h"

#include <gtest/gtest.h>

#include <QDir>

#include "tests/support/TempDir.h"

namespace {

using platform::kit::Bundle;

class BundleTest : public ::testing::Test {
  protected:
    QString Path(const char* relative) const {
        return QString::fromStdString((dir.Path() / relative).string());
    }
    testsupport::TempDir dir;
};

TEST_F(BundleTest, StringTablesComeFromThePreferredLanguageWithEnglishLast) {
    dir.WriteFile("res/Strings/en/GUIMsgs.strings", "\"All\" = \"All\";\n\"OK\" = \"OK\";");
    dir.WriteFile("res/Strings/de/GUIMsgs.strings", "\"All\" = \"Alle\";");
    dir.WriteFile("res/Strings/en/EngineErrorMsgs.strings", "\"-1171\" = \"Not open\";");
    const Bundle bundle(Path("res"), Path("user"), {"de_DE", "de"});
    EXPECT_EQ(bundle.localizedString("All", "GUIMsgs"), "Alle");
    EXPECT_EQ(bundle.localizedString("OK", "GUIMsgs"), "OK");  // the German table lacks it
    EXPECT_EQ(bundle.localizedString("-1171", "EngineErrorMsgs"), "Not open");
    EXPECT_EQ(bundle.localizedString("NoSuchKey", "NoSuchTable"), "NoSuchKey");
    EXPECT_EQ(bundle.localizedString("Reason", ""), "Reason");
}

TEST_F(BundleTest, ResourcesAreFoundInTheUsersFolderFirst) {
    dir.WriteFile("res/Vuro32.bdb", "shipped");
    dir.WriteFile("res/vcd_bkg", "picture");
    const Bundle bundle(Path("res"), Path("user"), {});
    EXPECT_EQ(bundle.pathForResource("Vuro32", "bdb"), Path("res/Vuro32.bdb"));
    EXPECT_EQ(bundle.pathForResource("vcd_bkg", ""), Path("res/vcd_bkg"));
    dir.WriteFile("user/Vuro32.bdb", "downloaded");
    EXPECT_EQ(bundle.pathForResource("Vuro32", "bdb"), Path("user/Vuro32.bdb"));
    EXPECT_TRUE(bundle.pathForResource("Missing", "png").isNull());
}

TEST_F(BundleTest, InformationTableAnswersTheProjectVersion) {
    const Bundle bundle(Path("res"), Path("user"), {});
    EXPECT_FALSE(bundle.infoValue("CFBundleVersion").toString().isEmpty());
    EXPECT_FALSE(bundle.infoValue("NoSuchKey").isValid());
}

TEST_F(BundleTest, ResourceFolderComesFromTheEnvironmentFirst) {
    qputenv(Bundle::kResourcesVariable, Path("elsewhere").toUtf8());
    EXPECT_EQ(Bundle::locateResources(), Path("elsewhere"));
    qunsetenv(Bundle::kResourcesVariable);
    EXPECT_TRUE(Bundle::locateResources().isNull());  // no Resources beside the test program
}

}  // namespace
