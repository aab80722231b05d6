/*
 * Builds a project window from the areas asked for and supplies the small factories that the
 * layout builders share. buildProjectWindow stacks the areas above the destination drive panel;
 * addMissingBaseOutlets then builds the areas the window lacks inside a hidden widget, so that
 * lookups by outlet name succeed in any project window. Since two areas may use the same outlet
 * name, surplus hidden copies are deleted after each spare area is built. Controls reach the
 * window through projectAction, which first checks whether a modal sheet blocks them.
 */
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Controls/TabView.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"

namespace gui {
namespace {

using platform::kit::Window;

// The first outlet of an area: the window has the area when it has this one.
struct Area {
    QWidget* (*build)(BaseLayoutWinCtlr&, QWidget*);
    const ProjectOutlets& (*outlets)();
};

// Spare areas are built in this order, and baseWindowOutlets lists the outlets in it.
const Area kAreas[] = {
    {buildDestinationDrivePanel, destinationDrivePanelOutlets},
    {buildDataLayoutArea, dataLayoutAreaOutlets},
    {buildAudioLayoutArea, audioLayoutAreaOutlets},
    {buildVideoLayoutArea, videoLayoutAreaOutlets},
};

bool HasOutlet(const QWidget& window, const QString& name) {
    // findChild looks only at descendants, so the window's own name is compared separately.
    return window.objectName() == name || window.findChild<QObject*>(name) != nullptr;
}

// Deletes the spare copies of `name`, keeping a shown one, else the first spare one.
void KeepOne(const QWidget& window, const QWidget& spares, const QString& name) {
    QList<QWidget*> same = window.findChildren<QWidget*>(name);
    // A copy outside the spares counts as shown, whether or not it is visible at the moment.
    const bool shown =
        std::any_of(same.begin(), same.end(), [&](QWidget* w) { return !spares.isAncestorOf(w); });
    bool kept = shown;
    for (QWidget* widget : same) {
        if (!spares.isAncestorOf(widget))
            continue;
        // With one shown copy and one spare, `kept` starts true and the spare goes. With two
        // spares and none shown, the first stays and the second goes. Shown copies are never
        // deleted.
        if (kept)
            delete widget;
        kept = true;
    }
}

void Append(ProjectOutlets& to, const ProjectOutlets& from) {
    to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

BaseLayoutWinCtlr& projectOwner(platform::kit::WindowController& owner) {
    // A cast to a reference throws std::bad_cast when the controller is not a project window, so
    // no null reaches the builders.
    return dynamic_cast<BaseLayoutWinCtlr&>(owner);
}

platform::kit::Action projectAction(BaseLayoutWinCtlr& owner,
                                    void (BaseLayoutWinCtlr::*member)(QObject*)) {
    // Wraps the member pointer for the overload below, so both forms pass the same modal check. A
    // virtual member called this way still runs the subclass's override.
    return projectAction(owner,
                         [member](BaseLayoutWinCtlr& project, QObject* sender) {
                             (project.*member)(sender);
                         });
}

platform::kit::Action projectAction(BaseLayoutWinCtlr& owner,
                                    std::function<void(BaseLayoutWinCtlr&, QObject*)> act) {
    // The owner is captured by reference and must outlive every control that holds this action.
    return [&owner, act = std::move(act)](QObject* sender) {
        // A control of a window that shows a sheet is reached only past it (a screen reader's
        // action): refused, as its click would be.
        auto* control = qobject_cast<QWidget*>(sender);
        // A sender that is no widget, or null, is judged by the owner's window instead.
        if (platform::kit::Sheet::refusedUnderModal(control != nullptr ? control : owner.window()))
            return;
        act(owner, sender);
    };
}

QDialog* newSheet(QWidget* parent, const QString& outlet, const QString& title) {
    auto* sheet = platform::kit::named(new QDialog(parent), outlet, title);
    sheet->setWindowTitle(title);
    // Installed at once because newButton, newSwitch and newField add themselves to their parent's
    // layout when it has one; controls made later stack downwards in order of creation.
    new QVBoxLayout(sheet);
    return sheet;
}

void retitleSheet(QDialog* sheet, const QString& title) {
    // Title and accessible name change together, or a screen reader could go on announcing the
    // earlier purpose.
    sheet->setWindowTitle(title);
    sheet->setAccessibleName(title);
}

QPushButton* newButton(QWidget* parent, const QString& outlet, const QString& title,
                       platform::kit::Action action) {
    auto* button = platform::kit::named(new QPushButton(title, parent), outlet);
    // In a dialog Qt makes push buttons auto-default, so Return would press whichever one has the
    // focus.
    button->setAutoDefault(false);
    if (action)
        platform::kit::setAction(button, std::move(action));
    // Without a layout on the parent, the caller has to place the button itself.
    if (parent->layout() != nullptr)
        parent->layout()->addWidget(button);
    return button;
}

QCheckBox* newSwitch(QWidget* parent, const QString& outlet, const QString& title) {
    auto* box = platform::kit::named(new QCheckBox(title, parent), outlet);
    if (parent->layout() != nullptr)
        parent->layout()->addWidget(box);
    return box;
}

QLabel* newField(QWidget* parent, const QString& outlet, const QString& title) {
    auto* field = platform::kit::named(new QLabel(parent), outlet, title);
    // Lets people select the text with the mouse and copy it; a plain label does not.
    field->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (parent->layout() != nullptr)
        parent->layout()->addWidget(field);
    return field;
}

std::unique_ptr<Window> buildProjectWindow(platform::kit::WindowController& owner,
                                           const QString& title, ProjectWindowAreas areas) {
    BaseLayoutWinCtlr& project = projectOwner(owner);
    auto window = std::make_unique<Window>();
    window->setObjectName(QStringLiteral("projectWindow"));
    window->setTitle(title);
    auto* column = new QVBoxLayout(window.get());
    struct Shown {
        bool shown;
        QWidget* (*build)(BaseLayoutWinCtlr&, QWidget*);
        const char* identifier;
        const char* labelKey;
    };
    const Shown shown[] = {
        {areas.data, buildDataLayoutArea, "data", GuiKey("Data Layout Tab")},
        {areas.audio, buildAudioLayoutArea, "audio", GuiKey("Audio Layout Tab")},
        {areas.video, buildVideoLayoutArea, "video", GuiKey("Video Layout Tab")},
    };
    // Each flag counts as 0 or 1. Data and audio give 2 and so a tab view; a single area goes
    // straight into the column; with none, the window holds only the drive panel.
    const int count = int{areas.data} + int{areas.audio} + int{areas.video};
    platform::kit::TabView* tabs = nullptr;
    if (count > 1) {
        tabs = platform::kit::named(new platform::kit::TabView(window.get()),
                                    QStringLiteral("layoutTabView"), title);
        column->addWidget(tabs, 1);
    }
    for (const Shown& area : shown) {
        if (!area.shown)
            continue;
        QWidget* built = area.build(project, window.get());
        if (tabs != nullptr)
            tabs->addTabViewItem(built, QString::fromLatin1(area.identifier),
                                 GuiString(area.labelKey));
        else
            column->addWidget(built, 1);
    }
    // Added last and without a stretch factor, while the areas get 1, so extra height goes to the
    // areas and the panel stays at the bottom.
    column->addWidget(buildDestinationDrivePanel(project, window.get()));
    return window;
}

void addMissingBaseOutlets(BaseLayoutWinCtlr& owner, Window& window) {
    QWidget* spares = nullptr;
    for (const Area& area : kAreas) {
        // The first outlet stands for the whole area. The search covers the spares too, as they
        // are children of the window, so calling this again does not build an area twice.
        if (HasOutlet(window, area.outlets().front().name))
            continue;
        // Made on first need, so a window that has every area gets no extra widget. As a child of
        // the window it is deleted with it.
        if (spares == nullptr) {
            spares = new QWidget(&window);
            spares->setObjectName(QStringLiteral("qt_unusedBaseOutlets"));
            spares->hide();
            new QVBoxLayout(spares);
        }
        spares->layout()->addWidget(area.build(owner, spares));
        // An outlet two areas share (the total time) stays the shown area's.
        for (const platform::kit::Outlet& outlet : area.outlets())
            KeepOne(window, *spares, outlet.name);
    }
}

ProjectOutlets baseWindowOutlets() {
    ProjectOutlets outlets;
    // The lists are joined as they are, so a name that two areas share appears twice.
    for (const Area& area : kAreas)
        Append(outlets, area.outlets());
    return outlets;
}

ProjectOutlets universalNibOutlets() {
    ProjectOutlets outlets;
    // These are functions, called one by one in the loop; a new group of the shared layout has to
    // be added here for its outlets to be listed.
    for (auto* group : {burnOptionsSheetsOutlets, burnRunSheetsOutlets, editingPanelsOutlets,
                        audioPanelsOutlets, copyPanelsOutlets})
        Append(outlets, group());
    return outlets;
}

}  // namespace gui
