#include "GUI/Documents/DocumentTypes.h"

#include "GUI/AudioLayout/AudioLayoutCtlr.h"
#include "GUI/CopyWindow/CDCopyWinCtlr.h"
#include "GUI/DataWindow/DataWinCtlr.h"
#include "GUI/Documents/AudioDoc.h"
#include "GUI/Documents/CDCopyDoc.h"
#include "GUI/Documents/DataAudioDocs.h"
#include "GUI/Documents/DataDoc.h"
#include "GUI/Documents/LayoutDocument.h"
#include "GUI/Documents/LiveAudioDoc.h"
#include "GUI/Documents/MultipleCDCopyDoc.h"
#include "GUI/Documents/VideoDocs.h"
#include "GUI/Mp3Window/Mp3WinCtlr.h"
#include "GUI/PlayListImport/PlayListImport.h"
#include "GUI/PictureWindow/PictureWinCtlr.h"

namespace gui {
namespace {

struct DocumentType {
    const char* name;
    QStringList extensions;
};

// The file extensions of the kinds (README, "File types"). "cdcp" is the copy project's by
// design; a disc image opens as "CD Image".
const DocumentType kDocumentTypes[] = {
    {"Data CD", {QStringLiteral("qmdata")}},
    {"Audio CD", {QStringLiteral("qmaudio")}},
    {"Mixed CD", {QStringLiteral("qmmixed")}},
    {"CD Extra", {QStringLiteral("qmextra")}},
    {"MP3 CD", {QStringLiteral("qmmp3")}},
    {"Picture CD", {QStringLiteral("qmpicture")}},
    {"LiveAudio CD", {QStringLiteral("qmlive")}},
    {"VCD Movie", {QStringLiteral("qmvcd")}},
    {"SVCD Movie", {QStringLiteral("qmsvcd")}},
    {"CD Copy", {QStringLiteral("cdcp")}},
    {"MultipleCDCopy CD", {QStringLiteral("qmmulticopy")}},
    {"CD Image",
     {QStringLiteral("qrz"), QStringLiteral("iso"), QStringLiteral("dmg"), QStringLiteral("toast"),
      QStringLiteral("cdr"), QStringLiteral("img"), QStringLiteral("cue")}},
};

}  // namespace

QStringList documentTypeExtensions(const QString& typeName) {
    for (const DocumentType& type : kDocumentTypes) {
        if (typeName == QLatin1String(type.name))
            return type.extensions;
    }
    return {};
}

void registerProjectDocumentTypes() {
    // Each project window adds its kind here.
    registerDocumentType<DataDoc>(QStringLiteral("Data CD"));
    registerDocumentType<VCDMovieDoc>(QStringLiteral("VCD Movie"));
    registerDocumentType<SVCDMovieDoc>(QStringLiteral("SVCD Movie"));
    registerDocumentType<AudioDoc>(QStringLiteral("Audio CD"));
    // An imported play list opens as an audio CD, its files measured while it is read.
    setPlayListPreparer(&AudioLayoutCtlr::preparePlayList);
    registerDocumentType<MixedModeDoc>(QStringLiteral("Mixed CD"));
    registerDocumentType<CDExtraDoc>(QStringLiteral("CD Extra"));
    registerDocumentType<LayoutDocument<PictureWinCtlr>>(QStringLiteral("Picture CD"));
    registerDocumentType<CDCopyDoc>(QStringLiteral("CD Copy"));
    registerDocumentType<CDCopyDoc>(QStringLiteral("CD Image"));
    registerDocumentType<LiveAudioDoc>(QStringLiteral("LiveAudio CD"));
    registerDocumentType<LayoutDocument<Mp3WinCtlr>>(QStringLiteral("MP3 CD"));
    registerDocumentType<MultipleCDCopyDoc>(QStringLiteral("MultipleCDCopy CD"));
}

}  // namespace gui
