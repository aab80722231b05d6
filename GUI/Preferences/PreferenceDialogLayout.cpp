/*
 * Builds the preferences window as a tab view of five form pages and describes it to the layout
 * registry. Registration hands over the layout's name, a list of typed outlets and the builder
 * function; the window itself is made when that function is called with an owning controller. The
 * builder lets one function per page add its controls through a short-lived PageBuilder, which
 * names them, connects those that have an action and gives them form rows. Outlet names stand both
 * in the page functions and in the registered list, so a control renamed or changed in type must
 * be changed in both places.
 */
#include "GUI/Preferences/PreferenceDialogLayout.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/ReusableComponents/BurnCustomProgress.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Controls/ColorWell.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Controls/Matrix.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Controls/TabView.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"
#include "Platform/Kit/Widgets/Windows/Window.h"
#include "Platform/Kit/Widgets/Windows/WindowController.h"

namespace gui {
namespace {

using namespace platform::kit;

// One entry of a pop-up menu. The tag travels with the title, so an entry is identified by its tag
// and not by its place in the menu: {"512", 512, true} shows the text 512 as it stands, while
// {GuiKey("Quality Good"), 0} shows the string looked up for that key.
struct Item {
    const char* titleKey;  // a GUIMsgs key, or the title itself when `literal`
    int tag;
    bool literal = false;
};

// Builds the controls of one page, each connected to its controller's action of the
// outlet's name.
class PageBuilder {
  public:
    // The page is a child of the tab view and the form layout belongs to the page, so the widgets
    // outlive this builder, which is gone when its page function returns. `identifier` is the
    // fixed name of the tab and is not translated; the label shown comes from `labelKey`.
    PageBuilder(WindowController& owner, TabView* tabs, const QString& identifier,
                const char* labelKey)
        : owner_(owner), page_(new QWidget(tabs)), form_(new QFormLayout(page_)) {
        tabs->addTabViewItem(page_, identifier, GuiString(labelKey));
        page_->setAccessibleName(GuiString(labelKey));
    }
    // The parent for widgets that a page function makes itself before passing them to Add().
    QWidget* page() const { return page_; }

    // The outlet name and the action name are given separately and need not resemble each other:
    // "testSrcDriveSwitch" sends "setTestSrc:".
    QCheckBox* Switch(const char* outlet, const char* titleKey, const char* action) {
        auto* box = named(new QCheckBox(GuiString(titleKey), page_), QString::fromLatin1(outlet));
        Connect(box, action);
        form_->addRow(box);
        return box;
    }
    Matrix* Radios(const char* outlet, std::initializer_list<const char*> titleKeys,
                   const char* action) {
        auto* matrix = named(new Matrix(page_), QString::fromLatin1(outlet));
        // Cells are numbered from 0 in the order of the list, so reordering the titles changes
        // which number belongs to which choice.
        int row = 0;
        for (const char* key : titleKeys)
            matrix->addCell(GuiString(key), row++);
        Connect(matrix, action);
        form_->addRow(matrix);
        return matrix;
    }
    // Adds the entries in list order, each with its own tag. The label is fetched once and serves
    // both the form row and the control's naming.
    PopUpButton* PopUp(const char* outlet, const char* labelKey, std::initializer_list<Item> items,
                       const char* action) {
        const QString label = GuiString(labelKey);
        auto* popUp = named(new PopUpButton(page_), QString::fromLatin1(outlet), label);
        // Only titles that are not literal go through the string lookup; a literal such as "ISO
        // 9660 + HFS" is the same in every language.
        for (const Item& item : items)
            popUp->addItemWithTitle(
                item.literal ? QString::fromLatin1(item.titleKey) : GuiString(item.titleKey),
                item.tag);
        Connect(popUp, action);
        form_->addRow(label, popUp);
        return popUp;
    }
    // Unlike the other controls made here, a field gets no action; the controller has
    // textDidEndEditing for the end of an edit.
    TextField* Field(const char* outlet, const char* labelKey) {
        const QString label = GuiString(labelKey);
        auto* field = named(new TextField(page_), QString::fromLatin1(outlet), label);
        field->setMaximumWidth(60);
        form_->addRow(label, field);
        return field;
    }
    ColorWell* Well(const char* outlet, const char* labelKey, const char* action) {
        const QString label = GuiString(labelKey);
        auto* well = named(new ColorWell(page_), QString::fromLatin1(outlet), label);
        Connect(well, action);
        form_->addRow(label, well);
        return well;
    }
    QPushButton* Button(const char* outlet, const char* titleKey, const char* action) {
        auto* button =
            named(new QPushButton(GuiString(titleKey), page_), QString::fromLatin1(outlet));
        Connect(button, action);
        form_->addRow(button);
        return button;
    }
    // Only adds the row: naming the widget and connecting it, if it needs that, is left to the
    // caller.
    void Add(QWidget* widget) { form_->addRow(widget); }

