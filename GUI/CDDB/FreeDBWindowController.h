#pragma once
// The CDDB client: looks the titles of an audio CD up on a CDDB server on a worker, shows
// its progress in a small status window, and tells the audio table through notifications
// (CddbNames.h). The server and port are the hidden settings "CDDB Server" and "CDDB Port".

#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <memory>

#include "GUI/CDDB/GHSocket.h"
#include "Platform/Kit/Widgets/Windows/WindowController.h"

namespace gui {

namespace cddb {
class CddbSession;
}

class FreeDBWindowController final : public platform::kit::WindowController {
  public:
    explicit FreeDBWindowController(SocketLimits limits = {});
    // Ends the waits of a running lookup; it ends on its own and reports nothing more.
    ~FreeDBWindowController() override;

    // Starts a lookup of the disc in `drive` and returns; a lookup under way finishes first.
    void getCDDBInfoView(uint32_t drive, const void* audioTableView);
    QVariantMap getCDDBDiscDict() const;
    QVariantList getMultipleCddbAlbumArray() const;
    void clearCDDBDictAndArray();
    // Reads the entry of choice `n` of the last inexact match on a worker; nothing for a
    // number that is not a choice.
    void multipleAlbumSelect(int n);
    static QString decodeString(const QString& text);

  private:
    struct Link;
    void SetStatus(const char* key);

    std::shared_ptr<Link> link_;
    std::shared_ptr<cddb::CddbSession> session_;
};

// The application's client: made while launching, released at quit. Main thread only.
extern std::unique_ptr<FreeDBWindowController> cddbCtlr;

}  // namespace gui
