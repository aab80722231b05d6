// The data window on a dark palette: the blue sizes and the red names of items imported from
// a previous session keep their meaning and stay readable.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

#include "Engine/FileTree/FS_Node.h"
#include "Engine/FileTree/FileTreeHandles.h"
#include "GUI/DataLayout/DataLayoutCtlr.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/Drawing/ReadableColors.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "tests/GUI/Desktop/DocumentsFixture.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

namespace {

using platform::kit::Cell;
using platform::kit::OutlineItem;
using platform::kit::OutlineView;

// A dark palette as desktop themes give it: light text on near-black lists.
QPalette DarkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2d, 0x2d, 0x2d));
    dark.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    dark.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0x6e, 0xb4));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    return dark;
}

// Dark lists whose every other row is a lighter stripe, as some themes draw them.
QPalette DarkStripedPalette() {
    QPalette dark = DarkPalette();
    dark.setColor(QPalette::AlternateBase, QColor(0x3c, 0x3c, 0x3c));
    return dark;
}

class DarkPaletteTest : public desktoptest::DocumentsFixture {
  protected:
    DarkPaletteTest() : light_(QApplication::palette()) {}
    ~DarkPaletteTest() override { QApplication::setPalette(light_); }

    // A data window holding a file of the user's and a folder imported from a disc.
    struct DataWindow {
        QWidget* window;
        OutlineView* view;
        gui::DataLayoutCtlr* model;
        FS_Node* mine;
        FS_Node* imported;
    };
    DataWindow OpenDataWindow() {
        gui::ProjectDocument* document = NewDocument(QStringLiteral("Data CD"));
        QWidget* window = document->windowControllers().front()->window();
        auto* view = window->findChild<OutlineView*>(QStringLiteral("dataLayoutView"));
        gui::DataLayoutCtlr* model = gui::DataLayoutCtlr::forView(view);
        FS_Node* root = GetRootTreeNode(model->treeData());
        const auto file = dir.WriteFile("holiday.jpg", std::string(300000, 'j'));
        FS_Node* mine = initNode(file.c_str(), "holiday.jpg", root, false);
        setDataSize(mine, 300000);
        FS_Node* imported = initNode(nullptr, "Vol (Imported String)1", root, false);
        imported->SetISO9660ImportItem(true);
        view->reloadData();
        return {window, view, model, mine, imported};
    }
    static Cell CellOf(const DataWindow& data, const char* column, FS_Node* node) {
        Cell cell;
        data.model->outlineViewWillDisplayCellForTableColumnItem(
            *data.view, cell, QString::fromLatin1(column), reinterpret_cast<OutlineItem>(node));
        return cell;
    }

    testsupport::TempDir dir;

  private:
    QPalette light_;
};

TEST_F(DarkPaletteTest, SizesStayBlueAndImportedNamesRedAndBothReadOnLightAndDark) {
    const struct {
        const char* name;
        QPalette palette;
    } palettes[] = {{"light", QApplication::palette()},
                    {"dark", DarkPalette()},
                    {"dark with lighter stripes", DarkStripedPalette()}};
    for (const auto& p : palettes) {
        SCOPED_TRACE(p.name);
        QApplication::setPalette(p.palette);
        const DataWindow data = OpenDataWindow();
        ASSERT_NE(data.model, nullptr);
        const QPalette& shown = data.view->palette();
        const QColor size = CellOf(data, "Size", data.mine).textColor;
        const QColor imported = CellOf(data, "Name", data.imported).textColor;
        const QColor mine = CellOf(data, "Name", data.mine).textColor;
        EXPECT_EQ(size.hue(), QColor(Qt::blue).hue());
        EXPECT_EQ(imported.hue(), QColor(Qt::red).hue());
        // Every row: the plain ones and the stripes between them.
        for (const QColor& row :
             {shown.color(QPalette::Base), shown.color(QPalette::AlternateBase)})
            for (const QColor& text : {size, imported, mine})
                EXPECT_GE(platform::kit::contrastRatio(text, row), platform::kit::kReadableContrast)
                    << text.name().toStdString() << " on " << row.name().toStdString();
        EXPECT_EQ(mine, data.view->palette().color(QPalette::Text));
        platform::kit::DocumentController::shared().closeAllDocuments();
    }
}

// A look at the dark window as a user sees it, its rows striped; the colours drawn are those
// chosen.
TEST_F(DarkPaletteTest, TheDarkDataWindowDrawsItsColours) {
    QApplication::setPalette(DarkStripedPalette());
    const DataWindow data = OpenDataWindow();
    ASSERT_NE(data.model, nullptr);
    data.window->resize(860, 560);
    data.window->show();
    const QImage look = data.window->grab().toImage();
    EXPECT_TRUE(look.save(QStringLiteral(QM_DARK_DATA_WINDOW_PNG)));
    // Some pixel of the outline is each colour, or close to it: text is drawn smoothed.
    auto drawn = [&](const QColor& wanted) {
        const QRect area(data.view->mapTo(data.window, QPoint(0, 0)), data.view->size());
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor pixel = look.pixelColor(x, y);
                if (std::abs(pixel.red() - wanted.red()) +
                        std::abs(pixel.green() - wanted.green()) +
                        std::abs(pixel.blue() - wanted.blue()) <
                    40)
                    return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(drawn(CellOf(data, "Size", data.mine).textColor));
    EXPECT_TRUE(drawn(CellOf(data, "Name", data.imported).textColor));
    data.window->hide();
}

}  // namespace
