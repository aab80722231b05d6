#pragma once
// The preferences window: every setting the user changes, each written and synchronized at
// once; the progress colours with their animated sample; the volumes for temporary files.

#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Kit/Core/Threads/Timer.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "Platform/Kit/Widgets/Windows/WindowController.h"

class TempFolderMgr;

namespace gui {

class PreferenceController final : public platform::kit::WindowController,
                                   public platform::kit::TableDataSource,
                                   public platform::kit::TableDelegate {
  public:
    // `folders` may be null: the volume table is then empty.
    explicit PreferenceController(TempFolderMgr* folders);
    ~PreferenceController() override;

    void awakeFromNib() override;

    void setSkipSplash(QObject* sender);
    // Also sent by the chooser's check box: this window's switch then takes its state.
    void setNoPopUpDrawer(QObject* sender);
    void setTestSrc(QObject* sender);
    void setSrcOption(QObject* sender);
    void setVerifyData(QObject* sender);
    void setVerifyTypeOption(QObject* sender);
    void setCacheSize(QObject* sender);
    void setDataFormatDefault(QObject* sender);
    void setMp3EncQuality(QObject* sender);
    void setMp3EncBitrate(QObject* sender);
    void setMp3EncChannel(QObject* sender);
    void setMp3EncDefault(QObject* sender);
    void useCDDBChecking(QObject* sender);
    void setFolderReplaceCD(QObject* sender);
    void setOverburn(QObject* sender);
    void setUseAllAvailableVolumes(QObject* sender);
    void setBorderColor(QObject* sender);
    void setFillColor(QObject* sender);
    void setTextColor(QObject* sender);
    void applyColors(QObject* sender);
    void useDefaultColors(QObject* sender);
    // An overburn field's edit ended: clamped to its limits, shown and stored.
    void textDidEndEditing(const void* field);

    void tabViewDidSelectTabViewItem(const QString& identifier);
    void showAnimationIfNeeded();
    void startAnimateTimer();
    void stopAnimateTimer();
    void animateFunction();
    bool isAnimating() const { return animateProgTimer_ != nullptr; }
    int percent() const { return percent_; }

    bool windowShouldClose(platform::kit::Window& window) override;
    void windowWillClose(platform::kit::Window& window) override;

    int numberOfRowsInTableView(platform::kit::TableView& view) override;
    QVariant tableViewObjectValueForTableColumnRow(platform::kit::TableView& view,
                                                   const QString& column, int row) override;
    void tableViewSetObjectValueForTableColumnRow(platform::kit::TableView& view,
                                                  const QVariant& value, const QString& column,
                                                  int row) override;
    void tableViewWillDisplayCellForTableColumnRow(platform::kit::TableView& view,
                                                   platform::kit::Cell& cell,
                                                   const QString& column, int row) override;
    bool tableViewShouldSelectRow(platform::kit::TableView& view, int row) override;

  private:
    void WriteBool(QObject* sender, const QString& key);
    void WriteTag(QObject* sender, const QString& key);
    // Stores the well's colour and reloads only the sample.
    void WriteColor(QObject* sender, const QString& key);
    void WriteUnselectedVolumes();
    void ShowMp3Defaults(bool on);
    void ReloadSample();

    TempFolderMgr* folders_;
    std::vector<int16_t> volumeArray_;
    QPointer<platform::kit::Timer> animateProgTimer_;
    int percent_ = 0;
};

// The application's preferences window, made at launch and released at quit.
extern std::unique_ptr<PreferenceController> g_preferenceController;

}  // namespace gui
