// Writes property lists in the layout other readers and writers of the format use, so
// that files stay diffable: one element per line, tabs, dict keys in sorted order.

#include <QDateTime>
#include <QIODevice>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Platform/Kit/Core/PropertyList/PropertyList.h"

namespace platform::kit {
namespace {

constexpr int kBase64LineLength = 76;
// Data is encoded this many lines at a time, and a written document goes to its device in
// pieces of about this size: a large document is never held whole.
constexpr qsizetype kBase64LinesAtOnce = 1024;
constexpr qsizetype kDrainBytes = qsizetype(256) << 10;

// XML 1.0 cannot carry other control characters, not even as references.
bool XmlCarries(const QString& text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xfffe || u == 0xffff)
            return false;
    }
    return true;
}

class Writer {
  public:
    // Into a buffer taken at the end, or piece by piece into `device`.
    explicit Writer(QIODevice* device = nullptr) : device_(device) {}

    bool Document(const QVariant& value) {
        out_ +=
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\">\n";
        if (!Value(value, 0))
            return false;
        out_ += "</plist>\n";
        Drain(0);
        return written_;
    }
    QByteArray Take() { return std::move(out_); }

  private:
    void Indent(int level) { out_.append(level, '\t'); }

    // Hands what is buffered to the device once it holds more than `atLeast` bytes.
    void Drain(qsizetype atLeast) {
        if (device_ == nullptr || out_.size() <= atLeast)
            return;
        written_ = written_ && device_->write(out_) == out_.size();
        out_.clear();
    }

    bool Leaf(int level, const char* tag, const QString& text) {
        if (!XmlCarries(text))
            return false;
        Indent(level);
        out_ += '<';
        out_ += tag;
        out_ += '>';
        // A raw CR would come back as LF.
        out_ += text.toHtmlEscaped().replace(u'\r', QStringLiteral("&#13;")).toUtf8();
        out_ += "</";
        out_ += tag;
        out_ += ">\n";
        return true;
    }

    bool Value(const QVariant& value, int level) {
        switch (value.typeId()) {
            case QMetaType::QVariantMap:
                return Dict(value.toMap(), level);
            case QMetaType::QVariantList:
            case QMetaType::QStringList:
                return Array(value.toList(), level);
            case QMetaType::QString:
                return Leaf(level, "string", value.toString());
            case QMetaType::Bool:
                Indent(level);
                out_ += value.toBool() ? "<true/>\n" : "<false/>\n";
                return true;
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::Long:
            case QMetaType::Short:
                return Leaf(level, "integer", QString::number(value.toLongLong()));
            case QMetaType::UInt:
            case QMetaType::ULongLong:
            case QMetaType::ULong:
            case QMetaType::UShort:
                if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
                    return false;
                return Leaf(level, "integer", QString::number(value.toULongLong()));
            case QMetaType::Double:
            case QMetaType::Float:
                return Real(value.toDouble(), level);
            case QMetaType::QDateTime:
                return Date(value.toDateTime(), level);
            case QMetaType::QByteArray:
                Data(value.toByteArray(), level);
                return true;
            default:
                return false;
        }
    }

    // A container at `level` is read back at depth level + 1.
    static bool TooDeep(int level) { return level + 1 > PropertyList::kMaxDepth; }

    bool Dict(const QVariantMap& entries, int level) {
        if (TooDeep(level))
            return false;
        Indent(level);
        if (entries.isEmpty()) {
            out_ += "<dict/>\n";
            return true;
        }
        out_ += "<dict>\n";
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            if (!Leaf(level + 1, "key", it.key()) || !Value(it.value(), level + 1))
                return false;
        }
        Indent(level);
        out_ += "</dict>\n";
        return true;
    }

    bool Array(const QVariantList& items, int level) {
        if (TooDeep(level))
            return false;
        Indent(level);
        if (items.isEmpty()) {
            out_ += "<array/>\n";
            return true;
        }
        out_ += "<array>\n";
        for (const QVariant& item : items) {
            if (!Value(item, level + 1))
                return false;
        }
        Indent(level);
        out_ += "</array>\n";
        return true;
    }

    bool Real(double value, int level) {
        if (std::isnan(value))
            return Leaf(level, "real", QStringLiteral("nan"));
        if (std::isinf(value))
            return Leaf(level, "real",
                        value > 0 ? QStringLiteral("+infinity") : QStringLiteral("-infinity"));
        // The shortest text that reads back as the same double.
        return Leaf(level, "real", QString::number(value, 'g', QLocale::FloatingPointShortest));
    }

    bool Date(const QDateTime& date, int level) {
        // Readers take four-digit years only.
        const int year = date.toUTC().date().year();
        if (!date.isValid() || year < 1 || year > 9999)
            return false;
        return Leaf(level, "date", date.toUTC().toString(u"yyyy-MM-dd'T'HH:mm:ss'Z'"));
    }

    void Data(const QByteArray& bytes, int level) {
        // Whole lines of base64 come from whole groups of three bytes.
        constexpr qsizetype kLineBytes = kBase64LineLength / 4 * 3;
        constexpr qsizetype kPiece = kLineBytes * kBase64LinesAtOnce;
        Indent(level);
        out_ += "<data>\n";
        for (qsizetype from = 0; from < bytes.size(); from += kPiece) {
            const QByteArray base64 =
                bytes.sliced(from, std::min(kPiece, bytes.size() - from)).toBase64();
            for (qsizetype at = 0; at < base64.size(); at += kBase64LineLength) {
                Indent(level);
                out_.append(QByteArrayView(base64).sliced(
                    at, std::min<qsizetype>(kBase64LineLength, base64.size() - at)));
                out_ += '\n';
            }
            Drain(kDrainBytes);
        }
        Indent(level);
        out_ += "</data>\n";
    }

    QIODevice* device_;
    QByteArray out_;
    bool written_ = true;
};

}  // namespace

std::optional<QByteArray> PropertyList::write(const QVariant& value) {
    Writer writer;
    if (!writer.Document(value))
        return std::nullopt;
    return writer.Take();
}

bool PropertyList::write(const QVariant& value, QIODevice& device) {
    Writer writer(&device);
    return writer.Document(value);
}

}  // namespace platform::kit
