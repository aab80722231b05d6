/*
 * Builds the MP3 CD project window and answers the controls it adds to the base window: the
 * autorun switch and the play-list sheet. The constructor registers a layout builder under a name
 * and then asks for that layout; the builder makes the window, fills the drawer, makes the sheet
 * and lets installModel tie a new model to both outline views. awakeFromNib later adapts the
 * base's controls, listens for the end of encoding and loads a project file if there is one. The
 * play-list button depends on the autorun switch and on a total size above zero, so several
 * methods bring it up to date.
 */
#include "GUI/Mp3Window/Mp3WinCtlr.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/Mp3Layout/Mp3LayoutCtlr.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"

namespace gui {
namespace {

using platform::kit::Drawer;
using platform::kit::Sheet;

// The reference cast throws std::bad_cast if the layout is ever built for another kind of
// controller.
Mp3WinCtlr& Owner(platform::kit::WindowController& owner) {
    return dynamic_cast<Mp3WinCtlr&>(owner);
}

// The action holds the controller by reference, so the controller must outlive the controls that
// carry it.
platform::kit::Action Mp3Action(Mp3WinCtlr& owner, void (Mp3WinCtlr::*member)(QObject*)) {
    return [&owner, member](QObject* sender) { (owner.*member)(sender); };
}

// The play-list sheet: its rows, laid out as they are drawn, and its two buttons.
void BuildPlayListSheet(Mp3WinCtlr& owner, QWidget* parent) {
    const QString title = GuiString(GuiKey("Organize Play List"));
    QDialog* sheet = newSheet(parent, QStringLiteral("playListPanel"), title);
    auto* table = platform::kit::named(new platform::kit::OutlineView(sheet),
                                       QStringLiteral("playListView"), title);
    // Several rows can be chosen at once, which the play list's drag and drop moves together.
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Fits a small project window: the path column takes the rest and shows its end.
    table->setMinimumSize(440, 200);
    table->header()->setStretchLastSection(true);
    table->setTextElideMode(Qt::ElideLeft);
    sheet->layout()->addWidget(table);
    auto* buttons = new QWidget(sheet);
    auto* row = new QHBoxLayout(buttons);
    row->addStretch(1);
    newButton(buttons, QStringLiteral("playListCancelButton"), GuiString(GuiKey("Cancel")),
              Mp3Action(owner, &Mp3WinCtlr::playlistCancel));
    auto* done = newButton(buttons, QStringLiteral("playListDoneButton"), GuiString(GuiKey("Done")),
                           Mp3Action(owner, &Mp3WinCtlr::playlistOK));
    // Return presses Done.
    done->setDefault(true);
    sheet->layout()->addWidget(buttons);
}

// The MP3 options drawer: the file filter, the autorun switch and the play-list button.
void BuildOptionsDrawer(Mp3WinCtlr& owner, platform::kit::Window& window) {
    auto* drawer = window.findChild<Drawer*>(QStringLiteral("mp3OptionsDrawer"));
    if (drawer == nullptr)
        return;
    auto* content = new QWidget(drawer);
    // awakeFromNib casts this layout to QVBoxLayout to put the audio filter on top, so its type
    // must stay the same.
    new QVBoxLayout(content);
    auto* autorun = newSwitch(content, QStringLiteral("createAutorunMP3CD"),
                              GuiString(GuiKey("Autorun MP3 CD Switch")));
    platform::kit::setAction(autorun, Mp3Action(owner, &Mp3WinCtlr::createAutoRunMP3));
    newButton(content, QStringLiteral("organizePlayListButton"),
              GuiString(GuiKey("Organize Play List")),
              Mp3Action(owner, &Mp3WinCtlr::organizePlaylist));
    // The stretch at the end takes the spare height and keeps the controls at the top.
    static_cast<QVBoxLayout*>(content->layout())->addStretch(1);
    drawer->setContentView(content);
}

void RegisterMp3WindowLayout() {
    platform::kit::LayoutRegistry& registry = platform::kit::LayoutRegistry::shared();
    // The registry is shared by the windows, so the second MP3 window finds the layout there. The
    // builder captures nothing and gets its controller as an argument, which lets one entry serve
    // them.
    if (registry.contains(kMp3WindowLayout))
        return;
    registry.add(kMp3WindowLayout, {}, [](platform::kit::WindowController& owner) {
        auto window = buildProjectWindow(owner, GuiString(GuiKey("MP3 CD Title")), {.data = true});
        Mp3WinCtlr& mp3 = Owner(owner);
        BuildOptionsDrawer(mp3, *window);
        BuildPlayListSheet(mp3, window.get());
        // Has to follow BuildPlayListSheet: installModel looks up "playListView" by name, and
        // before the sheet exists the play list would get no view.
        mp3.installModel(*window);
        return window;
    });
}

}  // namespace

Mp3WinCtlr::Mp3WinCtlr() {
    // The layout must be registered before the next line asks for it by name.
    RegisterMp3WindowLayout();
    initWithWindowNibName(kMp3WindowLayout);
    m_awoke = false;
    currentLayoutType = kLayoutMP3;
    formatType = 512;
}

Mp3WinCtlr::~Mp3WinCtlr() {
    // The observer's lambda captures this, so it is removed before anything is taken down.
    platform::kit::NotificationCenter::defaultCenter().removeObserver(this);
    if (model_ != nullptr)
        model_->cleanEncodedFiles();
    // The model goes before the window that shows it.
    model_.reset();
}

// Runs inside the layout builder, before the window has been returned to the controller, and so
// searches the window it is given. Without "dataLayoutView" model_ stays null, which is why its
// users test it. A missing play-list view leaves the model working without one.
void Mp3WinCtlr::installModel(platform::kit::Window& window) {
    auto* outline = window.findChild<platform::kit::OutlineView*>(QStringLiteral("dataLayoutView"));
    if (outline == nullptr)
        return;
    model_ = std::make_unique<Mp3LayoutCtlr>();
    model_->install(*outline);
    if (auto* rows = window.findChild<platform::kit::OutlineView*>(QStringLiteral("playListView")))
        model_->installPlayList(*rows);
}

void Mp3WinCtlr::awakeFromNib() {
    // A second pass would add the observer again, and each end of encoding would then be handled
    // twice.
    if (m_awoke)
        return;
    m_awoke = true;
    BaseLayoutWinCtlr::awakeFromNib();
    // An MP3 CD is always Joliet and filters by audio type: the audio filter takes the data
    // filter's place.
    for (const char* hidden : {"formatButton", "dataFilterButton"})
        if (auto* control = outlet<QWidget>(QString::fromLatin1(hidden)))
            control->hide();
    auto* filter = outlet<platform::kit::PopUpButton>(QStringLiteral("audioFilterButton"));
    auto* drawer = outlet<Drawer>(QStringLiteral("mp3OptionsDrawer"));
    if (filter != nullptr && drawer != nullptr && drawer->contentView() != nullptr) {
        auto* column = static_cast<QVBoxLayout*>(drawer->contentView()->layout());
        filter->setParent(drawer->contentView());
        column->insertWidget(0, filter);
        // Qt hides a widget when setParent moves it, so it must be shown again.
        filter->show();
    }
    // The null object lets in the end of any window's encoding; mp3EncodingFinished compares the
    // object with its own window and ignores the others.
    platform::kit::NotificationCenter::defaultCenter().addObserver(
        this, PYQ_Mp3FinishedEncodingNotification, nullptr,
        [this](const platform::kit::Notification& n) { mp3EncodingFinished(n); });
    // Set before DLrefreshData below, which reads the switch to decide on the play-list button.
    if (auto* autorun = outlet<QCheckBox>(QStringLiteral("createAutorunMP3CD")))
        autorun->setChecked(platform::kit::UserDefaults::standard().boolForKey(PYQAutoRunMP3Key));
    if (firstLayoutFile != nullptr)
        loadProjectFile();
    DLrefreshData();
}

QString Mp3WinCtlr::windowTitleForDocumentDisplayName(const QString& displayName) const {
    // One arg call fills both places together, so a percent marker inside the title or the name is
    // not taken for a place.
    return QStringLiteral("%1 - %2").arg(GuiString(GuiKey("MP3 CD Title")), displayName);
}

// ---- the autorun switch and the play-list sheet ----

bool Mp3WinCtlr::AutorunOn() {
    auto* autorun = outlet<QCheckBox>(QStringLiteral("createAutorunMP3CD"));
    // A window without the switch counts as autorun off.
    return autorun != nullptr && autorun->isChecked();
}

bool Mp3WinCtlr::TotalIsZero() {
    return totalSize == 0;
}

void Mp3WinCtlr::createAutoRunMP3(QObject* sender) {
    auto* autorun = qobject_cast<QCheckBox*>(sender);
    // A sender that is not a check box, null included, reads as off, and off is then stored as the
    // preference.
    const bool on = autorun != nullptr && autorun->isChecked();
    platform::kit::UserDefaults& defaults = platform::kit::UserDefaults::standard();
    defaults.setBoolForKey(on, PYQAutoRunMP3Key);
    defaults.synchronize();
    if (auto* organize = outlet<QPushButton>(QStringLiteral("organizePlayListButton")))
        organize->setEnabled(on && !TotalIsZero());
}

void Mp3WinCtlr::organizePlaylist(QObject* /*sender*/) {
    if (auto* drawer = outlet<Drawer>(QStringLiteral("mp3OptionsDrawer")))
        drawer->close();
    if (model_ != nullptr)
        model_->playListRows().reload();
    auto* sheet = outlet<QDialog>(QStringLiteral("playListPanel"));
    auto* done = outlet<QPushButton>(QStringLiteral("playListDoneButton"));
    auto* cancel = outlet<QPushButton>(QStringLiteral("playListCancelButton"));
    // The three are checked together, so a sheet without one of its buttons is not opened.
    if (sheet == nullptr || done == nullptr || cancel == nullptr)
        return;
    // Both buttons stay off until begin has returned, so neither can end the sheet while it is
    // still being put up.
    done->setEnabled(false);
    cancel->setEnabled(false);
    Sheet::begin(sheet, window(), [this, sheet](int code) {
        sheetDidEndReturnCodeContextInfo(sheet, code, nullptr);
    });
    done->setEnabled(true);
    cancel->setEnabled(true);
}

void Mp3WinCtlr::playlistOK(QObject* /*sender*/) {
    // Reorders acted on the play list at once; both buttons keep them.
    if (auto* sheet = outlet<QDialog>(QStringLiteral("playListPanel"))) {
        sheet->hide();
        // The 1 reaches the end handler given in organizePlaylist, for Cancel as well as for Done.
        Sheet::end(sheet, 1);
    }
}

void Mp3WinCtlr::playlistCancel(QObject* sender) {
    playlistOK(sender);
}

void Mp3WinCtlr::DLrefreshData() {
    // The base refreshes first, and the total is tested afterwards.
    BaseLayoutWinCtlr::DLrefreshData();
    auto* organize = outlet<QPushButton>(QStringLiteral("organizePlayListButton"));
    if (organize == nullptr)
        return;
    // With a total above zero and autorun off, the button is left as it is; createAutoRunMP3 has
    // already set it when the switch was turned.
    if (TotalIsZero())
        organize->setEnabled(false);
    else if (AutorunOn())
        organize->setEnabled(true);
}

void Mp3WinCtlr::DLtoggleDataOptions(QObject* sender) {
    // Set before the base handles the toggle, so the button is right by the time the options
    // change.
    if (auto* organize = outlet<QPushButton>(QStringLiteral("organizePlayListButton")))
        organize->setEnabled(!TotalIsZero() && AutorunOn());
    BaseLayoutWinCtlr::DLtoggleDataOptions(sender);
}

void Mp3WinCtlr::BSToggleSmartSwitch(QObject* sender) {
    turnSAOOffWhenSmart();
    BaseLayoutWinCtlr::BSToggleSmartSwitch(sender);
}

void Mp3WinCtlr::toggleFormat(QObject* /*sender*/) {
    // Whatever was asked for, the format returns to the constructor's 512.
    formatType = 512;
    if (auto* options = outlet<QWidget>(QStringLiteral("dataOptionsButton")))
        options->setEnabled(true);
}

}  // namespace gui
