#pragma once
// Tabs whose identifiers are their pages' objectNames. A choice (by the user or by code)
// first asks the should-select callback, which may refuse it, then calls the did-select
// callback with the identifier.

#include <QPointer>
#include <QTabWidget>

#include <functional>

namespace platform::kit {

class TabView : public QTabWidget {
  public:
    explicit TabView(QWidget* parent = nullptr);

    // `page`'s objectName becomes the identifier.
    void addTabViewItem(QWidget* page, const QString& identifier, const QString& label);
    // False for an unknown identifier or a refused choice.
    bool selectTabViewItemWithIdentifier(const QString& identifier);
    QString identifierOfSelectedItem() const;
    int indexOfTabViewItemWithIdentifier(const QString& identifier) const;
    void setDidSelect(std::function<void(const QString& identifier)> callback) {
        didSelect_ = std::move(callback);
    }

    void setShouldSelect(std::function<bool(const QString& identifier)> callback) {
        shouldSelect_ = std::move(callback);
    }

  private:
    void TabChanged(int index);

    std::function<bool(const QString&)> shouldSelect_;
    std::function<void(const QString&)> didSelect_;
    QPointer<QWidget> shownPage_;
    bool reverting_ = false;
};

}  // namespace platform::kit
