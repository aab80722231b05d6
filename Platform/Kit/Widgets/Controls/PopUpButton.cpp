/*
 * Lets one combo box act as a pop-up, where the current item is the choice, or as a pull-down,
 * where item 0 is a title and the choice is kept apart in pulledIndex_. The selection methods go
 * through selectItemAtIndex() and indexOfSelectedItem(), which hide that difference from the tag
 * and title lookups.
 */
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"

#include <QStandardItemModel>

#include "Platform/Kit/Core/Notifications/NotificationCenter.h"

namespace platform::kit {
namespace {

// The role under which addItem() stores its user data, so tags written there are found here.
constexpr int kTagRole = Qt::UserRole;

}  // namespace

PopUpButton::PopUpButton(QWidget* parent, bool pullsDown)
    : QComboBox(parent), pullsDown_(pullsDown) {
    if (pullsDown_) {
        // The title item stays on show; the pick is remembered before it snaps back.
        connect(this, &QComboBox::activated, this, [this](int index) {
            // This connection is made in the constructor, so it runs before actions connected
            // later, and they already see the new pick. Setting the index by code does not send
            // activated again.
            pulledIndex_ = index;
            setCurrentIndex(0);
        });
    }
}

void PopUpButton::addItemWithTitle(const QString& title, int tag) {
    addItem(title, tag);
}

int PopUpButton::indexOfItemWithTag(int tag) const {
    // A pull-down's title is no choice, so the search starts after it.
    for (int i = pullsDown_ ? 1 : 0; i < count(); ++i) {
        const QVariant data = itemData(i, kTagRole);
        // A separator has no data. Without the validity test it would read as 0 and match an item
        // search for tag 0.
        if (data.isValid() && data.toInt() == tag)
            return i;
    }
    return -1;
}

bool PopUpButton::selectItemWithTag(int tag) {
    const int index = indexOfItemWithTag(tag);
    if (index < 0)
        return false;
    selectItemAtIndex(index);
    return true;
}

void PopUpButton::selectItemAtIndex(int index) {
    if (pullsDown_)
        pulledIndex_ = index;
    else
        setCurrentIndex(index);
}

int PopUpButton::indexOfSelectedItem() const {
    return pullsDown_ ? pulledIndex_ : currentIndex();
}

int PopUpButton::tagOfSelectedItem() const {
    return tagOfItem(indexOfSelectedItem());
}

QString PopUpButton::titleOfSelectedItem() const {
    const int index = indexOfSelectedItem();
    return index >= 0 ? itemText(index) : QString();
}

int PopUpButton::tagOfItem(int index) const {
    // No selection gives 0, the same as an item tagged 0; indexOfSelectedItem() tells them apart.
    return index >= 0 ? itemData(index, kTagRole).toInt() : 0;
}

void PopUpButton::setItemEnabled(int index, bool enabled) {
    if (auto* items = qobject_cast<QStandardItemModel*>(model())) {
        if (QStandardItem* item = items->item(index))
            item->setEnabled(enabled);
    }
}

void PopUpButton::setImageOnly(const QIcon& image, const QString& title) {
    setAccessibleName(title);
    setToolTip(title);
    // The icon needs an item to sit on, so an empty button first gets one, without a tag.
    if (count() == 0)
        addItem(QString());
    setItemIcon(0, image);
    setItemText(0, QString());
}

void PopUpButton::showPopup() {
    // Posted before the list opens, so an observer can still bring the items up to date.
    NotificationCenter::defaultCenter().post(kPopUpButtonWillPopUpNotification, this);
    QComboBox::showPopup();
}

}  // namespace platform::kit
