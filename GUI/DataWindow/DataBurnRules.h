#pragma once
// The data disc window's checks of the Burn button, over plain figures: which refusal or
// question a layout and a disc get before the link check starts.

#include <cstdint>

#include "Engine/DPMs/UDF/DvdVideoOrder.h"

namespace gui {

struct DataBurnFacts {
    bool hasTree = false;
    bool treeHasItems = false;
    uint32_t formatType = 0;
    bool formatWritten = true;    // some generator writes `formatType`
    bool rootHasVideoTS = false;  // a root child titled exactly "VIDEO_TS"
    bool videoTSNotCapitals = false;  // a root folder "video_ts" (any other case) and no VIDEO_TS
    // What the root's VIDEO_TS holds, as players read it.
    dvdvideo::VideoTsFiles videoTSFiles = dvdvideo::VideoTsFiles::kPlayable;
    bool imageDestination = false;
    bool hasDisc = false;
    uint8_t mediaType = 0;  // 0 CD, 1 DVD
    uint8_t dvdSpec = 0;
    bool overwritable = false;  // written in place (GDT_OverwritesInPlace)
    uint8_t discStatus = 0;  // 0 blank, 1 closed, 2 appendable
    bool spanning = false;
    bool importedData = false;
};

enum class DataBurnVerdict {
    Start,                    // on to the link check
    StopSilently,             // no disc or no tree: nothing to say
    NoDataSelected,           // "No Data Selected"
    FormatNotWritten,         // "Format Not Written": no generator writes the format
    VideoTSNotCapitals,       // "Video_TS Not Capitals"
    VideoTSNotFound,          // "Video_TS Not Found"
    VideoTSFilesNotCapitals,  // "Video_TS Files Not Capitals"
    VideoTSNoIfo,             // "Video_TS No IFO"
    DvdMediaNotFound,         // "DVD Media Not Found"
    MediaClosed,              // "Media Is Closed", then eject
    MediaNotBlank,            // "Media Not Blank", then eject
    AskMultisession,          // "Multisession Not Supported": continue or cancel
    AskMultisessionUdf,       // "Multisession UDF Not Supported": continue or cancel
};

// The rules in the window's order. The caller adds a missing "AUDIO_TS" before the disc rules
// (after VideoTSNotFound was ruled out) and sets the speed before asking either question.
DataBurnVerdict dataBurnVerdict(const DataBurnFacts& facts);
// Whether the verdict reads `importedData`: a UDF layout bound for an appendable disc. The
// walk that finds it is spared the other burns, whose layouts may hold a million items.
bool verdictAsksImportedData(const DataBurnFacts& facts);
// Whether the verdict refuses the layout itself, before anything is added to it.
bool refusesLayout(DataBurnVerdict verdict);
// Whether the verdict is one of the two questions.
bool asksToContinue(DataBurnVerdict verdict);

}  // namespace gui
