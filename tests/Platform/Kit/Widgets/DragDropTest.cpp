/*
 * Checks what a table puts on a drag and which drags another table takes, by calling the tables'
 * model adapters directly with QMimeData, so no mouse events are needed. The fixture joins two
 * tables to their own data sources: Drag builds the data from one, Drop offers data to the other,
 * and Titles shows what a source then holds. A row drag carries only a process id and a token,
 * which some tests read back or forge; a file drag carries URLs. A new row drag retires the token
 * of the one before, so the order of Drag calls matters.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>
#include <QUrl>

#include <optional>

#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Widgets/DragDrop/Pasteboard.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "tests/Platform/Kit/Widgets/TestSources.h"

namespace {

using namespace platform::kit;
using testsupport::kRowsType;
using testsupport::Row;
using testsupport::RowsSource;

// Writes the two numbers in the order and widths the table's own payload is read back in below, 8
// bytes each; changing either type here would turn every forged case into a malformed one.
QByteArray Payload(qint64 pid, quint64 token) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << pid << token;
    return bytes;
}

class DragDropTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (TableView* table : {&from, &to}) {
            table->addTableColumn({QStringLiteral("Title"), QStringLiteral("Title")});
            table->registerForDraggedTypes({kFilenamesPboardType, kRowsType});
        }
        from.setDataSource(&fromSource);
        to.setDataSource(&toSource);
    }
    // What a drag of `rows` of `from` carries.
    std::unique_ptr<QMimeData> Drag(const QList<int>& rows) {
        QModelIndexList indexes;
        for (int row : rows)
            indexes << from.adapter()->index(row, 0);
        // The caller of mimeData owns the result, so the unique_ptr frees it when the test lets
        // go.
        return std::unique_ptr<QMimeData>(from.adapter()->mimeData(indexes));
    }
    // Asks both adapter calls and expects one answer, so a drop that is refused while hovering
    // can't be accepted on release, nor the reverse. The source may therefore be asked to validate
    // more than once per Drop.
    bool Drop(const QMimeData& data, int row = 0) {
        const bool can = to.adapter()->canDropMimeData(&data, Qt::CopyAction, row, 0, {});
        const bool dropped = to.adapter()->dropMimeData(&data, Qt::CopyAction, row, 0, {});
        EXPECT_EQ(can, dropped);
        return dropped;
    }
    QStringList Titles(const RowsSource& source) {
        QStringList titles;
        for (const Row& row : source.rows)
            titles << row.title;
        return titles;
    }

    // The sources are declared before the tables, so they are destroyed after them and the tables'
    // pointers to them stay good through teardown.
    RowsSource fromSource{{{QStringLiteral("a")}, {QStringLiteral("b")}, {QStringLiteral("c")}}};
    RowsSource toSource{{{QStringLiteral("x")}}};
    TableView from;
    TableView to;
};

TEST_F(DragDropTest, RowsOfOneTableDropIntoAnother) {
    const auto data = Drag({0, 2});
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("application/x-quillmar-PYQ_TestRowsPboardType")));
    ASSERT_TRUE(Drop(*data, 1));
    // Rows 0 and 2 go in at row 1, after "x", and keep their order.
    EXPECT_EQ(Titles(toSource), (QStringList{"x", "a", "c"}));
    // The drag's source is known in this process, from the token.
    DraggingInfo info(*data);
    EXPECT_EQ(info.draggingSource({kRowsType}), &from);
}

TEST_F(DragDropTest, PayloadHoldsNoAddressOnlyOurProcessAndAToken) {
    const auto data = Drag({1});
    const QByteArray payload = data->data(Pasteboard::mimeTypeOf(kRowsType));
    EXPECT_EQ(payload.size(), 16);
    QDataStream in(payload);
    qint64 pid = 0;
    in >> pid;
    EXPECT_EQ(pid, QCoreApplication::applicationPid());
}

TEST_F(DragDropTest, ForeignStaleAndMalformedPayloadsAreRefused) {
    const auto live = Drag({0});
    QDataStream in(live->data(Pasteboard::mimeTypeOf(kRowsType)));
    qint64 pid = 0;
    quint64 token = 0;
    in >> pid >> token;
    // Despite its name this is the drag that stays live; the token read from the first one is the
    // stale one. The first drag's data still exists, so its token is refused because of the newer
    // drag and not because the data is gone.
    const auto stale = Drag({1});  // a newer drag retires the first token
    // If tokens count up by one, token + 1 is the live drag's, so the first case is wrong in its
    // pid alone, and the short and long ones in length alone: 12 bytes cut the token in half, and
    // the added "x" makes 17.
    const struct {
        const char* name;
        QByteArray payload;
    } cases[] = {
        {"another process", Payload(pid + 1, token + 1)},
        {"stale token", Payload(pid, token)},
        {"unknown token", Payload(pid, token + 1000)},
        {"short", Payload(pid, token + 1).left(12)},
        {"long", Payload(pid, token + 1) + "x"},
        {"empty", QByteArray()},
    };
    for (const auto& c : cases) {
        QMimeData data;
        data.setData(Pasteboard::mimeTypeOf(kRowsType), c.payload);
        EXPECT_FALSE(Drop(data)) << c.name;
        EXPECT_FALSE(Pasteboard(data).items(kRowsType)) << c.name;
    }
    EXPECT_EQ(toSource.validations, 0);  // refused before the data source was asked
    // Comes after the validations check because this drop does reach the source. It also shows
    // that the refusals left the live token usable.
    EXPECT_TRUE(Drop(*stale));
}

TEST_F(DragDropTest, FileDropsAreLocalFilesOnly) {
    // One remote URL refuses the whole drop, and a file URL counts as local with no host or with
    // localhost.
    const struct {
        const char* name;
        QList<QUrl> urls;
        bool accepted;
    } cases[] = {
        {"local", {QUrl::fromLocalFile("/music/a.mp3")}, true},
        {"http", {QUrl("http://example.invalid/a.mp3")}, false},
        {"one of two remote", {QUrl::fromLocalFile("/a.mp3"), QUrl("ftp://h/b.mp3")}, false},
        {"remote host", {QUrl("file://server/share/a.mp3")}, false},
        {"localhost", {QUrl("file://localhost/music/b.mp3")}, true},
        {"none", {}, false},
    };
    for (const auto& c : cases) {
        QMimeData data;
        data.setUrls(c.urls);
        EXPECT_EQ(Drop(data), c.accepted) << c.name;
    }
    // Both accepted drops went in at row 0, so the later one stands first.
    EXPECT_EQ(Titles(toSource), (QStringList{"/music/b.mp3", "/music/a.mp3", "x"}));
    Pasteboard written;
    written.setFilenames({QStringLiteral("/a b/c.wav")});
    EXPECT_EQ(Pasteboard(*written.mimeData()).filenames(), QStringList{"/a b/c.wav"});
}

// A file manager sends a name that is not UTF-8 percent-encoded byte by byte: the path the
// drop gives is those bytes, and a drag the program makes sends them so.
TEST_F(DragDropTest, AFileDropKeepsTheBytesOfANameThatIsNotUtf8) {
    QMimeData sent;
    sent.setData(QStringLiteral("text/uri-list"),
                 "file:///music/caf%E9%20%25.wav\r\nfile://localhost/d%C3%A9j%E0/b.mp3\r\n");
    const std::optional<QStringList> paths = Pasteboard(sent).filenames();
    ASSERT_TRUE(paths.has_value());
    ASSERT_EQ(paths->size(), 2);
    // Byte E9 alone is not valid UTF-8 and must survive, while %20 and %25 become a space and a
    // percent sign. In a C++ literal a hex escape takes in every hex digit after it, so it matters
    // that a space follows here.
    EXPECT_EQ(platform::kit::nativePath(paths->at(0)), QByteArray("/music/caf\xE9 %.wav"));
    EXPECT_EQ(platform::kit::nativePath(paths->at(1)), QByteArray("/d\xC3\xA9j\xE0/b.mp3"));
    Pasteboard written;
    written.setFilenames(*paths);
    EXPECT_EQ(Pasteboard(*written.mimeData()).filenames(), paths);
}

TEST_F(DragDropTest, PayloadsOfTypesTheTableDidNotRegisterAreRefused) {
    QMimeData data;
    data.setText(QStringLiteral("plain text"));
    EXPECT_FALSE(Drop(data));
    // The new list replaces the one from SetUp, so file names are no longer accepted. isOurs still
    // holds for the files below, as it doesn't depend on what a table registered.
    to.registerForDraggedTypes({kRowsType});
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/a.mp3")});
    EXPECT_FALSE(Drop(files));
    EXPECT_FALSE(Pasteboard(data).isOurs());
    EXPECT_TRUE(Pasteboard(files).isOurs());
}

TEST_F(DragDropTest, ABusyDataSourceRefusesEveryDrop) {
    toSource.busy = true;
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/a.mp3")});
    EXPECT_FALSE(Drop(files));
    EXPECT_FALSE(Drop(*Drag({0})));
    EXPECT_EQ(toSource.accepted, 0);
    EXPECT_EQ(Titles(toSource), QStringList{"x"});
}

TEST_F(DragDropTest, DropTargetsFollowTheDataSourcesRetargeting) {
    struct Retarget : RowsSource {
        using RowsSource::RowsSource;
        unsigned tableViewValidateDropProposedRowProposedDropOperation(TableView& view,
                                                                       const DraggingInfo&, int,
                                                                       DropOperation) override {
            // Moves the proposal away from row 0, so the accept call must get the changed target
            // and not the row the adapter was given.
            view.setDropRowDropOperation(-1, DropOperation::On);
            return kDragOperationCopy;
        }
        bool tableViewAcceptDropRowDropOperation(TableView&, const DraggingInfo&, int row,
                                                 DropOperation op) override {
            seenRow = row;
            seenOperation = op;
            return true;
        }
        // Starting values differ from the expected -1 and On, so an accept call that never comes
        // fails the test.
        int seenRow = 99;
        DropOperation seenOperation = DropOperation::Above;
    } retarget{{}};
    to.setDataSource(&retarget);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/a.mp3")});
    EXPECT_TRUE(to.adapter()->dropMimeData(&files, Qt::CopyAction, 0, 0, {}));
    EXPECT_EQ(retarget.seenRow, -1);
    EXPECT_EQ(retarget.seenOperation, DropOperation::On);
}

}  // namespace
