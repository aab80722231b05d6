#pragma once
// Tabs whose identifiers are their pages' objectNames; a choice (by the user or by code)
// calls the did-select callback with the identifier.

#include <QTabWidget>

#include <functional>

namespace platform::kit {

class TabView : public QTabWidget {
  public:
    explicit TabView(QWidget* parent = nullptr);

    // `page`'s objectName becomes the identifier.
    void addTabViewItem(QWidget* page, const QString& identifier, const QString& label);
    bool selectTabViewItemWithIdentifier(const QString& identifier);
    QString identifierOfSelectedItem() const;
    int indexOfTabViewItemWithIdentifier(const QString& identifier) const;
    void setDidSelect(std::function<void(const QString& identifier)> callback) {
        didSelect_ = std::move(callback);
    }

  private:
    std::function<void(const QString&)> didSelect_;
};

}  // namespace platform::kit
