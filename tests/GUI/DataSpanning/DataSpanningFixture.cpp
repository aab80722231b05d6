/*
 * Supplies disc-spanning tests with inputs and controls: files stretched to a given length, CD-R
 * media cut to a given capacity, and the window's spanning widgets found by outlet name. DropFiles
 * plays a file drag through the outline's model, validating first and accepting second, and
 * returns once the layout fills are over. The widget helpers go through the window, so it must
 * exist before they are called.
 */
#include "tests/GUI/DataSpanning/DataSpanningFixture.h"

#include <QFile>
#include <QImage>
#include <QWidget>

#include "GUI/DataLayout/DataLayoutCtlr.h"
#include "Platform/Kit/Widgets/DragDrop/Pasteboard.h"
#include "Platform/Kit/Widgets/Tables/DropTarget.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "tests/GUI/support/LayoutFills.h"

namespace dataspanningtest {

DataSpanningFixture::~DataSpanningFixture() {
    // The call is static and clears drag state that belongs to no single Pasteboard object, so a
    // drag made by one test does not reach the next.
    platform::kit::Pasteboard::clearDrags();
}

void DataSpanningFixture::SparseFile(const std::string& relative, uint64_t bytes) {
    dir.WriteFile(relative, "");
    // The file is written empty and then stretched, so it reports the full length without its data
    // being written.
    std::filesystem::resize_file(dir.Path() / relative, bytes);
}

std::shared_ptr<platform::emulator::Medium> DataSpanningFixture::ShortCdR(uint32_t blocks) {
    auto medium = platform::emulator::MakeBlankMedium(platform::emulator::BlankKind::CdR);
    EXPECT_TRUE(platform::emulator::LimitBlankCapacity(*medium, blocks));
    return medium;
}

QCheckBox* DataSpanningFixture::Switch() {
    return window->outlet<QCheckBox>(QStringLiteral("discSpanSwitch"));
}

platform::kit::PopUpButton* DataSpanningFixture::Sizes() {
    return window->outlet<platform::kit::PopUpButton>(QStringLiteral("discSpanList"));
}

QString DataSpanningFixture::Text(const char* field) {
    return window->outlet<QLabel>(QString::fromLatin1(field))->text();
}

void DataSpanningFixture::TurnSpanning(bool on) {
    Switch()->setChecked(on);
    // In Qt, setChecked emits no clicked signal, so the action is called by hand, after the switch
    // has taken its new state.
    window->enableDiscSpan(Switch());
}

bool DataSpanningFixture::DropFiles(const QStringList& relatives) {
    QStringList paths;
    for (const QString& relative : relatives)
        paths << QString::fromStdString((dir.Path() / relative.toStdString()).string());
    platform::kit::Pasteboard pasteboard;
    pasteboard.setFilenames(paths);
    const std::unique_ptr<QMimeData> data = pasteboard.mimeData();
    gui::DataLayoutCtlr& model = *window->outline();
    auto root = reinterpret_cast<platform::kit::OutlineItem>(Root());
    const platform::kit::DraggingInfo info(*data);
    if (model.outlineViewValidateDropProposedItemProposedChildIndex(
            *model.outlineView(), info, root, -1) == platform::kit::kDragOperationNone)
        return false;
    const bool accepted =
        model.outlineViewAcceptDropItemChildIndex(*model.outlineView(), info, root, -1);
    // Waiting here lets a caller look at the tree as soon as DropFiles returns.
    testsupport::WaitForLayoutFills();
    return accepted;
}

bool DataSpanningFixture::SaveLook(const char* outlet, const char* name) {
    auto* sheet = window->outlet<QWidget>(QString::fromLatin1(outlet));
    if (sheet == nullptr)
        return false;
    const QImage look = sheet->grab().toImage();
    return !look.isNull() && look.save(QStringLiteral(QM_SPANNING_PNG_DIR "/") +
                                       QString::fromLatin1(name) + QStringLiteral(".png"));
}

QString DataSpanningFixture::WarningMessage() {
    return Text("warningTextField");
}

}  // namespace dataspanningtest
