#pragma once
// XML property lists (version 1.0) to and from QVariant: dict = QVariantMap, array =
// QVariantList, string = QString, integer = qlonglong, real = double, true/false = bool,
// date = QDateTime (UTC), data = QByteArray. Documents come from outside (project files,
// settings, exports of other programs), so the reader refuses anything it does not know.

#include <QByteArray>
#include <QStringView>
#include <QVariant>

#include <QHash>
#include <QString>

#include <functional>
#include <limits>
#include <optional>

class QIODevice;

namespace platform::kit {

class PropertyList {
  public:
    // Deeper nesting of arrays and dicts than this is refused.
    static constexpr int kMaxDepth = 512;

    // Why a reader refused a document.
    enum class Refusal {
        kNone,
        kMalformed,   // no well-formed property list (or nested past kMaxDepth)
        kTooLarge,    // the kept values would take more than Keep::maxBytes
        kLongString,  // a kept string longer than Keep::maxStringChars
    };

    // What a reader tells besides the value.
    struct Report {
        Refusal refusal = Refusal::kNone;
        // For each top-level key with an item bound (Keep::maxTopLevelItems), the items of its
        // array past the bound: checked, not kept.
        QHash<QString, qsizetype> itemsLeftOut;
    };

    // What a reader keeps of a document. A value that is not kept is checked all the same: a
    // damaged one still refuses the document. Items past a top-level array's bound are the
    // exception (maxTopLevelItems).
    struct Keep {
        // The keys of a top-level dictionary whose values are kept; every key when null.
        std::function<bool(QStringView key)> topLevelKey;
        // The memory the kept values may take, about as the values hold it; a document whose
        // kept values need more is refused.
        qint64 maxBytes = std::numeric_limits<qint64>::max();
        // The longest string kept, in UTF-16 units; a longer one refuses the document.
        qint64 maxStringChars = std::numeric_limits<qint64>::max();
        // The most items kept of the array under a top-level key; null, or a negative answer,
        // keeps them all. The rest are counted, not held, and passed over by their bytes:
        // only where the array ends is looked for, so a document of millions of them costs
        // little more than its bytes. Of those, only the few the reader was handed already
        // are checked (all of them in a document that is not UTF-8).
        std::function<qsizetype(QStringView key)> maxTopLevelItems;
        // Told why a document was refused and what was left out; none when null.
        Report* report = nullptr;
    };

    // The value of a whole document; none when it is not a well-formed property list.
    static std::optional<QVariant> read(const QByteArray& document);
    static std::optional<QVariant> read(const QByteArray& document, const Keep& keep);
    // The document for `value` in the usual layout (XML header, DOCTYPE, tab indentation);
    // none when `value` holds something a property list cannot carry.
    static std::optional<QByteArray> write(const QVariant& value);
    // The same document written into `device` as it is made, so that a large one is never
    // held whole; false when `value` cannot be carried or the device refused a write.
    static bool write(const QVariant& value, QIODevice& device);
};

}  // namespace platform::kit
