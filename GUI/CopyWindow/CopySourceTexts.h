#pragma once
// The texts of the copy window's source side: the name of the source disc's kind and the
// cells of the session/track table.

#include <QString>
#include <QVariant>

#include <cstdint>

#include "Engine/Queries/DiscQueries.h"

namespace gui {

// The kind name of DiscTypeEnum `kind` ("No Disc", ..., empty for 18, "Unknown Disc" above).
QString sourceDiscKindName(uint32_t kind);
// Cell `column` ("Session", "Track", "Mode", "Length") of track row `row`; empty for any other
// column or a row outside the record.
QVariant sourceTrackCell(const GDT_DiscInfo& disc, int row, const QString& column);

}  // namespace gui
