#include "GUI/Chooser/ProjectKinds.h"

#include "GUI/Strings/GuiStrings.h"

namespace gui {

const std::array<ProjectKind, 9> kProjectKinds{{
    {1, "cdCopyBtn", GuiKey("CD Copy CD String"), GuiKey("CD Copy CD Description"), "CD Copy"},
    {3, "audioCDBtn", GuiKey("Audio CD String"), GuiKey("Audio CD Description"), "Audio CD"},
    {2, "dataCDBtn", GuiKey("Data CD String"), GuiKey("Data CD Description"), "Data CD"},
    {kVideoTag, "vcdSVCDBtn", GuiKey("VCD/SVCD Movie CD String"),
     GuiKey("VCD/SVCD Movie CD Description"), nullptr},
    {kMixedModeTag, "mixedModeCDExtraBtn", GuiKey("Mixed Mode CD String"),
     GuiKey("Mixed Mode CD Description"), nullptr},
    {10, "mp3CDBtn", GuiKey("MP3 CD String"), GuiKey("Full MP3 CD Description"), "MP3 CD"},
    {11, "liveAudioBtn", GuiKey("Live Audio CD String"), GuiKey("Live Audio CD Description"),
     "LiveAudio CD"},
    {12, "multipleCDCopyBtn", GuiKey("Multiple CD Copy String"),
     GuiKey("Multiple CD Copy Description"), "MultipleCDCopy CD"},
    {13, "pictureCDBtn", GuiKey("Picture CD Copy String"), GuiKey("Picture CD Copy Description"),
     "Picture CD"},
}};

const std::array<PullDownItem, 2> kMixedModeItems{{
    {GuiKey("Mixed Mode CD Title"), false, "Mixed CD", false},
    {GuiKey("CD Extra CD Title"), false, "CD Extra", false},
}};

const std::array<PullDownItem, 3> kVideoItems{{
    {GuiKey("VCD Movie CD Title"), false, "VCD Movie", false},
    {GuiKey("SVCD Movie CD Title"), false, "SVCD Movie", false},
    {"VIDEO_TS", true, "Data CD", true},
}};

const ProjectKind* projectKindWithTag(int tag) {
    for (const ProjectKind& kind : kProjectKinds) {
        if (kind.tag == tag)
            return &kind;
    }
    return nullptr;
}

}  // namespace gui
