#include "GUI/Documents/DocumentTypes.h"

#include "GUI/DataWindow/DataWinCtlr.h"
#include "GUI/CopyWindow/CDCopyWinCtlr.h"
#include "GUI/Documents/CDCopyDoc.h"
#include "GUI/Documents/MultipleCDCopyDoc.h"
#include "GUI/Documents/DataDoc.h"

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
    registerDocumentType<CDCopyDoc>(QStringLiteral("CD Copy"));
    registerDocumentType<CDCopyDoc>(QStringLiteral("CD Image"));
    registerDocumentType<MultipleCDCopyDoc>(QStringLiteral("MultipleCDCopy CD"));
}

}  // namespace gui
