// The file panels' folder reading, on its worker: the rows are always those of the last folder
// asked for, and a model that goes mid-read leaves the worker to end alone.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Panels/FolderModel.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

namespace {

using platform::kit::FolderModel;

void Fill(const std::filesystem::path& folder, int files) {
    std::filesystem::create_directories(folder);
    for (int i = 0; i < files; ++i)
        std::ofstream(folder / ("f" + std::to_string(i))) << i;
}

QString Text(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

TEST(FolderModelTest, TheRowsAreThoseOfTheLastFolderAskedFor) {
    testsupport::TempDir dir;
    Fill(dir.Path() / "a", 3);
    Fill(dir.Path() / "b", 5);
    FolderModel model;
    int loaded = 0;
    model.setOnLoaded([&] { ++loaded; });
    model.setFolder(Text(dir.Path() / "a"));
    model.setFolder(Text(dir.Path() / "b"));
    EXPECT_TRUE(model.isLoading());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !model.isLoading(); }));
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.folder(), Text(dir.Path() / "b"));
    // The first read's answer, if it came at all, was passed over.
    ASSERT_TRUE(testsupport::pumpUntil([] { return platform::kit::liveWorkers() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(model.rowCount(), 5);

    model.setFolder(Text(dir.Path() / "missing"));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !model.isLoading(); }));
    EXPECT_FALSE(model.isReadable());
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(FolderModelTest, AModelGoneMidReadLeavesItsWorkerToEndAlone) {
    testsupport::TempDir dir;
    Fill(dir.Path() / "many", 2000);
    for (int round = 0; round < 5; ++round) {
        auto* model = new FolderModel;
        model->setFolder(Text(dir.Path() / "many"));
        delete model;
    }
    ASSERT_TRUE(testsupport::pumpUntil([] { return platform::kit::liveWorkers() == 0; }));
    QCoreApplication::processEvents();
}

}  // namespace