  private:
    // The action is looked up by its text, colon included, so the compiler cannot check a name
    // against the controller's methods. A renamed action has to be changed in the page functions
    // too.
    void Connect(QObject* control, const char* action) {
        setAction(control, owner_.action(QString::fromLatin1(action)));
    }

    WindowController& owner_;
    // Must stay declared before form_: members are initialized in the order of declaration, and
    // the form is constructed on this page.
    QWidget* page_;
    QFormLayout* form_;
};

void BuildGeneralPage(WindowController& owner, TabView* tabs) {
    PageBuilder page(owner, tabs, QStringLiteral("GeneralPage"), GuiKey("General Preferences"));
    page.Switch("skipSplashSwitch", GuiKey("Skip the splash window"), "setSkipSplash:");
    page.Switch("noPopupDrawerSwitch", GuiKey("No description drawer in the chooser"),
                "setNoPopUpDrawer:");
    page.Switch("useCDDBSwitch", GuiKey("Look up audio CDs in CDDB"), "useCDDBChecking:");
    page.Switch("folderReplaceCDSwitch", GuiKey("Folder icon in place of the CD icon"),
                "setFolderReplaceCD:");
}

void BuildBurningPage(WindowController& owner, TabView* tabs) {
    PageBuilder page(owner, tabs, QStringLiteral("BurningPage"), GuiKey("Burning Preferences"));
    // Each switch on this page is followed by the controls that refine it: the two test choices
    // here, the verify choices and the overburn limits further down.
    page.Switch("testSrcDriveSwitch", GuiKey("Test the source drive's speed"), "setTestSrc:");
    page.Radios("srcSpeedOptionMatrix",
                {GuiKey("Test without asking"), GuiKey("Ask before testing")}, "setSrcOption:");
    page.Switch("verifyDataSwitch", GuiKey("Verify data after burning"), "setVerifyData:");
    page.Radios("verifyDataMatrix", {GuiKey("Quick verify"), GuiKey("Detailed verify")},
                "setVerifyTypeOption:");
    page.PopUp("ramButton", GuiKey("Cache size"),
               {{"512", 512, true}, {"1024", 1024, true}, {"2048", 2048, true},
                {"4096", 4096, true}, {"8192", 8192, true}},
               "setCacheSize:");
    // A combined format's tag is the sum of its parts' tags: ISO 9660 is 256 and HFS+ is 2, so ISO
    // 9660 + HFS+ is 258; Joliet is 512 and HFS is 1, so Joliet + HFS is 513. A new combination
    // should keep to this.
    page.PopUp("dataFormatButton", GuiKey("Data CD format"),
               {{"ISO 9660", 256, true},
                {"Joliet", 512, true},
                {"ISO 9660 + HFS", 257, true},
                {"ISO 9660 + HFS+", 258, true},
                {"Joliet + HFS", 513, true},
                {"Joliet + HFS+", 514, true},
                {"HFS", 1, true},
                {"HFS+", 2, true},
                {"UDF 1.02", 16, true},
                {"UDF 1.50", 32, true}},
               "setDataFormatDefault:");
    page.Switch("overburnSwitch", GuiKey("Allow overburning"), "setOverburn:");
    page.Field("overburnMinField", GuiKey("Overburn minutes"));
    page.Field("overburnSecField", GuiKey("Overburn seconds"));
    page.Field("overburnFrameField", GuiKey("Overburn frames"));
}

void BuildMp3Page(WindowController& owner, TabView* tabs) {
    PageBuilder page(owner, tabs, QStringLiteral("MP3Page"), GuiKey("MP3 Preferences"));
    page.Switch("mp3EncDefaultSwitch", GuiKey("Use the default MP3 settings"),
                "setMp3EncDefault:");
    page.PopUp("mp3EncQualityButton", GuiKey("MP3 quality"),
               {{GuiKey("Quality Good"), 0}, {GuiKey("Quality Better"), 1},
                {GuiKey("Quality Best"), 2}},
               "setMp3EncQuality:");
    // The tags repeat the numbers shown, so the entry titled 192 carries 192 rather than its
    // position, 5.
    page.PopUp("mp3EncBitrateButton", GuiKey("MP3 bit rate"),
               {{"64", 64, true}, {"96", 96, true}, {"112", 112, true}, {"128", 128, true},
                {"160", 160, true}, {"192", 192, true}, {"256", 256, true}, {"320", 320, true}},
               "setMp3EncBitrate:");
    // These tags are shared constants instead of plain numbers, so the menu follows if their
    // values change.
    page.PopUp("mp3EncChannelButton", GuiKey("MP3 channels"),
               {{GuiKey("Channel Mono"), kMp3ChannelMono},
                {GuiKey("Channel Joint Stereo"), kMp3ChannelJointStereo},
                {GuiKey("Channel Stereo"), kMp3ChannelStereo}},
               "setMp3EncChannel:");
}

void BuildProgressPage(WindowController& owner, TabView* tabs) {
    PageBuilder page(owner, tabs, QStringLiteral("ProgressBar"), GuiKey("Progress Preferences"));
    page.Well("borderColorWell", GuiKey("Border colour"), "setBorderColor:");
    page.Well("fillColorWell", GuiKey("Fill colour"), "setFillColor:");
    page.Well("textColorWell", GuiKey("Text colour"), "setTextColor:");
    // Not one of the builder's standard controls, so it is made and named by hand with the page as
    // its parent. It has no action.
    auto* sample = named(new BurnCustomProgress(page.page()), QStringLiteral("sampleProgressBar"),
                         GuiString(GuiKey("Progress sample")));
    // Fixed at a square of 96 by 96, so the form layout cannot stretch the sample with the window.
    sample->setFixedSize(96, 96);
    page.Add(sample);
    page.Button("applyButton", GuiKey("Apply Colors"), "applyColors:");
    page.Button("useDefaultButton", GuiKey("Use Default Colors"), "useDefaultColors:");
}

void BuildVolumesPage(WindowController& owner, TabView* tabs) {
    PageBuilder page(owner, tabs, QStringLiteral("VolumesPage"), GuiKey("Volume Preferences"));
    page.Switch("useAllAvailableVolumesSwitch", GuiKey("Use all available volumes"),
                "setUseAllAvailableVolumes:");
    // The table starts without rows, and no data source is set here; this function only lays down
    // its columns and selection mode.
    auto* table = named(new TableView(page.page()), QStringLiteral("tempFolderSelectView"),
                        GuiString(GuiKey("Volumes for temporary files")));
    // The check box column has an empty heading. The first string of each column is its
    // identifier, which is separate from the heading and must not be translated.
    table->addTableColumn({QStringLiteral("UseVolume"), QString(), ColumnKind::CheckBox, true});
    table->addTableColumn({QStringLiteral("VolumeName"), GuiString(GuiKey("Volume"))});
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    page.Add(table);
}

// Makes the whole window for one owner, whose actions the controls are connected to. The caller
// owns the window, and the window owns everything inside it through Qt's parent links, so nothing
// here needs to be deleted separately.
std::unique_ptr<Window> BuildPreferenceDialog(WindowController& owner) {
    auto window = std::make_unique<Window>();
    window->setObjectName(kPreferenceDialogLayout);
    window->setTitle(GuiString(GuiKey("Preferences Title")));
    auto* column = new QVBoxLayout(window.get());
    auto* tabs = named(new TabView(window.get()), QStringLiteral("preferenceTabView"));
    // The tabs are added in the order of these calls.
    BuildGeneralPage(owner, tabs);
    BuildBurningPage(owner, tabs);
    BuildMp3Page(owner, tabs);
    BuildProgressPage(owner, tabs);
    BuildVolumesPage(owner, tabs);
    column->addWidget(tabs);
    return window;
}

}  // namespace

// May be called repeatedly: once the name is in the registry, later calls return before building
// the outlet list.
void registerPreferenceDialogLayout() {
    LayoutRegistry& registry = LayoutRegistry::shared();
    if (registry.contains(kPreferenceDialogLayout))
        return;
    // Every named widget of the window is listed with its type, 27 in all. These seven are written
    // out singly because their types are few of a kind; the loops below add nine switches, five
    // pop-ups, three fields and three colour wells.
    std::vector<Outlet> outlets{
        Outlet::of<TabView>(QStringLiteral("preferenceTabView")),
        Outlet::of<BurnCustomProgress>(QStringLiteral("sampleProgressBar")),
        Outlet::of<QPushButton>(QStringLiteral("applyButton")),
        Outlet::of<QPushButton>(QStringLiteral("useDefaultButton")),
        Outlet::of<TableView>(QStringLiteral("tempFolderSelectView")),
        Outlet::of<Matrix>(QStringLiteral("srcSpeedOptionMatrix")),
        Outlet::of<Matrix>(QStringLiteral("verifyDataMatrix")),
    };
    for (const char* name :
         {"skipSplashSwitch", "noPopupDrawerSwitch", "testSrcDriveSwitch", "verifyDataSwitch",
          "mp3EncDefaultSwitch", "useCDDBSwitch", "folderReplaceCDSwitch", "overburnSwitch",
          "useAllAvailableVolumesSwitch"})
        outlets.push_back(Outlet::of<QCheckBox>(QString::fromLatin1(name)));
    for (const char* name : {"ramButton", "dataFormatButton", "mp3EncQualityButton",
                             "mp3EncBitrateButton", "mp3EncChannelButton"})
        outlets.push_back(Outlet::of<PopUpButton>(QString::fromLatin1(name)));
    for (const char* name : {"overburnMinField", "overburnSecField", "overburnFrameField"})
        outlets.push_back(Outlet::of<TextField>(QString::fromLatin1(name)));
    for (const char* name : {"borderColorWell", "fillColorWell", "textColorWell"})
        outlets.push_back(Outlet::of<ColorWell>(QString::fromLatin1(name)));
    registry.add(kPreferenceDialogLayout, std::move(outlets), BuildPreferenceDialog);
}

}  // namespace gui
