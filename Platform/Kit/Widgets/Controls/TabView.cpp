#include "Platform/Kit/Widgets/Controls/TabView.h"

namespace platform::kit {

TabView::TabView(QWidget* parent) : QTabWidget(parent) {
    connect(this, &QTabWidget::currentChanged, this, [this](int) {
        if (didSelect_)
            didSelect_(identifierOfSelectedItem());
    });
}

void TabView::addTabViewItem(QWidget* page, const QString& identifier, const QString& label) {
    page->setObjectName(identifier);
    page->setAccessibleName(label);
    addTab(page, label);
}

int TabView::indexOfTabViewItemWithIdentifier(const QString& identifier) const {
    for (int i = 0; i < count(); ++i) {
        if (widget(i)->objectName() == identifier)
            return i;
    }
    return -1;
}

bool TabView::selectTabViewItemWithIdentifier(const QString& identifier) {
    const int index = indexOfTabViewItemWithIdentifier(identifier);
    if (index >= 0)
        setCurrentIndex(index);
    return index >= 0;
}

QString TabView::identifierOfSelectedItem() const {
    const QWidget* page = currentWidget();
    return page != nullptr ? page->objectName() : QString();
}

}  // namespace platform::kit
