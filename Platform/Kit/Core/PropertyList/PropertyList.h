#pragma once
// XML property lists (version 1.0) to and from QVariant: dict = QVariantMap, array =
// QVariantList, string = QString, integer = qlonglong, real = double, true/false = bool,
// date = QDateTime (UTC), data = QByteArray. Documents come from outside (project files,
// settings, exports of other programs), so the reader refuses anything it does not know.

#include <QByteArray>
#include <QVariant>

#include <optional>

namespace platform::kit {

class PropertyList {
  public:
    // Deeper nesting of arrays and dicts than this is refused.
    static constexpr int kMaxDepth = 512;

    // The value of a whole document; none when it is not a well-formed property list.
    static std::optional<QVariant> read(const QByteArray& document);
    // The document for `value` in the usual layout (XML header, DOCTYPE, tab indentation);
    // none when `value` holds something a property list cannot carry.
    static std::optional<QByteArray> write(const QVariant& value);
};

}  // namespace platform::kit
