#pragma once
// The CDDB titles of one audio track list: the CD tracks just added wait in the list until the
// lookup may start (half a second after a drop, or once a copy worker ended), the CDDB client
// is asked about their disc, and its answer becomes the disc's CD-Text, the tracks' CD-Text
// and the track titles. Answers come from the network: every text goes through the 159-byte
// CD-Text cut and none is ever used as a path. Main thread only.

#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <vector>

#include "GUI/AudioWorkers/AudioWorkerHost.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"

namespace platform::kit {
class Timer;
}

namespace gui {

// What the title update asks of the CDDB client (the application's cddbCtlr unless a test
// installs another).
class CddbClient {
  public:
    virtual ~CddbClient() = default;
    virtual void getCDDBInfoView(deviceRef drive, const void* audioTableView) = 0;
    virtual QVariantMap getCDDBDiscDict() = 0;
    virtual void clearCDDBDictAndArray() = 0;
};
// Installs `client` (the application's again when null) and returns the former one.
CddbClient* setCddbClient(CddbClient* client);

class CddbTitleUpdate {
  public:
    explicit CddbTitleUpdate(AudioWorkerHost& host);
    ~CddbTitleUpdate();
    CddbTitleUpdate(const CddbTitleUpdate&) = delete;
    CddbTitleUpdate& operator=(const CddbTitleUpdate&) = delete;

    // Observes the lookup's three notifications for the list's table (its awakeFromNib).
    void observeTable();

    // Half a second from now (unless already pending) the lookup may start.
    void startUpdateCDDBTimer();
    void updateCDDBInfoFunction();
    void updateCDDBInfo(const platform::kit::Notification& notification);
    // Asks the client about the disc in `drive` (0: the list's drive) when tracks wait.
    void processCDDBNodes(deviceRef drive);
    void CDDBInfoReady(const platform::kit::Notification& notification);
    void CDDBCleanup(const platform::kit::Notification& notification);
    // Writes the answer into the disc's and the tracks' CD-Text and the titles.
    void CDDBUpdateNodeCddbArray(const QVariantMap& disc, const std::vector<FS_Node*>& nodes);

  private:
    AudioWorkerHost& host_;
    QPointer<platform::kit::Timer> updateCDDBTimer_;
    const void* observedTable_ = nullptr;
};

// The track number a CDDB answer is matched by: "Track N" of a GVFS cdda path, else the
// number the file name's first two characters make (0 when they make none).
int CddbTrackNumberOfPath(const QString& path);

}  // namespace gui
