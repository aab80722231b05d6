#pragma once
// The files of an AAC conversion the user cancelled: none of them is added, and the end of
// the run names them so that the window can say so.

#include <QString>
#include <QVariantMap>

#include "GUI/LeftOut/LeftOutFiles.h"

namespace gui {

// `source`, left out because its conversion was cancelled.
LeftOutFile cancelledConversion(const QString& source);
// The userInfo of a conversion run's end: empty unless files were cancelled.
QVariantMap cancelledConversionUserInfo(const LeftOutFiles& cancelled);
bool conversionWasCancelled(const QVariantMap& userInfo);

}  // namespace gui
