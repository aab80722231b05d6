// Project documents: what a save writes and keeps, what an open takes, the DVD-Video switch,
// and the File menu's document items.

#include <gtest/gtest.h>

#include <QAction>
#include <QFileInfo>
#include <QMenuBar>

#include "GUI/Chooser/TTLayoutWinCtlr.h"
#include "GUI/Documents/DocumentTypes.h"
#include "GUI/Project/LayoutFileIO.h"
#include "Platform/Kit/Core/Tasks/Task.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "tests/GUI/DataLayout/DataLayoutFixture.h"

namespace datalayouttest {
namespace documentstest {

using platform::kit::DocumentController;
using platform::kit::PanelAnswer;
using platform::kit::PanelResponder;
using platform::kit::Task;

// The keys of the property list at `path` as plistlib reads them, sorted and joined by ",";
// empty when the file is no property list.
std::string PlistKeys(const QString& path) {
    // Gives an empty string as well when python3 fails or the signature is missing or different,
    // because the script then ends with a non-zero status. Keys sort by character code, so "CDROM
    // XA" comes before "Destination Model".
    Task::Options options;
    options.captureOutput = true;
    const Task::Result python =
        Task::run({QStringLiteral("python3"), QStringLiteral("-c"),
                   QStringLiteral("import plistlib, sys\n"
                                  "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
                                  "assert d['Signature'] == 'VYR PYQ 9988', d\n"
                                  "print(','.join(sorted(d)), end='')\n"),
                   path},
                  options);
    return python.exitStatus == 0 ? python.output.toStdString() : std::string();
}

class DocumentsTest : public DataLayoutFixture {
  protected:
    // Null when the controller made no document or one of another class, so the tests check the
    // result before using it.
    DataOutlineDoc* NewDataDocument() {
        return dynamic_cast<DataOutlineDoc*>(NewDocument(QStringLiteral("Data CD")));
    }
    // Triggers the File menu item `key` of `document`'s window.
    static void Choose(DataOutlineDoc* document, const char* key) {
        // The item is found by its object name, not its visible text. A missing item ends only
        // this helper: the calling test records the failure and goes on.
        QAction* item =
            document->layoutWindow()->window()->findChild<QAction*>(QString::fromLatin1(key));
        ASSERT_NE(item, nullptr) << key;
        item->trigger();
    }
};

TEST_F(DocumentsTest, ANewDataDiscSavedAtOnceHoldsTheSignatureAndTheWindowsKeysOnly) {
    EXPECT_EQ(gui::documentTypeExtensions(QStringLiteral("Data CD")),
              QStringList{QStringLiteral("qmdata")});
    EXPECT_EQ(gui::documentTypeExtensions(QStringLiteral("CD Copy")),
              QStringList{QStringLiteral("cdcp")});
    DataOutlineDoc* document = NewDataDocument();
    ASSERT_NE(document, nullptr);
    ASSERT_NE(document->layoutWindow(), nullptr);
    EXPECT_EQ(document->layoutFile(), nullptr);
    const QString path = PathOf("new.qmdata");
    // Answers the save panel with OK and this path. It has to outlive the wait below, because the
    // save reports its end through the callback.
    PanelResponder answers({PanelAnswer{platform::kit::kOKButton, {path}}});
    bool saved = false;
    document->saveDocumentAs([&saved](bool ok) { saved = ok; });
    Until([&saved] { return saved; }, "the save ended");
    // The window adds the title alone, so anything else in this list would be a key that the save
    // wrote on its own.
    EXPECT_EQ(PlistKeys(path), "Signature,Title");
    Task::Options options;
    options.captureOutput = true;
    // PlistKeys returns key names only; this second reader shows the values, among them the title
    // a new disc has before anyone names it.
    const Task::Result plistutil = Task::run({QStringLiteral("plistutil"), QStringLiteral("-i"),
                                              path, QStringLiteral("-f"), QStringLiteral("xml")},
                                             options);
    ASSERT_EQ(plistutil.exitStatus, 0);
    EXPECT_TRUE(plistutil.output.contains("<string>VYR PYQ 9988</string>"));
    EXPECT_TRUE(plistutil.output.contains("<string>Untitled</string>"));
}

TEST_F(DocumentsTest, AKeyTheWindowDoesNotWriteAgainIsGoneAfterASaveAndEachSaveKeepsOneRecord) {
    // The record starts with seven keys. The window's saveLayout sets just the title, so the five
    // for XA and the destination drive must be gone after a save, which shows that saving starts
    // from a new record and does not edit the loaded one.
    LayoutFileIO record;
    record.SetTitle(QStringLiteral("Old"));
    record.SetWriteXA(true);
    record.SetDstDeviceModelVersionImagePath(QStringLiteral("VENDOR"), QStringLiteral("MODEL"),
                                             QStringLiteral("1.0"), QStringLiteral("/x.qrz"));
    const QString path = QString::fromStdString(
        dir.WriteFile("old.qmdata", record.XMLData()->toStdString()).string());
    EXPECT_EQ(PlistKeys(path),
              "CDROM XA,Destination Model,Destination Path,Destination Vendor,"
              "Destination Version,Signature,Title");
    auto* document = dynamic_cast<DataOutlineDoc*>(OpenDocument(path));
    ASSERT_NE(document, nullptr);
    // Weak, so that the test itself keeps no record alive; a shared pointer here or in `first`
    // would spoil the checks on expiry and use count at the end.
    const std::weak_ptr<LayoutFileIO> read = document->layoutFile();
    ASSERT_FALSE(read.expired());

    bool saved = false;
    document->saveDocument([&saved](bool ok) { saved = ok; });
    Until([&saved] { return saved; }, "the save ended");
    EXPECT_EQ(PlistKeys(path), "Signature,Title");
    // The document holds the record it wrote; the window still holds the one it loaded.
    const std::weak_ptr<LayoutFileIO> first = document->layoutFile();
    // Both sides are compared through lock(), which gives null for an expired record. The next
    // check shows that `read` is still alive, held by the window.
    EXPECT_NE(first.lock(), read.lock());
    EXPECT_EQ(document->layoutWindow()->firstLayoutFile, read.lock());

    // Without the reset, the wait below would end at once on the first save's result.
    saved = false;
    document->saveDocument([&saved](bool ok) { saved = ok; });
    Until([&saved] { return saved; }, "the second save ended");
    EXPECT_TRUE(first.expired());  // one record at a time
    // The window holds the loaded record and not this one, so the document's own reference is the
    // only one.
    EXPECT_EQ(document->layoutFile().use_count(), 1);
}

// A damaged project is refused rather than opened empty under its name, where a save would
// write over what may still be recovered; the file stays as it was, and the alert says why.
TEST_F(DocumentsTest, AFileThatIsNoPropertyListOfADictionaryIsRefusedAndLeftAsItIs) {
    const std::string project =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>Signature</key><string>VYR PYQ 9988</string><key>Title</key><string>Disc</string>"
        "</dict></plist>\n";
    const char* damaged = "it is not a project file, or it is damaged.";
    // `what` also becomes part of the file name, so it must differ from case to case. The random
    // bytes contain zeros, hence the explicit length of 12: without it the string would end at the
    // first zero, after 8 bytes. The long title has 1048577 characters, one over the limit, and is
    // the only case refused with a different reason.
    const struct {
        const char* what;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"random bytes", std::string("\x89PNG\r\n\x1a\n\x00\x00\xff\xfe", 12), damaged},
        {"text", "not a property list", damaged},
        {"an empty file", "", damaged},
        {"a truncated project", project.substr(0, project.size() / 2), damaged},
        {"an array at the top", "<?xml version=\"1.0\"?><plist><array/></plist>", damaged},
        {"a title of a million characters and one",
         "<?xml version=\"1.0\"?><plist><dict><key>Title</key><string>" +
             std::string(LayoutFileIO::kMaxStringChars + 1, 't') + "</string></dict></plist>",
         "it holds a text of more than 1048576 characters, longer than any a project holds."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path file =
            dir.WriteFile(std::string("damaged ") + c.what + ".qmdata", c.bytes);
        const QString path = QString::fromStdString(file.string());
        // The alerts add up over the loop, so each case counts from here and must add exactly one.
        const size_t shown = alerts.shown().size();
        EXPECT_EQ(OpenDocument(path), nullptr);
        ASSERT_EQ(alerts.shown().size(), shown + 1);
        EXPECT_EQ(alerts.shown().back().title, QStringLiteral("The document could not be opened."));
        EXPECT_EQ(alerts.shown().back().message,
                  QStringLiteral("\"%1\" could not be read: %2").arg(path, c.why));
        // Compares with the bytes written above, so a refused open that rewrote or emptied the
        // file would show.
        EXPECT_EQ(testsupport::ReadFile(file), c.bytes);
    }
    // A refused file must not leave a half-opened document in the controller's list either.
    EXPECT_TRUE(DocumentController::shared().documents().empty());
}

TEST_F(DocumentsTest, AWellFormedProjectOpensWithOrWithoutASignature) {
    // The key texts are 0, 41 and 44 characters long, which gives the files the separate names
    // plain0, plain41 and plain44. A text added here needs a length of its own, or it would
    // overwrite another case's file.
    for (const char* keys : {"", "<key>Title</key><string>Old Disc</string>",
                             "<key>Signature</key><string>another</string>"}) {
        SCOPED_TRACE(keys);
        const QString path = QString::fromStdString(
            dir.WriteFile("plain" + std::to_string(std::strlen(keys)) + ".qmdata",
                          std::string("<?xml version=\"1.0\"?><plist><dict>") + keys +
                              "</dict></plist>")
                .string());
        auto* document = dynamic_cast<DataOutlineDoc*>(OpenDocument(path));
        ASSERT_NE(document, nullptr);
        ASSERT_NE(document->layoutWindow(), nullptr);
        // loadedFormat is -1 until loadLayout runs, so 2 proves that the record reached the
        // window. None of these files names a format, so 2 is what a record without one answers.
        EXPECT_EQ(document->layoutWindow()->loadedFormat, 2);
        ASSERT_NE(document->layoutFile(), nullptr);
        // Holds for the empty dictionary too: having no keys is different from having no
        // dictionary.
        EXPECT_TRUE(document->layoutFile()->hasDictionary());
    }
    EXPECT_TRUE(alerts.shown().empty());
}

TEST_F(DocumentsTest, ADocumentWithoutWindowIgnoresTheVideoSwitchAndSavesNothing) {
    // Made directly and not through the controller, so no window is ever created for it.
    DataOutlineDoc document;
    document.setAsVideoTSDoc();  // nothing to pass it to
    EXPECT_EQ(document.layoutWindow(), nullptr);
    EXPECT_FALSE(document.dataOfType(QStringLiteral("Data CD")).has_value());
    ASSERT_NE(document.layoutFile(), nullptr);  // replaced all the same
    // The title is written by the window's saveLayout. With no window nothing sets it, and the new
    // record stays without one.
    EXPECT_EQ(document.layoutFile()->Title(), std::nullopt);
}

TEST_F(DocumentsTest, TheChoosersDVDVideoItemReachesTheWindowAfterItsLayoutWasBuilt) {
    gui::TTLayoutWinCtlr chooser;
    chooser.newTSVideoCDLayout();
    // The chooser is not asked for the document it makes; it is picked up as the controller's
    // current one.
    auto* document = dynamic_cast<DataOutlineDoc*>(DocumentController::shared().currentDocument());
    ASSERT_NE(document, nullptr);
    DataOutlineWinCtlr* window = document->layoutWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->videoTSCalls, 1);
    EXPECT_TRUE(window->awokeAtVideoTS);
    // The window passes the switch on only if its model exists at that moment. A switch that came
    // before the layout was built would be counted, but the model would still say false here.
    EXPECT_TRUE(window->outline()->isDVDVideo());
}

TEST_F(DocumentsTest, TheFileMenuOpensSavesAndClosesTheFrontDocument) {
    LayoutFileIO record;
    record.SetTitle(QStringLiteral("Saved"));
    const QString saved = QString::fromStdString(
        dir.WriteFile("saved.qmdata", record.XMLData()->toStdString()).string());
    DataOutlineDoc* back = NewDataDocument();
    DataOutlineDoc* front = NewDataDocument();
    ASSERT_NE(back, nullptr);
    ASSERT_NE(front, nullptr);
    // The rest of the test depends on this order: the items are chosen in the menu of `back` but
    // must act on `front`, the document made last.
    ASSERT_EQ(DocumentController::shared().currentDocument(), front);

    // Save As... writes the front document under the name chosen.
    const QString frontPath = PathOf("front.qmdata");
    {
        // Lives only for this block, so its answer serves the Save As panel and the Open panel
        // further down gets its own.
        PanelResponder answers({PanelAnswer{platform::kit::kOKButton, {frontPath}}});
        Choose(back, "Save As Menu Item");  // any window's menu: the front document
        Until([&] { return front->fileName() == frontPath; }, "the front document was saved");
    }
    // Shows that the save did not go to the document whose menu was used.
    EXPECT_TRUE(back->fileName().isEmpty());
    EXPECT_EQ(PlistKeys(frontPath), "Signature,Title");

    // Save writes it again in place.
    QFile::remove(frontPath);
    // With the old file removed, its return can only come from this save. No panel answer is set
    // up, because the document already has a name to save under.
    Choose(back, "Save Menu Item");
    Until([&] { return QFileInfo::exists(frontPath); }, "the front document was saved again");
    // One panel at a time on a window: the Open waits until the save's sheet is down.
    Until([&] { return front->window()->attachedSheet() == nullptr; }, "the save ended");

    // Open... takes the chosen file; the document opened becomes the front one.
    {
        PanelResponder answers({PanelAnswer{platform::kit::kOKButton, {saved}}});
        Choose(back, "Open Menu Item");
        // Two documents were open before, so the third is the chosen file.
        Until([] { return DocumentController::shared().documents().size() == 3; },
              "the chosen file opened");
    }
    auto* opened = dynamic_cast<DataOutlineDoc*>(DocumentController::shared().currentDocument());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->fileName(), saved);
    EXPECT_EQ(DocumentController::shared().documents().size(), 3u);

    // Close closes the front document only.
    Choose(back, "Close Menu Item");
    // The file just opened is in front, so it is the one that closes and the count falls from
    // three to two.
    Until([] { return DocumentController::shared().documents().size() == 2; },
          "the front document closed");
    // Only `front` and `back` are looked up, by pointer. `opened` is not used again, since its
    // document has been closed.
    const std::vector<platform::kit::Document*> left = DocumentController::shared().documents();
    EXPECT_NE(std::find(left.begin(), left.end(), front), left.end());
    EXPECT_NE(std::find(left.begin(), left.end(), back), left.end());
}

}  // namespace documentstest
}  // namespace datalayouttest
