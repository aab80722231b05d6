// A panel's answer asks the file system on a worker. While the file system is held (a busy
// disc, a network folder gone away) the panel goes on answering events; it answers once it has
// heard; a Cancel ends it at once and passes over the answer that comes late; of two accepts
// the later one counts.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Panels/FilePanelDialog.h"
#include "Platform/Kit/Widgets/Panels/FolderModel.h"
#include "Platform/Kit/Widgets/Panels/PathFacts.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

namespace {

using namespace platform::kit;

// A file system whose every answer waits until it is let go.
class HeldFileSystem {
  public:
    HeldFileSystem()
        : previous_(setPathFactsSource([this](const QString& path) { return Answer(path); })) {}
    ~HeldFileSystem() {
        LetGo();
        setPathFactsSource(previous_);
        // The workers still asking hold this object.
        testsupport::pumpUntil([] { return liveWorkers() == 0; });
    }
    void LetGo() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            held_ = false;
        }
        letGo_.notify_all();
    }
    int asked() const { return asked_.load(); }

  private:
    PathFacts Answer(const QString& path) {
        ++asked_;
        std::unique_lock<std::mutex> lock(mutex_);
        letGo_.wait(lock, [this] { return !held_; });
        const QFileInfo info(path);
        return {info.exists(), info.isDir()};
    }

    PathFactsSource previous_;
    std::mutex mutex_;
    std::condition_variable letGo_;
    bool held_ = true;
    std::atomic<int> asked_{0};
};

// Counts the message boxes a panel shows (a refusal, a question) and answers each with OK.
class BoxWatch {
  public:
    BoxWatch() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++shown_;
                box->accept();
            }
        });
        timer_.start(5);
    }
    int shown() const { return shown_; }

  private:
    QTimer timer_;
    int shown_ = 0;
};

class PanelCheckTest : public ::testing::Test {
  protected:
    // A panel over the test's folder, listed, its endings counted.
    void Show(FilePanelDialog& dialog) {
        dialog.setDirectory(QString::fromStdString(dir.Path().string()));
        QObject::connect(&dialog, &QDialog::finished, [this](int result) {
            ++ended;
            lastResult = result;
        });
        dialog.show();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return !dialog.model()->isLoading(); }));
    }
    QString Path(const char* name) const {
        return QString::fromStdString((dir.Path() / name).string());
    }
    // The event loop runs: a timer's event comes through.
    static bool LoopRuns() {
        bool ticked = false;
        QTimer::singleShot(0, [&ticked] { ticked = true; });
        return testsupport::pumpUntil([&ticked] { return ticked; });
    }

    testsupport::TempDir dir;
    int ended = 0;
    int lastResult = -1;
};

TEST_F(PanelCheckTest, ASaveWaitsForTheFileSystemWithoutHoldingTheWindow) {
    FilePanelDialog dialog(true);
    Show(dialog);
    HeldFileSystem held;
    dialog.nameField()->setText(QStringLiteral("Disc.qrz"));
    dialog.accept();
    EXPECT_TRUE(dialog.isChecking());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return held.asked() > 0; }));
    EXPECT_TRUE(LoopRuns());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(ended, 0);

    held.LetGo();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return ended > 0; }));
    EXPECT_EQ(lastResult, QDialog::Accepted);
    EXPECT_EQ(dialog.selectedFiles(), QStringList{Path("Disc.qrz")});
}

TEST_F(PanelCheckTest, ACancelEndsThePanelAtOnceAndItsLateAnswerIsPassedOver) {
    std::ofstream(dir.Path() / "taken.qrz") << "x";
    FilePanelDialog dialog(true);
    Show(dialog);
    BoxWatch boxes;
    {
        HeldFileSystem held;
        dialog.nameField()->setText(QStringLiteral("taken.qrz"));
        dialog.accept();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return held.asked() > 0; }));
        dialog.reject();
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(lastResult, QDialog::Rejected);
        EXPECT_FALSE(dialog.isChecking());
    }  // let go, and every worker done
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(boxes.shown(), 0);  // no question about replacing the file
    EXPECT_TRUE(dialog.selectedFiles().isEmpty());
}

// A name that is refused, replaced before the file system answered: only the second counts.
TEST_F(PanelCheckTest, OfTwoAcceptsTheLaterCounts) {
    std::ofstream(dir.Path() / "a.iso") << "x";
    FilePanelDialog dialog(false);
    Show(dialog);
    BoxWatch boxes;
    {
        HeldFileSystem held;
        dialog.nameField()->setText(QStringLiteral("missing.iso"));
        dialog.accept();
        dialog.nameField()->setText(QStringLiteral("a.iso"));
        dialog.accept();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return held.asked() >= 2; }));
        held.LetGo();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return ended > 0; }));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(lastResult, QDialog::Accepted);
    EXPECT_EQ(boxes.shown(), 0);
    EXPECT_EQ(dialog.selectedFiles(), QStringList{Path("a.iso")});
}

}  // namespace
