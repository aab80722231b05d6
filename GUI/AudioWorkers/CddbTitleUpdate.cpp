/*
 * Carries CDDB titles into a track list through a chain of notifications sent for the list's
 * table. A short timer, or the end of a copy, posts the first; its handler asks the client about
 * the disc, and the client's answer is announced by a second, whose handler writes the texts. The
 * tracks concerned wait in the host's cddbNodes, which is emptied once the answer is handled or
 * the query is reported finished. observeTable must have run before any of this takes effect.
 */
#include "GUI/AudioWorkers/CddbTitleUpdate.h"

#include <QFile>
#include <QFileInfo>

#include "Engine/Queries/DiscQueries.h"
#include "GUI/AudioWorkers/CDTrackCopyWorkers.h"
#include "GUI/CDDB/CddbNames.h"
#include "GUI/CDDB/FreeDBWindowController.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Threads/Timer.h"

namespace gui {

using platform::kit::Notification;
using platform::kit::NotificationCenter;

namespace {

constexpr double kStartDelaySeconds = 0.5;

// The application's client.
class ApplicationCddbClient final : public CddbClient {
  public:
    // The controller is looked up at each call, so this client can be in place before the
    // controller exists; until then a question does nothing and the answer is empty.
    void getCDDBInfoView(deviceRef drive, const void* table) override {
        if (cddbCtlr != nullptr)
            cddbCtlr->getCDDBInfoView(drive, table);
    }
    QVariantMap getCDDBDiscDict() override {
        return cddbCtlr != nullptr ? cddbCtlr->getCDDBDiscDict() : QVariantMap();
    }
    void clearCDDBDictAndArray() override {
        if (cddbCtlr != nullptr)
            cddbCtlr->clearCDDBDictAndArray();
    }
};

ApplicationCddbClient applicationClient;
// Never null: setCddbClient puts the application's client in place of a null one, so the calls
// below need no test.
CddbClient* currentClient = &applicationClient;

// The integer a text's start makes, as a number parser reads it: blanks, a sign, digits.
int LeadingInteger(const QString& text) {
    // "07" gives 7, "1 " gives 1, "-3" gives -3 and "Tr" gives 0. Digits other than 0 to 9 end the
    // number. The caller passes at most two characters, so the sum stays far from overflowing.
    int at = 0;
    while (at < text.size() && text[at].isSpace())
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+'))
        negative = text[at++] == u'-';
    int value = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at)
        value = value * 10 + (text[at].unicode() - u'0');
    return negative ? -value : value;
}

// The path that tells a track's place on its CD: where it was copied from, else its file.
QString CDPathOfTrack(FS_Node* node) {
    // The recorded source comes first because a copied track's own file is the copy on disk, whose
    // path no longer tells the CD.
    const AudioTrackInfo* info = TrackRecord(node);
    const QString source = CDSourcePath(info);
    if (!source.isEmpty())
        return source;
    const char* path = GetFullPathNameNode(node);
    return path != nullptr ? platform::kit::pathText(path) : QString();
}

}  // namespace

CddbClient* setCddbClient(CddbClient* client) {
    // Null stands for the application's client, so the result can be passed back later to restore
    // what was there. The pointer is merely kept: an installed client must live until it is
    // replaced.
    CddbClient* former = currentClient == &applicationClient ? nullptr : currentClient;
    currentClient = client != nullptr ? client : &applicationClient;
    return former;
}

int CddbTrackNumberOfPath(const QString& path) {
    const uint16_t cdda = GDT_CddaTrackOfPath(platform::kit::nativePath(path).constData());
    if (cdda != 0)
        return cdda;
    // "03 Song.wav" gives 3 and "Song.wav" gives 0. Two characters are enough for a CD, which has
    // at most 99 tracks.
    return LeadingInteger(QFileInfo(path).fileName().left(2));
}

CddbTitleUpdate::CddbTitleUpdate(AudioWorkerHost& host) : host_(host) {}

CddbTitleUpdate::~CddbTitleUpdate() {
    // The observers and the timer hold a bare `this`, so both must go before the object does.
    NotificationCenter::defaultCenter().removeObserver(this);
    if (updateCDDBTimer_ != nullptr)
        updateCDDBTimer_->invalidate();
}

void CddbTitleUpdate::observeTable() {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // A second call first drops the earlier observers, or each notification would be handled
    // twice. The table is the one the host has now; if it changes, this must be called again.
    if (observedTable_ != nullptr)
        center.removeObserver(this);
    observedTable_ = host_.tracksTable();
    center.addObserver(this, PYQ_FinishedDraggingCDDBNotification, observedTable_,
                       [this](const Notification& n) { updateCDDBInfo(n); });
    center.addObserver(this, PYQ_CDDBInfoRetrievedNotification, observedTable_,
                       [this](const Notification& n) { CDDBInfoReady(n); });
    center.addObserver(this, PYQ_CDDBQueryFinishedNotification, observedTable_,
                       [this](const Notification& n) { CDDBCleanup(n); });
}

