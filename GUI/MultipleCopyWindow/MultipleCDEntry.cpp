/*
 * Builds the widgets of one recorder's row and keeps its texts, bar and percentage. The
 * constructor makes the view, lays out its children and then sets the starting values. Afterwards
 * the widgets themselves hold most of the state: the getters read texts back from the labels, and
 * the bar's range tells whether it is indeterminate. A click on Cancel only sets a flag here; the
 * owner has to ask for it and act on it.
 */
#include "GUI/MultipleCopyWindow/MultipleCDEntry.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Resources/Bundle.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Striped/StripedRows.h"

namespace gui {
namespace {

constexpr int kRowWidth = 480;
constexpr int kRowHeight = 64;
constexpr int kIconSize = 32;
// The bar runs to 100, so a progress value is also the percentage shown.
constexpr int kBarMaximum = 100;

}  // namespace

MultipleCDEntry::MultipleCDEntry() {
    // Made without a parent, so the entry deletes it unless a widget that adopted it does so
    // first.
    multipleMainView = new platform::kit::NSMultipleCustomEntryView();
    multipleMainView->setObjectName(QStringLiteral("MultipleCDEntry"));
    multipleMainView->setFixedSize(kRowWidth, kRowHeight);
    auto* grid = new QGridLayout(multipleMainView);
    grid->setContentsMargins(8, 4, 8, 4);
    multipleImageView = new QLabel(multipleMainView);
    multipleImageView->setPixmap(platform::kit::Bundle::main()
                                     .image(QStringLiteral("cdimage"))
                                     .pixmap(kIconSize, kIconSize));
    multipleDriveField = new QLabel(multipleMainView);
    multipleStatusField = new QLabel(multipleMainView);
    multipleSpeedField = new QLabel(multipleMainView);
    multipleProgressIndicator = new QProgressBar(multipleMainView);
    multipleProgressIndicator->setTextVisible(false);
    multiplePercentageField = new QLabel(multipleMainView);
    multiplePercentageField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    multiplePercentageField->setMinimumWidth(28);
    multiplePercentageSymbolField = new QLabel(QStringLiteral("%"), multipleMainView);
    multipleCancelButton = new QPushButton(GuiString(GuiKey("Cancel")), multipleMainView);
    // In a dialog, push buttons are auto-default, and the Return key could otherwise press a row's
    // Cancel.
    multipleCancelButton->setAutoDefault(false);
    // The action holds `this`; it goes with the button when the destructor deletes the view.
    platform::kit::setAction(multipleCancelButton, [this](QObject*) { cancelBurn(); });
    grid->addWidget(multipleImageView, 0, 0, 2, 1);
    grid->addWidget(multipleDriveField, 0, 1, 1, 3);
    grid->addWidget(multipleSpeedField, 0, 4);
    grid->addWidget(multipleProgressIndicator, 1, 1);
    grid->addWidget(multiplePercentageField, 1, 2);
    grid->addWidget(multiplePercentageSymbolField, 1, 3);
    grid->addWidget(multipleStatusField, 1, 4);
    grid->addWidget(multipleCancelButton, 0, 5, 2, 1);
    grid->setColumnStretch(1, 1);
    // Must come after all the widgets are made, as it writes to nearly all of them.
    awakeFromNib();
}

MultipleCDEntry::~MultipleCDEntry() {
    // The QPointer is null if a parent has already deleted the view, and deleting null does
    // nothing.
    delete multipleMainView.data();
}

void MultipleCDEntry::awakeFromNib() {
    setNewOrigin(QPoint(0, 0));
    multipleProgressIndicator->setRange(0, kBarMaximum);
    setProgressValue(0);
    setStatusString(GuiString(GuiKey("Phase Preparing")));
    multipleSpeedField->setText(QString(""));
    multipleDriveField->setText(QString(""));
    multipleCancelButton->setEnabled(true);
}

QRect MultipleCDEntry::defaultFrameSize() {
    // Measures a temporary row, so each call builds and destroys a full set of widgets and needs
    // the running application. The result is 480 by 64 at the origin.
    const MultipleCDEntry entry;
    return entry.multipleMainView->geometry();
}

void MultipleCDEntry::setNewOrigin(QPoint origin) {
    multipleMainView->move(origin);
}

QString MultipleCDEntry::statusString() const {
    return multipleStatusField->text();
}

void MultipleCDEntry::setStatusString(const QString& text) {
    // An empty text that is not null passes and clears the label.
    if (!text.isNull())
        multipleStatusField->setText(text);
}

void MultipleCDEntry::setSpeedString(const QString& text) {
    if (!text.isNull())
        multipleSpeedField->setText(text);
}

QString MultipleCDEntry::speedString() const {
    return multipleSpeedField->text();
}

void MultipleCDEntry::setDriveString(const QString& text) {
    if (text.isNull() || text == multipleDriveField->text())
        return;
    multipleDriveField->setText(text);
    // The buttons of all rows read the same, so the drive's title tells them apart for a screen
    // reader.
    multipleCancelButton->setAccessibleName(GuiString(GuiKey("Cancel")) + u' ' + text);
    hasDriveString_ = true;
}

QString MultipleCDEntry::driveString() const {
    return multipleDriveField->text();
}

void MultipleCDEntry::setProgressValue(double value) {
    // Keeps the fraction, while the bar and the label cut it off: 42.9 shows as 42. While the bar
    // is indeterminate, only this value and the label change.
    determinateValue_ = value;
    if (!isProgressIndeterminate())
        multipleProgressIndicator->setValue(static_cast<int>(value));
    multiplePercentageField->setText(QString::number(static_cast<int>(value)));
}

double MultipleCDEntry::progressValue() const {
    // The bar gives the whole number, 42 in that example; the stored value, 42.9, is returned only
    // while the bar is indeterminate.
    return isProgressIndeterminate() ? determinateValue_ : multipleProgressIndicator->value();
}

QString MultipleCDEntry::percentageString() const {
    return multiplePercentageField->text();
}

void MultipleCDEntry::setProgressIndeterminate(bool indeterminate) {
    if (indeterminate) {
        // A range of 0 to 0 is how QProgressBar shows a busy bar.
        if (!isProgressIndeterminate())
            multipleProgressIndicator->setRange(0, 0);
        return;
    }
    // Back to determinate: the bar shows full, the percentage keeps its number.
    multipleProgressIndicator->setRange(0, kBarMaximum);
    // The range has to be restored first, as 100 lies outside 0 to 0. If 97 was the last value
    // set, the bar now stands at 100 and the label still reads 97. A bar that was already
    // determinate jumps to full as well.
    multipleProgressIndicator->setValue(kBarMaximum);
    determinateValue_ = kBarMaximum;
}

bool MultipleCDEntry::isProgressIndeterminate() const {
    return multipleProgressIndicator->maximum() == 0;
}

void MultipleCDEntry::setCancelEnable(bool enable) {
    multipleCancelButton->setEnabled(enable);
}

bool MultipleCDEntry::isCancelEnabled() const {
    return multipleCancelButton->isEnabled();
}

void MultipleCDEntry::cancelBurn() {
    // Nothing in this class clears the flag: enabling the button again through setCancelEnable
    // leaves the entry cancelled.
    cancelled = true;
    multipleCancelButton->setEnabled(false);
}

}  // namespace gui
