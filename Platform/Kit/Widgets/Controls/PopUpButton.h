#pragma once
// A pop-up (or pull-down) menu button: items carry tags, separators keep their place, and
// opening the menu posts kPopUpButtonWillPopUpNotification with the button as object.

#include <QComboBox>
#include <QIcon>

namespace platform::kit {

inline const QString kPopUpButtonWillPopUpNotification =
    QStringLiteral("PopUpButtonWillPopUpNotification");

class PopUpButton : public QComboBox {
  public:
    explicit PopUpButton(QWidget* parent = nullptr, bool pullsDown = false);

    // A pull-down keeps showing its first item (its title) whatever is chosen.
    bool pullsDown() const { return pullsDown_; }
    void addItemWithTitle(const QString& title, int tag = 0);
    void addSeparator() { insertSeparator(count()); }
    void removeAllItems() { clear(); }

    bool selectItemWithTag(int tag);
    void selectItemAtIndex(int index);
    int indexOfItemWithTag(int tag) const;
    // The chosen item: for a pull-down the last item picked, else the current one; -1 when
    // none.
    int indexOfSelectedItem() const;
    int tagOfSelectedItem() const;
    QString titleOfSelectedItem() const;
    int tagOfItem(int index) const;
    void setItemEnabled(int index, bool enabled);

    // Only an image shows; the title stays as the accessible name.
    void setImageOnly(const QIcon& image, const QString& title);

    void showPopup() override;

  private:
    const bool pullsDown_;
    int pulledIndex_ = -1;
};

}  // namespace platform::kit
