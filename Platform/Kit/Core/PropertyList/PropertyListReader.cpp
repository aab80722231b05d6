// Reads one XML property list document. QXmlStreamReader neither fetches external entities
// nor resolves undeclared ones; a DOCTYPE with its own declarations is refused outright, so
// no entity can grow or redirect the text.
//
// Memory: the document is read through a buffer device, so the XML reader decodes a few
// kilobytes at a time instead of a UTF-16 copy of the whole; the text of one element is the
// largest thing it holds. Data is decoded from that text in pieces, and values that are not
// kept are checked without being copied.

#include <QBuffer>
#include <QDateTime>
#include <QXmlStreamReader>

#include <cmath>
#include <limits>

#include "Platform/Kit/Core/PropertyList/PropertyList.h"

namespace platform::kit {
namespace {

// Integers, reals and dates are short; a longer text is no number and no date.
constexpr qsizetype kMaxScalarChars = 1024;
// Base64 is decoded in pieces of this many characters.
constexpr qsizetype kBase64Piece = qsizetype(1) << 16;
// What a value holds besides its contents, as the accounting of kept values counts it.
constexpr qint64 kValueBytes = 32;

// The decoding of a data element's text as it comes; padding may only end it.
class Base64Text {
  public:
    explicit Base64Text(bool keep) : keep_(keep) { pending_.reserve(kBase64Piece + 4); }

    void Add(QStringView text) {
        if (keep_ && decoded_.isEmpty())
            decoded_.reserve(text.size() / 4 * 3 + 3);
        for (const QChar c : text) {
            if (c.isSpace())
                continue;
            if (c.unicode() > 0x7f) {
                bad_ = true;
                return;
            }
            padded_ = padded_ || c == u'=';
            pending_.append(static_cast<char>(c.unicode()));
            // Whole groups of four without padding decode alone as they would in the whole.
            if (!padded_ && pending_.size() >= kBase64Piece && !Decode(kBase64Piece))
                return;
        }
    }

    std::optional<QByteArray> Finish() {
        if (bad_ || !Decode(pending_.size()))
            return std::nullopt;
        return std::move(decoded_);
    }

  private:
    bool Decode(qsizetype count) {
        if (bad_)
            return false;
        QByteArray::FromBase64Result piece = QByteArray::fromBase64Encoding(
            pending_.first(count), QByteArray::AbortOnBase64DecodingErrors);
        if (!piece) {
            bad_ = true;
            return false;
        }
        if (keep_)
            decoded_ += piece.decoded;
        pending_.remove(0, count);
        return true;
    }

    bool keep_;
    bool bad_ = false;
    bool padded_ = false;
    QByteArray pending_;
    QByteArray decoded_;
};

class Reader {
  public:
    Reader(const QByteArray& document, const PropertyList::Keep& keep) : keep_(keep) {
        buffer_.setData(document);
        buffer_.open(QIODevice::ReadOnly);
        xml_.setDevice(&buffer_);
    }

    std::optional<QVariant> Document() {
        if (!NextElement() || xml_.name() != u"plist")
            return std::nullopt;
        if (!NextElement())
            return std::nullopt;
        std::optional<QVariant> value = Value(1, true);
        // Exactly one value, then the end of the plist element and of the document.
        if (!value || !NextElement() || !xml_.isEndElement() || xml_.name() != u"plist")
            return std::nullopt;
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (!Ignorable())
                return std::nullopt;
        }
        if (xml_.hasError())
            return std::nullopt;
        return value;
    }

  private:
    // Tokens that carry nothing: the XML declaration, comments, white space, processing
    // instructions, and a DOCTYPE without declarations of its own.
    bool Ignorable() {
        switch (xml_.tokenType()) {
            case QXmlStreamReader::StartDocument:
            case QXmlStreamReader::EndDocument:
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                return true;
            case QXmlStreamReader::Characters:
                return xml_.isWhitespace();
            case QXmlStreamReader::DTD:
                return xml_.entityDeclarations().isEmpty() &&
                       xml_.notationDeclarations().isEmpty() && !xml_.text().contains(u'[');
            default:
                return false;
        }
    }

