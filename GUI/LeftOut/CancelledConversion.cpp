/*
 * Adds one flag beside the ordinary left-out list of a userInfo, so the same map still reads back
 * through leftOutOfUserInfo.
 */
#include "GUI/LeftOut/CancelledConversion.h"

#include "GUI/Strings/GuiStrings.h"

namespace gui {
namespace {

const QString kCancelledKey = QStringLiteral("ConversionCancelled");

}  // namespace

LeftOutFile cancelledConversion(const QString& source) {
    return {source, LeftOutReason::kOther, GuiString(GuiKey("Left Out Conversion Cancelled"))};
}

QVariantMap cancelledConversionUserInfo(const LeftOutFiles& cancelled) {
    if (cancelled.empty())
        return {};
    QVariantMap userInfo = leftOutUserInfo(cancelled);
    userInfo.insert(kCancelledKey, true);
    return userInfo;
}

bool conversionWasCancelled(const QVariantMap& userInfo) {
    // A userInfo without the key yields an invalid QVariant, whose toBool is false.
    return userInfo.value(kCancelledKey).toBool();
}

}  // namespace gui
