/*
 * Holds the constant tables that the window's layout and its controller both read, and the lookup
 * from a hover tag back to its table entry.
 */
#include "GUI/Chooser/ProjectKinds.h"

#include "GUI/Strings/GuiStrings.h"

namespace gui {

// The order also sets the place in the window's grid. Tags are unique but follow no order: tag 3
// stands at index 1. An entry with a null document type needs an action of its own in the
// controller's constructor.
const std::array<ProjectKind, 9> kProjectKinds{{
    {1, "cdCopyBtn", GuiKey("CD Copy CD String"), GuiKey("CD Copy CD Description"), "CD Copy",
     "project-cd-copy"},
    {3, "audioCDBtn", GuiKey("Audio CD String"), GuiKey("Audio CD Description"), "Audio CD",
     "project-audio-cd"},
    {2, "dataCDBtn", GuiKey("Data CD String"), GuiKey("Data CD Description"), "Data CD",
     "project-data-cd"},
    {kVideoTag, "vcdSVCDBtn", GuiKey("VCD/SVCD Movie CD String"),
     GuiKey("VCD/SVCD Movie CD Description"), nullptr, "project-vcd"},
    {kMixedModeTag, "mixedModeCDExtraBtn", GuiKey("Mixed Mode CD String"),
     GuiKey("Mixed Mode CD Description"), nullptr, "project-mixed-mode"},
    {10, "mp3CDBtn", GuiKey("MP3 CD String"), GuiKey("Full MP3 CD Description"), "MP3 CD",
     "project-mp3-cd"},
    {11, "liveAudioBtn", GuiKey("Live Audio CD String"), GuiKey("Live Audio CD Description"),
     "LiveAudio CD", "project-live-audio"},
    {12, "multipleCDCopyBtn", GuiKey("Multiple CD Copy String"),
     GuiKey("Multiple CD Copy Description"), "MultipleCDCopy CD", "project-multiple-copy"},
    {13, "pictureCDBtn", GuiKey("Picture CD Copy String"), GuiKey("Picture CD Copy Description"),
     "Picture CD", "project-picture-cd"},
}};

// Entry i becomes pull-down item i + 1, since item 0 is the title.
const std::array<PullDownItem, 2> kMixedModeItems{{
    {GuiKey("Mixed Mode CD Title"), false, "Mixed CD", false, "project-mixed-mode"},
    {GuiKey("CD Extra CD Title"), false, "CD Extra", false, "project-cd-extra"},
}};

// The videoTS flag sends the last item through newTSVideoCDLayout; its title is shown as it
// stands.
const std::array<PullDownItem, 3> kVideoItems{{
    {GuiKey("VCD Movie CD Title"), false, "VCD Movie", false, "project-vcd"},
    {GuiKey("SVCD Movie CD Title"), false, "SVCD Movie", false, "project-svcd"},
    {"VIDEO_TS", true, "Data CD", true, "project-video-ts"},
}};

const ProjectKind* projectKindWithTag(int tag) {
    for (const ProjectKind& kind : kProjectKinds) {
        if (kind.tag == tag)
            return &kind;
    }
    return nullptr;
}

}  // namespace gui
