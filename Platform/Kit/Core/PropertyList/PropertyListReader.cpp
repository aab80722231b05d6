// Reads one XML property list document. QXmlStreamReader neither fetches external entities
// nor resolves undeclared ones; a DOCTYPE with its own declarations is refused outright, so
// no entity can grow or redirect the text.

#include <QDateTime>
#include <QXmlStreamReader>

#include <cmath>
#include <limits>

#include "Platform/Kit/Core/PropertyList/PropertyList.h"

namespace platform::kit {
namespace {

class Reader {
  public:
    explicit Reader(const QByteArray& document) : xml_(document) {}

    std::optional<QVariant> Document() {
        if (!NextElement() || xml_.name() != u"plist")
            return std::nullopt;
        if (!NextElement())
            return std::nullopt;
        std::optional<QVariant> value = Value(1);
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

    // The text of a leaf element; none when it holds elements or the document breaks.
    std::optional<QString> Text() {
        QString text;
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.isCharacters()) {
                text += xml_.text();
            } else if (xml_.isEndElement()) {
                return text;
            } else if (!xml_.isComment()) {
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    // An element that must be empty (<true/>, <false/>).
    bool Empty() {
        std::optional<QString> text = Text();
        return text && text->trimmed().isEmpty();
    }

    // The value whose start element the reader stands on.
    std::optional<QVariant> Value(int depth) {
        const QStringView name = xml_.name();
        if (!xml_.isStartElement() || !xml_.attributes().isEmpty())
            return std::nullopt;
        if (name == u"dict")
            return Dict(depth);
        if (name == u"array")
            return Array(depth);
        if (name == u"true" || name == u"false") {
            const bool truth = name == u"true";
            return Empty() ? std::optional<QVariant>(truth) : std::nullopt;
        }
        const QString kind = name.toString();
        std::optional<QString> text = Text();
        if (!text)
            return std::nullopt;
        if (kind == u"string")
            return QVariant(*text);
        if (kind == u"integer")
            return Integer(*text);
        if (kind == u"real")
            return Real(*text);
        if (kind == u"date")
            return Date(*text);
        if (kind == u"data")
            return Data(*text);
        return std::nullopt;
    }

    std::optional<QVariant> Array(int depth) {
        if (depth > PropertyList::kMaxDepth)
            return std::nullopt;
        QVariantList items;
        while (NextElement()) {
            if (xml_.isEndElement())
                return QVariant(items);
            std::optional<QVariant> item = Value(depth + 1);
            if (!item)
                return std::nullopt;
            items.append(std::move(*item));
        }
        return std::nullopt;
    }

    std::optional<QVariant> Dict(int depth) {
        if (depth > PropertyList::kMaxDepth)
            return std::nullopt;
        QVariantMap entries;
        while (NextElement()) {
            if (xml_.isEndElement())
                return QVariant(entries);
            if (xml_.name() != u"key" || !xml_.attributes().isEmpty())
                return std::nullopt;
            std::optional<QString> key = Text();
            if (!key || !NextElement() || xml_.isEndElement())
                return std::nullopt;
            std::optional<QVariant> value = Value(depth + 1);
            if (!value)
                return std::nullopt;
            entries.insert(*key, std::move(*value));  // a repeated key: the last one counts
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

    static std::optional<QVariant> Data(const QString& text) {
        QByteArray base64;
        base64.reserve(text.size());
        for (QChar c : text) {
            if (c.isSpace())
                continue;
            if (c.unicode() > 0x7f)
                return std::nullopt;
            base64.append(static_cast<char>(c.unicode()));
        }
        QByteArray::FromBase64Result decoded =
            QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        return QVariant(decoded.decoded);
    }

    QXmlStreamReader xml_;
};

}  // namespace

std::optional<QVariant> PropertyList::read(const QByteArray& document) {
    return Reader(document).Document();
}

}  // namespace platform::kit