    // Moves to the next start or end element. False at an error, at the end of the document
    // or at a token that may not stand between elements; true at an end element too.
    bool NextElement() {
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.isStartElement() || xml_.isEndElement())
                return !xml_.hasError();
            if (!Ignorable())
                return false;
        }
        return false;
    }

    // Hands the text of a leaf element to `sink` as it comes; false when the element holds
    // elements or the document breaks.
    template <class Sink>
    bool Text(Sink&& sink) {
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.isCharacters()) {
                sink(xml_.text());
            } else if (xml_.isEndElement()) {
                return true;
            } else if (!xml_.isComment()) {
                return false;
            }
        }
        return false;
    }

    // The text of a leaf element that holds a short value; none when it is longer.
    std::optional<QString> ShortText() {
        QString text;
        bool tooLong = false;
        const bool ended = Text([&](QStringView piece) {
            tooLong = tooLong || text.size() + piece.size() > kMaxScalarChars;
            if (!tooLong)
                text += piece;
        });
        return ended && !tooLong ? std::optional(text) : std::nullopt;
    }

    // An element that must be empty (<true/>, <false/>).
    bool Empty() {
        bool empty = true;
        return Text([&](QStringView piece) { empty = empty && piece.trimmed().isEmpty(); }) &&
               empty;
    }

    // Counts `bytes` of kept values; false once they pass the limit.
    bool Account(qint64 bytes) {
        kept_ += bytes;
        return kept_ <= keep_.maxBytes;
    }

    // The value whose start element the reader stands on. A value that is not kept is read
    // and checked, and answers an invalid QVariant.
    std::optional<QVariant> Value(int depth, bool keep) {
        const QStringView name = xml_.name();
        if (!xml_.isStartElement() || !xml_.attributes().isEmpty())
            return std::nullopt;
        if (keep && !Account(kValueBytes))
            return std::nullopt;
        if (name == u"dict")
            return Dict(depth, keep);
        if (name == u"array")
            return Array(depth, keep);
        if (name == u"true" || name == u"false") {
            const bool truth = name == u"true";
            return Empty() ? std::optional<QVariant>(truth) : std::nullopt;
        }
        if (name == u"string")
            return String(keep);
        if (name == u"data")
            return Data(keep);
        const QString kind = name.toString();
        std::optional<QString> text = ShortText();
        if (!text)
            return std::nullopt;
        if (kind == u"integer")
            return Integer(*text);
        if (kind == u"real")
            return Real(*text);
        if (kind == u"date")
            return Date(*text);
        return std::nullopt;
    }

    std::optional<QVariant> String(bool keep) {
        QString text;
        bool fits = true;
        const bool ended = Text([&](QStringView piece) {
            if (!keep || !fits)
                return;
            fits = text.size() + piece.size() <= keep_.maxStringChars &&
                   Account(piece.size() * qint64(sizeof(QChar)));
            if (fits)
                text += piece;
        });
        if (!ended || !fits)
            return std::nullopt;
        return keep ? QVariant(text) : QVariant();
    }

    std::optional<QVariant> Data(bool keep) {
        Base64Text base64(keep);
        bool fits = true;
        const bool ended = Text([&](QStringView piece) {
            // Three bytes for every four characters at most.
            fits = fits && (!keep || Account(piece.size() / 4 * 3 + 3));
            if (fits)
                base64.Add(piece);
        });
        if (!ended || !fits)
            return std::nullopt;
        std::optional<QByteArray> decoded = base64.Finish();
        if (!decoded)
            return std::nullopt;
        return keep ? QVariant(std::move(*decoded)) : QVariant();
    }

    std::optional<QVariant> Array(int depth, bool keep) {
        if (depth > PropertyList::kMaxDepth)
            return std::nullopt;
        QVariantList items;
        while (NextElement()) {
            if (xml_.isEndElement())
                return keep ? QVariant(items) : QVariant();
            std::optional<QVariant> item = Value(depth + 1, keep);
            if (!item)
                return std::nullopt;
            if (keep)
                items.append(std::move(*item));
        }
        return std::nullopt;
    }

    std::optional<QVariant> Dict(int depth, bool keep) {
        if (depth > PropertyList::kMaxDepth)
            return std::nullopt;
        QVariantMap entries;
        while (NextElement()) {
            if (xml_.isEndElement())
                return keep ? QVariant(entries) : QVariant();
            if (xml_.name() != u"key" || !xml_.attributes().isEmpty())
                return std::nullopt;
            std::optional<QVariant> key = String(keep);
            if (!key || !NextElement() || xml_.isEndElement())
                return std::nullopt;
            const bool keepValue =
                keep && (depth > 1 || !keep_.topLevelKey || keep_.topLevelKey(key->toString()));
            std::optional<QVariant> value = Value(depth + 1, keepValue);
            if (!value || (keepValue && !Account(kValueBytes)))
                return std::nullopt;
            if (keepValue)
                entries.insert(key->toString(),
                               std::move(*value));  // a repeated key: the last one counts
        }
        return std::nullopt;
    }

    static std::optional<QVariant> Integer(const QString& text) {
        bool ok = false;
        const qlonglong value = text.trimmed().toLongLong(&ok, 10);
        return ok ? std::optional<QVariant>(value) : std::nullopt;
    }

    static std::optional<QVariant> Real(const QString& text) {
        const QString t = text.trimmed().toLower();
        constexpr double inf = std::numeric_limits<double>::infinity();
        if (t == u"nan")
            return QVariant(std::numeric_limits<double>::quiet_NaN());
        if (t == u"inf" || t == u"+inf" || t == u"infinity" || t == u"+infinity")
            return QVariant(inf);
        if (t == u"-inf" || t == u"-infinity")
            return QVariant(-inf);
        bool ok = false;
        const double value = t.toDouble(&ok);
        return ok && std::isfinite(value) ? std::optional<QVariant>(value) : std::nullopt;
    }

    // Only the form "yyyy-mm-ddThh:mm:ssZ", always UTC.
    static std::optional<QVariant> Date(const QString& text) {
        const QString t = text.trimmed();
        if (t.size() != 20 || t[10] != u'T' || t[19] != u'Z')
            return std::nullopt;
        const QDate day = QDate::fromString(t.left(10), u"yyyy-MM-dd");
        const QTime time = QTime::fromString(t.mid(11, 8), u"HH:mm:ss");
        if (!day.isValid() || !time.isValid())
            return std::nullopt;
        return QVariant(QDateTime(day, time, Qt::UTC));
    }

    const PropertyList::Keep& keep_;
    qint64 kept_ = 0;
    QBuffer buffer_;
    QXmlStreamReader xml_;
};

}  // namespace

std::optional<QVariant> PropertyList::read(const QByteArray& document) {
    return read(document, Keep{});
}

std::optional<QVariant> PropertyList::read(const QByteArray& document, const Keep& keep) {
    return Reader(document, keep).Document();
}

}  // namespace platform::kit
