#pragma once
// The project window of an MP3 CD: the MP3 outline with its play list, the autorun switch and
// the play-list sheet, the project-file fields, and a Burn that first encodes the queued files
// to MP3 (the layout swapped to the outputs meanwhile), then burns the layout as a Joliet data
// disc, with the autorun files when asked.

#include <QString>

#include <cstddef>
#include <memory>

#include "GUI/Mp3Layout/Mp3LoadedLayouts.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"

class LayoutFileIO;

namespace gui {

class Mp3LayoutCtlr;

// The window layout's name (the reference windows of the tests hold the nib name).
inline const QString kMp3WindowLayout = QStringLiteral("MP3CDWindow");

class Mp3WinCtlr : public BaseLayoutWinCtlr {
  public:
    // A read project's files are queued and its play list bound on the worker that read it.
    static constexpr LayoutsAheadStep kLayoutsAheadStep = &Mp3LoadedLayouts::workOut;
    // The play list's entries only name files of the tree: their sources are not read.
    static constexpr LayoutRecordItems kLayoutRecordItems{.listSources = false};

    Mp3WinCtlr();
    // Deletes the temporary MP3 outputs of the layout, and nothing else.
    ~Mp3WinCtlr() override;

    void awakeFromNib() override;
    void loadLayout(LayoutFileIO& layoutFile) override;
    void saveLayout(LayoutFileIO& layoutFile) override;
    unsigned projectKeys() const override;
    // The node comparisons saves made while finding their play lists' files; tests reset it.
    static std::size_t& comparisonsOfSaveForTesting();
    // "<MP3 CD Title> - <display name>".
    QString windowTitleForDocumentDisplayName(const QString& displayName) const;

    // The autorun switch and the play-list sheet.
    void createAutoRunMP3(QObject* sender);
    void organizePlaylist(QObject* sender);
    void playlistOK(QObject* sender);
    void playlistCancel(QObject* sender);

    void DLrefreshData() override;
    void DLtoggleDataOptions(QObject* sender) override;
    void BSToggleSmartSwitch(QObject* sender) override;
    // An MP3 CD is always Joliet (512): there is no format to choose.
    void toggleFormat(QObject* sender) override;
    // The Burn button; null resumes after the encoding.
    bool BSburnDisc(QObject* sender) override;
    void mp3EncodingFinished(const platform::kit::Notification& notification);
    void BSstartDiscBurn(QObject* sender) override;

    // Made by the layout's builder, as a nib connects the outline's data source.
    void installModel(platform::kit::Window& window);
    Mp3LayoutCtlr* layoutModel() const { return model_.get(); }

  private:
    bool AutorunOn();
    bool TotalIsZero();
    void SetDestinationDriveStatus(uint16_t status);
    // The layout back on its sources, the outline reloaded, the drive ready.
    void RestoreAfterRefusal();
    void StartEncoding();
    bool BurnLayout();

    std::unique_ptr<Mp3LayoutCtlr> model_;
};

}  // namespace gui
