// The data window's checks of the Burn button, after the base's drive and disc checks.

#include <QCheckBox>
#include <QPushButton>

#include <string_view>
#include <vector>

#include "Engine/DPMs/UDF/DvdVideoOrder.h"
#include "Engine/Planning/ProducerFactory.h"
#include "GUI/DataLayout/DataLayoutCtlr.h"
#include "GUI/DataWindow/DataWinCtlr.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/BurnRun/CDBurnPress.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"

namespace gui {
namespace {

FS_Node* RootChildTitled(FS_Node* root, const char* title) {
    for (uint32_t i = 0; i < GetNumberOfChildren(root); ++i)
        if (QByteArray(GetTitleNode(GetChildNodeAtIndex(root, i))) == title)
            return GetChildNodeAtIndex(root, i);
    return nullptr;
}

std::vector<std::string_view> FileTitles(FS_Node* folder) {
    std::vector<std::string_view> titles;
    for (uint32_t i = 0; i < GetNumberOfChildren(folder); ++i)
        if (FS_Node* child = GetChildNodeAtIndex(folder, i); IsFolderNode(child) == 0)
            titles.emplace_back(GetTitleNode(child));
    return titles;
}

std::vector<std::string_view> RootFolderTitles(FS_Node* root) {
    std::vector<std::string_view> titles;
    for (uint32_t i = 0; i < GetNumberOfChildren(root); ++i)
        if (FS_Node* child = GetChildNodeAtIndex(root, i); IsFolderNode(child) != 0)
            titles.emplace_back(GetTitleNode(child));
    return titles;
}

}  // namespace

DataBurnFacts DataWinCtlr::BurnFacts() {
    DataBurnFacts facts;
    FS_Tree* tree = outline_ != nullptr ? outline_->treeData() : nullptr;
    FS_Node* root = GetRootTreeNode(tree);
    facts.hasTree = tree != nullptr;
    facts.treeHasItems = root != nullptr && GetNumberOfChildren(root) > 0;
    facts.formatType = formatType;
    facts.formatWritten = IsWrittenDataFormat(static_cast<DataDiscFormat>(formatType));
    FS_Node* videoTS = RootChildTitled(root, "VIDEO_TS");
    facts.rootHasVideoTS = videoTS != nullptr;
    if (videoTS != nullptr)
        facts.videoTSFiles = dvdvideo::JudgeVideoTsFiles(FileTitles(videoTS));
    facts.videoTSNotCapitals = dvdvideo::HasMiscasedVideoTs(RootFolderTitles(root));
    facts.imageDestination = !isRecorderDestination(dstDriveRef);
    facts.hasDisc = discInfo != nullptr;
    if (discInfo != nullptr) {
        facts.mediaType = discInfo->mediaType;
        facts.dvdSpec = discInfo->dvdSpec;
        facts.overwritable = GDT_OverwritesInPlace(discInfo.get());
        facts.discStatus = discInfo->discStatus;
    }
    auto* span = outlet<QCheckBox>(QStringLiteral("discSpanSwitch"));
    facts.spanning = span != nullptr && span->isChecked();
    if (verdictAsksImportedData(facts)) {
        facts.importedData = layoutHoldsImportedData();
        hasImportedData = facts.importedData;
    }
    return facts;
}

bool DataWinCtlr::BSburnDisc(QObject* sender) {
    if (!BaseLayoutWinCtlr::BSburnDisc(sender))
        return false;
    // A handle an earlier pass kept for a burn that never started goes now.
    DeleteKeptHandle();
    DataBurnFacts facts = BurnFacts();
    DataBurnVerdict verdict = dataBurnVerdict(facts);
    if (!refusesLayout(verdict) && facts.formatType == 64 && facts.hasTree &&
        AddMissingVideoFolders()) {
        DLrefreshData();
        facts = BurnFacts();
        verdict = dataBurnVerdict(facts);
    }
    switch (verdict) {
        case DataBurnVerdict::NoDataSelected:
            showBurnAlert(GuiKey("No Data Selected"), GuiKey("Select Data"));
            return false;
        case DataBurnVerdict::FormatNotWritten:
            showBurnAlert(GuiKey("Format Not Written"), GuiKey("Format Not Written Message"));
            return false;
        case DataBurnVerdict::VideoTSNotCapitals:
            showBurnAlert(GuiKey("Video_TS Not Capitals"), GuiKey("Video_TS Must Be Capitals"));
            return false;
        case DataBurnVerdict::VideoTSNotFound:
            showBurnAlert(GuiKey("Video_TS Not Found"), GuiKey("Must have Video_TS"));
            return false;
        case DataBurnVerdict::VideoTSFilesNotCapitals:
            showBurnAlert(GuiKey("Video_TS Files Not Capitals"),
                          GuiKey("Video_TS Files Must Be Capitals"));
            return false;
        case DataBurnVerdict::VideoTSNoIfo:
            showBurnAlert(GuiKey("Video_TS No IFO"), GuiKey("Video_TS Needs IFO"));
            return false;
        case DataBurnVerdict::DvdMediaNotFound:
            showBurnAlert(GuiKey("DVD Media Not Found"), GuiKey("DVD Media Required"));
            return false;
        case DataBurnVerdict::StopSilently:
            return false;
        case DataBurnVerdict::MediaClosed:
            showBurnAlert(GuiKey("Media Is Closed"), GuiKey("Insert Writable Media"));
            BSeject(nullptr);
            return false;
        case DataBurnVerdict::MediaNotBlank:
            showBurnAlert(GuiKey("Media Not Blank"), GuiKey("Insert Blank Media"));
            BSeject(nullptr);
            return false;
        case DataBurnVerdict::AskMultisession:
            PrepareSpeedAndButtons();
            AskToContinue(GuiKey("Multisession Not Supported"),
                          GuiKey("DVD-/+R Append Not Yet Supported"));
            return true;
        case DataBurnVerdict::AskMultisessionUdf:
            PrepareSpeedAndButtons();
            AskToContinue(GuiKey("Multisession UDF Not Supported"),
                          GuiKey("UDF Append Not Supported"));
            return true;
        case DataBurnVerdict::Start:
            break;
    }
    if (!facts.imageDestination)
        PrepareSpeedAndButtons();
    if (facts.spanning && !facts.imageDestination && !StartSpannedSet())
        return false;
    startBurnChecks();
    return true;
}

void DataWinCtlr::AskToContinue(const char* titleKey, const char* messageKey) {
    platform::kit::Window* w = window();
    if (w == nullptr || w->attachedSheet() != nullptr)
        return;
    platform::kit::beep();
    platform::kit::Alert::beginSheet(
        w, platform::kit::AlertStyle::Warning, GuiString(titleKey), GuiString(messageKey),
        {GuiString(GuiKey("Continue Anyway")), GuiString(GuiKey("Cancel"))}, [this](int answer) {
            dvdRMediaAppendEndSheet(answer == platform::kit::kAlertFirstButtonReturn ? 1 : 0);
        });
}

void DataWinCtlr::dvdRMediaAppendEndSheet(int returnCode) {
    if (returnCode == 1)
        startBurnChecks();
}

void DataWinCtlr::PrepareSpeedAndButtons() {
    if (discInfo == nullptr)
        return;
    fitSpeedToDisc(*this);
    auto* session = outlet<QPushButton>(QStringLiteral("BSburnSessionButton"));
    auto* disc = outlet<QPushButton>(QStringLiteral("BSburnDiscButton"));
    if (session == nullptr || disc == nullptr)
        return;
    // Return presses one start button, Ctrl and a letter the other.
    const bool discByReturn = returnBurnsDisc();
    QPushButton* byReturn = discByReturn ? disc : session;
    QPushButton* other = discByReturn ? session : disc;
    byReturn->setEnabled(true);
    other->setDefault(false);
    other->setShortcut(QKeySequence());
    platform::kit::setKeyEquivalent(byReturn, QStringLiteral("\r"));
    platform::kit::setKeyEquivalent(other,
                                    discByReturn ? QStringLiteral("s") : QStringLiteral("d"));
}

}  // namespace gui
