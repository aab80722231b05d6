/*
 * Builds the chooser's window in code and registers the builder under the layout's name, with the
 * outlets it promises. Build walks kProjectKinds for the grid and registerLayoutSelectLayout walks
 * it again for the outlet list, so a new kind reaches both from one table entry. Widgets are tied
 * to the controller by name: the object names given here have to equal the outlet strings, and the
 * action keys have to equal those the controller adds.
 */
#include "GUI/Chooser/LayoutSelectLayout.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "GUI/Chooser/ProjectKinds.h"
#include "GUI/Chooser/TTLayoutWinCtlr.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Resources/Bundle.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"
#include "Platform/Kit/Widgets/Windows/Window.h"

namespace gui {
namespace {

using namespace platform::kit;

constexpr int kColumns = 3;
constexpr int kControlWidth = 200;
constexpr int kControlHeight = 48;
constexpr int kPictureSize = 32;

QIcon Picture(const char* name) {
    return Bundle::main().image(QString::fromLatin1(name));
}

// A kind with a document type of its own becomes a push button, one without becomes a pull-down.
// registerLayoutSelectLayout makes the same test to pick the outlet's type, so the two have to
// change together.
QWidget* MakeControl(const ProjectKind& kind, WindowController& owner, QWidget* parent) {
    const QString title = GuiString(kind.titleKey);
    QWidget* control = nullptr;
    if (kind.documentType != nullptr) {
        auto* button = named(new QPushButton(Picture(kind.image), title, parent),
                             QString::fromLatin1(kind.outlet), title);
        button->setIconSize(QSize(kPictureSize, kPictureSize));
        // The outlet name doubles as the action's key; the controller's constructor adds its
        // actions under the same names.
        setAction(button, owner.action(QString::fromLatin1(kind.outlet)));
        control = button;
    } else {
        // Image-only pull-downs: the picture of the kind chosen last, the title as its name.
        auto* popUp = named(new PopUpButton(parent, true), QString::fromLatin1(kind.outlet), title);
        popUp->setImageOnly(Picture(kind.image), title);
        popUp->setIconSize(QSize(kPictureSize, kPictureSize));
        popUp->setFrame(false);
        setAction(popUp, owner.action(QString::fromLatin1(kind.outlet)));
        control = popUp;
    }
    setTag(control, kind.tag);
    control->setMinimumSize(kControlWidth, kControlHeight);
    return control;
}

QWidget* MakeDrawerContent(Drawer* drawer) {
    auto* content = new QWidget(drawer);
    auto* column = new QVBoxLayout(content);
    auto* title = named(new QLabel(content), QStringLiteral("drawerTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* description = named(new QLabel(content), QStringLiteral("drawerDesc"));
    description->setWordWrap(true);
    // Room for three lines of text even while the description is shorter or still empty;
    // trackingOnce fills both labels.
    description->setMinimumHeight(3 * description->fontMetrics().lineSpacing());
    column->addWidget(title);
    column->addWidget(description);
    return content;
}

Window* MakeSplash(Window* owner) {
    auto* splash = named(new Window(owner), QStringLiteral("splashScreenPanel"),
                         GuiString(GuiKey("Application Name")));
    // A splash screen is a top-level window type in Qt, so the panel floats on its own although it
    // has an owner.
    splash->setWindowFlags(Qt::SplashScreen);
    splash->setWindowTitle(GuiString(GuiKey("Application Name")));
    auto* column = new QVBoxLayout(splash);
    auto* name = new QLabel(GuiString(GuiKey("Application Name")), splash);
    QFont big = name->font();
    big.setPointSize(big.pointSize() * 3);
    big.setBold(true);
    name->setFont(big);
    name->setAlignment(Qt::AlignCenter);
    auto* line = new QLabel(GuiString(GuiKey("Splash Line")), splash);
    line->setAlignment(Qt::AlignCenter);
    column->addWidget(name);
    column->addWidget(line);
    splash->setMinimumSize(420, 220);
    return splash;
}

std::unique_ptr<Window> Build(WindowController& owner) {
    auto window = std::make_unique<Window>();
    window->setObjectName(QStringLiteral("layoutSelectWindow"));
    window->setTitle(GuiString(GuiKey("New Project Title")));
    auto* outer = new QVBoxLayout(window.get());
    auto* contentView = named(new QWidget(window.get()), QStringLiteral("contentView"));
    auto* grid = new QGridLayout(contentView);
    // Fills the grid row by row: vcdSVCDBtn, at index 3, lands in row 3 / 3 = 1 and column 3 % 3 =
    // 0.
    int position = 0;
    for (const ProjectKind& kind : kProjectKinds) {
        grid->addWidget(MakeControl(kind, owner, contentView), position / kColumns,
                        position % kColumns);
        ++position;
    }
    outer->addWidget(contentView);
    auto* checkbox =
        named(new QCheckBox(GuiString(GuiKey("No PopUp Drawer Checkbox")), window.get()),
              QStringLiteral("drawerCheckbox"));
    setAction(checkbox, owner.action(QStringLiteral("drawerDescCheckboxChanged")));
    outer->addWidget(checkbox);
    // Not added to the outer layout: the drawer is given the window and an edge instead.
    auto* drawer = named(new Drawer(window.get(), Drawer::Edge::Bottom), QStringLiteral("drawer"));
    drawer->setContentView(MakeDrawerContent(drawer));
    // The returned pointer is dropped; the controller finds the panel by its object name.
    MakeSplash(window.get());
    return window;
}

}  // namespace

void registerLayoutSelectLayout() {
    LayoutRegistry& registry = LayoutRegistry::shared();
    // Each chooser's constructor calls this, so from the second one on the layout is already
    // there.
    if (registry.contains(kLayoutSelectLayout))
        return;
    std::vector<Outlet> outlets{
        Outlet::of<QWidget>(QStringLiteral("contentView")),
        Outlet::of<Drawer>(QStringLiteral("drawer")),
        Outlet::of<QLabel>(QStringLiteral("drawerTitle")),
        Outlet::of<QLabel>(QStringLiteral("drawerDesc")),
        Outlet::of<QCheckBox>(QStringLiteral("drawerCheckbox")),
        Outlet::of<Window>(QStringLiteral("splashScreenPanel")),
    };
    for (const ProjectKind& kind : kProjectKinds) {
        const QString name = QString::fromLatin1(kind.outlet);
        // Has to name the widget class MakeControl creates for the same kind.
        outlets.push_back(kind.documentType != nullptr ? Outlet::of<QPushButton>(name)
                                                       : Outlet::of<PopUpButton>(name));
    }
    registry.add(kLayoutSelectLayout, std::move(outlets), Build);
}

}  // namespace gui
