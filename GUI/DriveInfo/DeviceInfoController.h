#pragma once
// The drive information panel: what the application believes about one recorder (identity,
// buffer-underrun protection, overburn, write speeds), its status, whether the capabilities
// came from the drive or the drive database, and the installed database's version.

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "Platform/Kit/Widgets/Windows/WindowController.h"

namespace gui {

inline const QString kDeviceInfoLayout = QStringLiteral("DeviceInfo");
// Column identifiers of the property table.
inline const QString kDeviceInfoColumn = QStringLiteral("DeviceInfo");
inline const QString kSupportedColumn = QStringLiteral("Supported");

class DeviceInfoController final : public platform::kit::WindowController,
                                   public platform::kit::TableDataSource,
                                   public platform::kit::TableDelegate {
  public:
    DeviceInfoController();
    ~DeviceInfoController() override;

    void awakeFromNib() override;

    // The version of the installed drive database; 0 when it cannot be read.
    static uint32_t getCurrentBDBVersion();
    // Shows `version` as the installed one (the updater installed it).
    void setCurrentBDBVersion(unsigned long version);
    unsigned long bdbVersion() const { return bdbVersion_; }
    uint32_t deviceRef() const { return deviceRef_; }

    void deviceListDidChange();
    void deviceStatusDidChange();
    void setupDeviceInfoFields();
    void changedDeviceDrive(QObject* sender);
    void refreshDeviceList(QObject* sender);
    void closeDeviceInfo(QObject* sender);

    int numberOfRowsInTableView(platform::kit::TableView& view) override;
    QVariant tableViewObjectValueForTableColumnRow(platform::kit::TableView& view,
                                                   const QString& column, int row) override;
    bool tableViewShouldEditTableColumnRow(platform::kit::TableView&, const QString&,
                                           int) override {
        return false;
    }
    bool tableViewShouldSelectRow(platform::kit::TableView&, int) override { return false; }
    void tableViewWillDisplayCellForTableColumnRow(platform::kit::TableView& view,
                                                   platform::kit::Cell& cell, const QString& column,
                                                   int row) override;

  private:
    const QStringList deviceInfoKeys_;
    QMap<QString, QString> deviceInfoDict_;
    uint32_t deviceRef_ = 0;
    unsigned long bdbVersion_ = 0;
};

// The one panel, made on first use and kept until the process ends.
DeviceInfoController& deviceInfoController();
// The panel when it was made; null before.
DeviceInfoController* existingDeviceInfoController();

}  // namespace gui
