/*
 * Builds the about panel once, as a window with one column of centred labels, and refills its
 * changing lines at each show. The constructor gives the labels object names and show finds them
 * again by those names, so a name must be changed in both places: findChild answers null for an
 * unknown one, and its result is used unchecked.
 */
#include "GUI/Shell/AboutPanel.h"

#include <QLabel>
#include <QVBoxLayout>

#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Resources/Bundle.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Windows/Window.h"

namespace gui {
namespace {

using platform::kit::named;

// The panel must have its layout already. Lines appear from top to bottom in the order of the
// calls, and the panel owns each label as its Qt parent.
QLabel* AddLine(QWidget* panel, const QString& outlet) {
    auto* label = named(new QLabel(panel), outlet);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    panel->layout()->addWidget(label);
    return label;
}

}  // namespace

AboutPanel::AboutPanel() : window_(std::make_unique<platform::kit::Window>()) {
    window_->setObjectName(QStringLiteral("aboutPanel"));
    window_->setTitle(GuiString(GuiKey("About Title")));
    // A layout constructed with a widget installs itself there, which is what AddLine relies on.
    new QVBoxLayout(window_.get());
    QLabel* icon = AddLine(window_.get(), QStringLiteral("applicationIcon"));
    icon->setPixmap(
        platform::kit::Bundle::main().image(QStringLiteral("ApplicationIcon")).pixmap(96, 96));
    icon->setAccessibleName(GuiString(GuiKey("Application Name")));
    QLabel* name = AddLine(window_.get(), QStringLiteral("applicationName"));
    name->setText(GuiString(GuiKey("Application Name")));
    QFont big = name->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    name->setFont(big);
    AddLine(window_.get(), QStringLiteral("mainVersion"));
    AddLine(window_.get(), QStringLiteral("BDBVersion"));
    AddLine(window_.get(), QStringLiteral("copyRightTextField"));
    window_->setMinimumWidth(360);
    window_->setClosesOnEscape(true);
}

// Defined here, where Window is a complete type, because the unique_ptr must be able to delete it.
AboutPanel::~AboutPanel() = default;

void AboutPanel::show(const QString& databaseLine) {
    const QString version =
        platform::kit::Bundle::main().infoValue(QStringLiteral("CFBundleVersion")).toString();
    window_->findChild<QLabel*>(QStringLiteral("mainVersion"))->setText(u'v' + version);
    auto* database = window_->findChild<QLabel*>(QStringLiteral("BDBVersion"));
    database->setText(databaseLine);
    database->setVisible(!databaseLine.isEmpty());
    window_->findChild<QLabel*>(QStringLiteral("copyRightTextField"))
        ->setText(GuiString(GuiKey("Copyright Text")));
    // Sized after the texts and the visibility are set, since a hidden label takes no room, and
    // before centring, which depends on the size.
    window_->adjustSize();
    window_->center();
    window_->makeKeyAndOrderFront();
}

}  // namespace gui