void CddbTitleUpdate::startUpdateCDDBTimer() {
    // Further drops while the timer is pending neither add a timer nor put off the first one.
    if (updateCDDBTimer_ != nullptr && updateCDDBTimer_->isValid())
        return;
    updateCDDBTimer_ = platform::kit::Timer::scheduled(
        kStartDelaySeconds, false, [this](platform::kit::Timer&) { updateCDDBInfoFunction(); });
}

void CddbTitleUpdate::updateCDDBInfoFunction() {
    updateCDDBTimer_ = nullptr;
    // With copying on, the copy's end starts the lookup (CDTrackCopyWorkers' poll).
    if (!host_.copyToHD())
        NotificationCenter::defaultCenter().post(PYQ_FinishedDraggingCDDBNotification,
                                                 host_.tracksTable());
}

void CddbTitleUpdate::updateCDDBInfo(const Notification& /*notification*/) {
    // Reached from the timer and from the copy poll alike. The preference is read each time, so a
    // change counts from the next lookup.
    if (platform::kit::UserDefaults::standard().boolForKey(PYQUseCDDBKey) &&
        !host_.cddbNodes().empty())
        processCDDBNodes(host_.cdRomRef());
}

void CddbTitleUpdate::processCDDBNodes(deviceRef drive) {
    if (host_.cddbNodes().empty())
        return;
    // The table goes along with the question; the handlers above listen for notifications about
    // that same table.
    currentClient->getCDDBInfoView(drive != 0 ? drive : host_.cdRomRef(), host_.tracksTable());
}

void CddbTitleUpdate::CDDBInfoReady(const Notification& /*notification*/) {
    const QVariantMap disc = currentClient->getCDDBDiscDict();
    // An empty answer changes no text, but the waiting tracks and the client's data are cleared
    // all the same. The clearing has to come after the update, which reads the host's own node
    // list by reference.
    if (!disc.isEmpty())
        CDDBUpdateNodeCddbArray(disc, host_.cddbNodes());
    host_.cddbNodes().clear();
    currentClient->clearCDDBDictAndArray();
}

void CddbTitleUpdate::CDDBCleanup(const Notification& /*notification*/) {
    // Tracks left waiting by a query that brought no answer must not be mixed into the lookup of a
    // later disc.
    host_.cddbNodes().clear();
}

void CddbTitleUpdate::CDDBUpdateNodeCddbArray(const QVariantMap& disc,
                                              const std::vector<FS_Node*>& nodes) {
    AudioCDText* discText = host_.discCDText();
    if (discText == nullptr)
        return;
    StoreCDTextField(discText->performer, disc.value(CD_ARTIST_TAG).toString());
    StoreCDTextField(discText->title, disc.value(CD_TITLE_TAG).toString());
    // Read back from the stored field, so the disc title and the tracks below show the text as it
    // was cut for CD-Text, not as the network sent it.
    const QString performer = CDTextFieldString(discText->performer);
    host_.setDiscTitle(
        QStringLiteral("%1 - %2").arg(performer, CDTextFieldString(discText->title)));
    NotificationCenter::defaultCenter().post(PYQ_AudioDiscTitleChangedNotification,
                                             host_.tracksTable());

    const QStringList titles = disc.value(CD_TRACK_TITLE_LIST_TAG).toStringList();
    FS_List* list = host_.trackList();
    for (FS_Node* node : nodes) {
        // A track that left the list meanwhile is not touched.
        if (RowOfTrack(list, node) < 0)
            continue;
        const QString path = CDPathOfTrack(node);
        deviceRef drive = 0;
        if (path.isEmpty() || !IsPathFromCD(path, &drive))
            continue;
        // Set before the track number is checked, so the drive is remembered even for a track that
        // gets no title.
        host_.setCDRomRef(drive);
        AudioTrackInfo* info = TrackRecord(node);
        const int n = CddbTrackNumberOfPath(path);
        // Track numbers start at 1 and the list at 0: track 3 takes titles[2]. With 10 titles,
        // track 12 is skipped, as is a file name without a number, which gives 0.
        if (info == nullptr || n < 1 || n > titles.size())
            continue;
        StoreCDTextField(info->cdTextTitle, titles[n - 1]);
        // The title comes from the stored field, so the list and the CD-Text show the same cut
        // text.
        SetTitleNode(node, info->cdTextTitle, false);
        StoreCDTextField(info->cdTextPerformer, performer);
    }
    host_.reloadTracks();
}

}  // namespace gui
