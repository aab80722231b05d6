/*
 * Adds a veto to QTabWidget by reacting after the tab has changed. TabChanged() compares the new
 * page with the last accepted one in shownPage_, and either switches back or accepts the page and
 * reports it.
 */
#include "Platform/Kit/Widgets/Controls/TabView.h"

namespace platform::kit {

TabView::TabView(QWidget* parent) : QTabWidget(parent) {
    connect(this, &QTabWidget::currentChanged, this, [this](int index) { TabChanged(index); });
}

void TabView::TabChanged(int index) {
    if (reverting_)
        return;
    // Qt has no veto: a refused tab is put back before anything else sees the change.
    QWidget* page = widget(index);
    // Found by page, not by a stored index, which inserting or removing tabs would shift. With no
    // earlier page the result is -1 and nobody is asked, as for the first tab.
    const int shown = shownPage_ != nullptr ? indexOf(shownPage_) : -1;
    if (shouldSelect_ && page != nullptr && shown >= 0 && shown != index &&
        !shouldSelect_(page->objectName())) {
        // Switching back sends currentChanged again; the flag keeps that call from asking or
        // reporting.
        reverting_ = true;
        setCurrentIndex(shown);
        reverting_ = false;
        return;
    }
    shownPage_ = page;
    if (didSelect_)
        didSelect_(identifierOfSelectedItem());
}

void TabView::addTabViewItem(QWidget* page, const QString& identifier, const QString& label) {
    // Named before addTab(), because adding the first page already reports it as selected.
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
    if (index < 0)
        return false;
    setCurrentIndex(index);
    // A refusal has been undone by the time setCurrentIndex() returns, so the index shows the
    // outcome.
    return currentIndex() == index;
}

QString TabView::identifierOfSelectedItem() const {
    const QWidget* page = currentWidget();
    return page != nullptr ? page->objectName() : QString();
}

}  // namespace platform::kit
