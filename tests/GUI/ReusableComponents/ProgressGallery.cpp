/*
 * Builds one top-level widget with rings, two multiple-progress controls, a bar and an embossed
 * text in a grid, all at preset values. Ring makes the single rings and MakeGallery places them
 * beside the rest; every child has the window as its parent, so the returned pointer owns the
 * whole tree. The window is returned unshown, and the caller shows and grabs it.
 */
#include "tests/GUI/ReusableComponents/ProgressGallery.h"

#include <QGridLayout>
#include <QLabel>

#include "GUI/ReusableComponents/BurnCustomProgress.h"
#include "GUI/ReusableComponents/BurnCustomProgressCell.h"
#include "GUI/ReusableComponents/EmbossTextField.h"
#include "GUI/ReusableComponents/OpaqueProgressIndicator.h"

namespace progressgallery {
namespace {

// The path and the colours are set by hand in place of awakeFromNib, which would take the colours
// from the user defaults, so the look does not change with stored settings.
QWidget* Ring(QWidget* parent, int percentage, QSize size) {
    auto* view = new gui::BurnCustomProgress(parent);
    view->setCirclePath(gui::BurnCustomProgress::createCirclePath());
    view->setBorderColorFillColorTextColor(Qt::red, Qt::blue, Qt::black);
    view->setPercentage(percentage);
    view->setFixedSize(size);
    return view;
}

}  // namespace

std::unique_ptr<QWidget> MakeGallery() {
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("Progress widgets"));
    auto* grid = new QGridLayout(window.get());
    int column = 0;
    // 8 fills the first segment, 95 leaves the last one empty, and 120 shows a full ring with a
    // text above 100.
    for (const int percentage : {0, 8, 42, 95, 100, 120})
        grid->addWidget(Ring(window.get(), percentage, QSize(96, 96)), 0, column++);
    grid->addWidget(Ring(window.get(), 58, QSize(192, 96)), 1, 0, 1, 2);

    auto* writing = new gui::BurnCustomMultipleProgress(window.get());
    writing->cell().setStatusString(QStringLiteral("Writing track 2 of 5"));
    writing->cell().setDriveNameString(QStringLiteral("RECORDER 1 (emulated)"));
    writing->cell().setPercentage(58);
    writing->setFixedSize(320, 60);
    grid->addWidget(writing, 1, 2, 1, 3);

    auto* cancelled = new gui::BurnCustomMultipleProgress(window.get());
    cancelled->cell().setDriveNameString(QStringLiteral("RECORDER 2 (emulated)"));
    cancelled->cell().setPercentage(73);
    // Cancelling comes after the 73, so the picture shows that it overrides progress already made:
    // the cell falls back to 0.
    cancelled->cell().cancelAction();
    cancelled->setFixedSize(320, 60);
    grid->addWidget(cancelled, 2, 2, 1, 3);

    auto* bar = new gui::OpaqueProgressIndicator(window.get());
    bar->setValue(40);
    bar->setFixedSize(240, 24);
    grid->addWidget(bar, 2, 0, 1, 2);

    auto* emboss = new gui::EmbossTextField(window.get());
    emboss->setStringValue(QStringLiteral("Embossed title"));
    QFont big = emboss->font();
    big.setPointSize(16);
    big.setBold(true);
    emboss->setFont(big);
    grid->addWidget(emboss, 3, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("0 8 42 95 100 120 %"), window.get()), 3, 3, 1, 3);

    // The white copy behind the embossed text needs a ground darker than white to be seen.
    QPalette ground = window->palette();
    ground.setColor(QPalette::Window, QColor(200, 200, 200));
    window->setPalette(ground);
    window->setAutoFillBackground(true);
    return window;
}

}  // namespace progressgallery
