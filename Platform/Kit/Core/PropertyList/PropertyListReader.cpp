// Reads one XML property list document. QXmlStreamReader neither fetches external entities
// nor resolves undeclared ones; a DOCTYPE with its own declarations is refused outright, so
// no entity can grow or redirect the text.
//
// Memory: the XML reader is handed the document a piece at a time, and holds each of its
// tokens (a text, a comment, a tag) whole, in UTF-16. A large data element (a project's
// layout) is therefore decoded from the document's own bytes, and the XML reader is handed
// only the start of its text: what it skips is base64 and white space, so the document it
// parses keeps every element. Any other token longer than kMaxTokenBytes refuses the
// document, as other XML readers refuse one. Values that are not kept are checked without
// being copied.
//
// Time: the items of a bounded array past its bound are passed over unparsed. The document's
// bytes are scanned for the array's end, and the XML reader is handed what it needs to end the
// item it was handed part of, then the document from the array's end tag on: it reads a
// shorter array, whole. A list of millions costs a scan of its bytes, not their parse.

#include <QDateTime>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "Platform/Kit/Core/PropertyList/PropertyList.h"

namespace platform::kit {
namespace {

// Integers, reals and dates are short; a longer text is no number and no date.
constexpr qsizetype kMaxScalarChars = 1024;
// Base64 is decoded in pieces of this many characters.
constexpr qsizetype kBase64Piece = qsizetype(1) << 16;
// The XML reader is handed the document in pieces of at least this many bytes; a data
// element's text longer than this is decoded from the document itself.
constexpr qsizetype kFeedPiece = qsizetype(1) << 16;
// The most of the document one token may take; far beyond any name, path or text a project
// or a setting holds, and far below the documents read.
constexpr qsizetype kMaxTokenBytes = qsizetype(8) << 20;
// What a value holds besides its contents, as the accounting of kept values counts it.
constexpr qint64 kValueBytes = 32;

QChar AsQChar(QChar c) {
    return c;
}
QChar AsQChar(char c) {
    return QLatin1Char(c);
}

// The decoding of a data element's text as it comes; padding may only end it.
class Base64Text {
  public:
    explicit Base64Text(bool keep) : keep_(keep) { pending_.reserve(kBase64Piece + 4); }

    void Add(QStringView text) { AddChars(text); }
    void Add(QLatin1StringView text) { AddChars(text); }

    std::optional<QByteArray> Finish() {
        if (bad_ || !Decode(pending_.size()))
            return std::nullopt;
        return std::move(decoded_);
    }

  private:
    template <class Text>
    void AddChars(Text text) {
        if (keep_ && decoded_.isEmpty())
            decoded_.reserve(text.size() / 4 * 3 + 3);
        for (const auto unit : text) {
            const QChar c = AsQChar(unit);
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

// A start tag's '>' from its '<' at `at`, past quoted values (which may hold '>'); none when
// the document ends first.
std::optional<qsizetype> TagEnd(QByteArrayView document, qsizetype at) {
    char quote = 0;
    for (qsizetype i = at + 1; i < document.size(); ++i) {
        const char c = document[i];
        if (quote != 0) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::nullopt;
}

// The rest of an array from `at`, a place between its items, as the bytes show it.
struct ArrayRest {
    qsizetype resumeFrom;   // the first place at or after the one asked for where an item ends
    qsizetype end;          // where the array's end tag starts
    qsizetype itemsPassed;  // the items that start between the two
};

// Comments, CDATA sections and processing instructions are passed over whole. None when the
// document ends first, holds another declaration, or the array ends before an item ends at or
// after `resume`.
std::optional<ArrayRest> ScanArrayRest(QByteArrayView document, qsizetype at, qsizetype resume) {
    std::optional<qsizetype> resumeFrom;
    qsizetype items = 0;
    qint64 depth = 0;
    const auto itemEnded = [&](qsizetype after) {
        if (!resumeFrom && after >= resume)
            resumeFrom = after;
    };
    // The place after `close`, found from `from`; -1 when it is not found.
    const auto after = [&document](QByteArrayView close, qsizetype from) {
        const qsizetype found = document.indexOf(close, from);
        return found < 0 ? found : found + close.size();
    };
    while ((at = document.indexOf('<', at)) >= 0) {
        const QByteArrayView tag = document.sliced(at);
        if (tag.startsWith("<!--")) {
            at = after("-->", at + 4);
        } else if (tag.startsWith("<![CDATA[")) {
            at = after("]]>", at + 9);
        } else if (tag.startsWith("<?")) {
            at = after("?>", at + 2);
        } else if (tag.startsWith("<!")) {
            return std::nullopt;
        } else if (tag.startsWith("</")) {
            if (depth == 0)
                return resumeFrom ? std::optional(ArrayRest{*resumeFrom, at, items}) : std::nullopt;
            at = after(">", at + 2);
            if (--depth == 0 && at >= 0)
                itemEnded(at);
        } else {
            const std::optional<qsizetype> close = TagEnd(document, at);
            if (!close)
                return std::nullopt;
            if (depth == 0 && resumeFrom)
                ++items;
            at = *close + 1;
            if (document[*close - 1] != '/')
                ++depth;
            else if (depth == 0)
                itemEnded(at);
        }
        if (at < 0)
            return std::nullopt;
    }
    return std::nullopt;
}

// The UTF-16 units of UTF-8 text: one for every sequence, two for those beyond the first plane.
qint64 Utf16Units(QByteArrayView text) {
    qint64 units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xC0) != 0x80 ? 1 : 0;
        units += byte >= 0xF0 ? 1 : 0;
    }
    return units;
}

// Where the XML reader's character offsets fall in the document's bytes, for a document in
// UTF-8: each character is one UTF-16 unit but those beyond the first plane, two. Given up
// (every answer none) for another encoding, a byte-order mark or a malformed sequence.
class DocumentPositions {
  public:
    explicit DocumentPositions(const QByteArray& document)
        : document_(document),
          usable_(!document.isEmpty() && (document[0] == '<' || document[0] == ' ' ||
                                          document[0] == '\t' || document[0] == '\r' ||
                                          document[0] == '\n')) {}

    void DeclaredEncoding(QStringView encoding) {
        usable_ = usable_ && (encoding.isEmpty() ||
                              encoding.compare(u"UTF-8", Qt::CaseInsensitive) == 0);
    }

    // The byte at `characters` UTF-16 units from the start; offsets asked only grow.
    std::optional<qsizetype> ByteAt(qint64 characters) {
        while (usable_ && characters_ < characters) {
            const int length = SequenceLength(bytes_);
            usable_ = length > 0;
            bytes_ += length;
            characters_ += length == 4 ? 2 : 1;
        }
        if (!usable_ || characters_ != characters)
            return std::nullopt;
        return bytes_;
    }

  private:
    // The length of the well-formed UTF-8 sequence at `at`; 0 for none.
    int SequenceLength(qsizetype at) const {
        const auto byte = [&](qsizetype i) {
            return at + i < document_.size() ? static_cast<unsigned char>(document_[at + i]) : 0u;
        };
        const auto follows = [&](qsizetype i, unsigned low, unsigned high) {
            return byte(i) >= low && byte(i) <= high;
        };
        if (at >= document_.size())
            return 0;
        const unsigned lead = byte(0);
        if (lead < 0x80)
            return 1;
        if (lead >= 0xC2 && lead <= 0xDF)
            return follows(1, 0x80, 0xBF) ? 2 : 0;
        if (lead >= 0xE0 && lead <= 0xEF) {
            const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
            const unsigned high = lead == 0xED ? 0x9F : 0xBF;
            return follows(1, low, high) && follows(2, 0x80, 0xBF) ? 3 : 0;
        }
        if (lead >= 0xF0 && lead <= 0xF4) {
            const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
            const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
            return follows(1, low, high) && follows(2, 0x80, 0xBF) && follows(3, 0x80, 0xBF) ? 4
                                                                                              : 0;
        }
        return 0;
    }

    const QByteArray& document_;
    bool usable_;
    qsizetype bytes_ = 0;
    qint64 characters_ = 0;
};

class Reader {
  public:
    Reader(const QByteArray& document, const PropertyList::Keep& keep)
        : keep_(keep), document_(document), bytes_(document) {}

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
            ReadNext();
            if (!Ignorable())
                return std::nullopt;
        }
        if (xml_.hasError())
            return std::nullopt;
        return value;
    }

    // Why the document was refused: the first bound it passed, else a malformed document.
    PropertyList::Refusal WhyRefused() const {
        return refusal_ != PropertyList::Refusal::kNone ? refusal_
                                                        : PropertyList::Refusal::kMalformed;
    }

  private:
    // The next token, handing the XML reader more of the document while it asks for more;
    // an error once the token has taken more than kMaxTokenBytes of it. The XML reader
    // scans a token anew from its start at each piece: the pieces for one token double, so
    // that a long one costs its length a few times over, not its length squared.
    void ReadNext() {
        xml_.readNext();
        qsizetype fedForToken = 0;
        while (xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError &&
               fed_ < document_.size()) {
            if (fedForToken > kMaxTokenBytes) {
                xml_.raiseError(QStringLiteral("a token longer than the reader takes"));
                return;
            }
            const qsizetype room = std::max(kFeedPiece, kMaxTokenBytes - fedForToken);
            const qsizetype doubled = std::clamp(fedForToken, kFeedPiece, room);
            const qsizetype piece = std::min(doubled, FeedEnd() - fed_);
            xml_.addData(document_.sliced(fed_, piece));
            fed_ += piece;
            fedForToken += piece;
            TakeJump();
            xml_.readNext();
        }
    }

    // Where the piece handed next must end: the document's end, or a jump's start.
    qsizetype FeedEnd() const { return jump_ ? jump_->from : document_.size(); }

    // Once the XML reader was handed the document up to a jump's start, the rest is handed
    // from its end.
    void TakeJump() {
        if (!jump_ || fed_ != jump_->from)
            return;
        skipped_ +=
            Utf16Units(QByteArrayView(document_).sliced(jump_->from, jump_->to - jump_->from));
        fed_ = jump_->to;
        jump_.reset();
    }

    // Passes over the items of the array the reader stands in, between two of its items, by
    // a jump from the end of the item the XML reader holds part of to the array's end tag.
    // Answers the items passed over; none when the array ends within what the XML reader
    // holds, the document gives no byte positions (not UTF-8) or no end is found (the reader
    // then reads on, and refuses a document that breaks off).
    qsizetype PassOverItems() {
        const std::optional<qsizetype> here = bytes_.ByteAt(xml_.characterOffset() + skipped_);
        if (!here || *here < 2 || *here > fed_ || document_[*here - 1] != '>')
            return 0;
        // An empty array's "<array/>" has no items to pass over: what follows is its parent's.
        if (xml_.isStartElement() && document_[*here - 2] == '/')
            return 0;
        const std::optional<ArrayRest> rest = ScanArrayRest(document_, *here, fed_);
        if (!rest)
            return 0;
        jump_ = Jump{rest->resumeFrom, rest->end};
        TakeJump();
        return rest->itemsPassed;
    }

    // Tokens that carry nothing: the XML declaration, comments, white space, processing
    // instructions, and a DOCTYPE without declarations of its own.
    bool Ignorable() {
        switch (xml_.tokenType()) {
            case QXmlStreamReader::StartDocument:
                bytes_.DeclaredEncoding(xml_.documentEncoding());
                return true;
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
            ReadNext();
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
            ReadNext();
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

    // Notes the first bound the document passed.
    void Passed(PropertyList::Refusal refusal) {
        if (refusal_ == PropertyList::Refusal::kNone)
            refusal_ = refusal;
    }

    // Counts `bytes` of kept values; false once they pass the limit.
    bool Account(qint64 bytes) {
        kept_ += bytes;
        if (kept_ <= keep_.maxBytes)
            return true;
        Passed(PropertyList::Refusal::kTooLarge);
        return false;
    }

    // The items an array keeps, and those it read or passed over past them.
    struct ItemBound {
        qsizetype max;
        qsizetype leftOut = 0;
        bool passedOver = false;
    };

    // Past the bound of `bound`, once, the rest of the array is passed over.
    void PassOverPastBound(ItemBound* bound, qsizetype kept) {
        if (bound == nullptr || bound->passedOver || kept < bound->max)
            return;
        bound->passedOver = true;
        bound->leftOut += PassOverItems();
    }

    // The value whose start element the reader stands on. A value that is not kept is read
    // and checked, and answers an invalid QVariant. An array keeps no more items than `bound`
    // asks, when given.
    std::optional<QVariant> Value(int depth, bool keep, ItemBound* bound = nullptr) {
        const QStringView name = xml_.name();
        if (!xml_.isStartElement() || !xml_.attributes().isEmpty())
            return std::nullopt;
        if (keep && !Account(kValueBytes))
            return std::nullopt;
        if (name == u"dict")
            return Dict(depth, keep);
        if (name == u"array")
            return Array(depth, keep, bound);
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
            if (text.size() + piece.size() > keep_.maxStringChars) {
                Passed(PropertyList::Refusal::kLongString);
                fits = false;
                return;
            }
            fits = Account(piece.size() * qint64(sizeof(QChar)));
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
        const std::optional<QLatin1StringView> whole = LongBase64Text();
        if (whole) {
            // Decoded from the document; the XML reader is handed the rest from the end tag.
            fits = !keep || Account(whole->size() / 4 * 3 + 3);
            if (fits)
                base64.Add(*whole);
            const qsizetype end = whole->data() - document_.constData() + whole->size();
            if (end > fed_) {
                skipped_ += end - fed_;  // ASCII: as many characters as bytes
                fed_ = end;
            }
        }
        const bool ended = Text([&](QStringView piece) {
            if (whole)
                return;  // the start of the text decoded above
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

    std::optional<QVariant> Array(int depth, bool keep, ItemBound* bound) {
        if (depth > PropertyList::kMaxDepth)
            return std::nullopt;
        QVariantList items;
        PassOverPastBound(bound, items.size());
        while (NextElement()) {
            if (xml_.isEndElement())
                return keep ? QVariant(items) : QVariant();
            const bool past = bound != nullptr && items.size() >= bound->max;
            std::optional<QVariant> item = Value(depth + 1, keep && !past);
            if (!item)
                return std::nullopt;
            if (past)
                ++bound->leftOut;
            else if (keep)
                items.append(std::move(*item));
            PassOverPastBound(bound, items.size());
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
            std::optional<ItemBound> bound = ItemsKept(depth, keepValue, key->toString());
            std::optional<QVariant> value = Value(depth + 1, keepValue, bound ? &*bound : nullptr);
            if (!value || (keepValue && !Account(kValueBytes)))
                return std::nullopt;
            if (bound && keep_.report != nullptr)
                keep_.report->itemsLeftOut.insert(key->toString(), bound->leftOut);
            if (keepValue)
                entries.insert(key->toString(),
                               std::move(*value));  // a repeated key: the last one counts
        }
        return std::nullopt;
    }

    // The bound of a kept top-level key's items, when it has one.
    std::optional<ItemBound> ItemsKept(int depth, bool keep, const QString& key) const {
        if (depth > 1 || !keep || !keep_.maxTopLevelItems)
            return std::nullopt;
        const qsizetype max = keep_.maxTopLevelItems(key);
        return max >= 0 ? std::optional(ItemBound{max}) : std::nullopt;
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

    // The text of the data element whose start tag the reader stands on, when it is base64
    // and white space up to the element's end tag, and longer than the XML reader is handed
    // at a time; none otherwise, and the reader reads it as any text.
    std::optional<QLatin1StringView> LongBase64Text() {
        const std::optional<qsizetype> start = bytes_.ByteAt(xml_.characterOffset() + skipped_);
        constexpr QByteArrayView kStartTag("<data>");
        if (!start || *start < kStartTag.size() ||
            QByteArrayView(document_).sliced(*start - kStartTag.size(), kStartTag.size()) !=
                kStartTag)
            return std::nullopt;
        qsizetype end = *start;
        while (end < document_.size() && IsBase64OrSpace(document_[end]))
            ++end;
        if (end - *start <= kFeedPiece || !IsDataEndTag(QByteArrayView(document_).sliced(end)))
            return std::nullopt;
        return QLatin1StringView(document_.constData() + *start, end - *start);
    }

    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static bool IsBase64OrSpace(char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '+' || c == '/' || c == '=' || IsSpace(c);
    }
    // "</data>", white space allowed before the ">".
    static bool IsDataEndTag(QByteArrayView rest) {
        constexpr QByteArrayView kEndName("</data");
        if (!rest.startsWith(kEndName))
            return false;
        qsizetype at = kEndName.size();
        while (at < rest.size() && IsSpace(rest[at]))
            ++at;
        return at < rest.size() && rest[at] == '>';
    }

    const PropertyList::Keep& keep_;
    qint64 kept_ = 0;
    PropertyList::Refusal refusal_ = PropertyList::Refusal::kNone;
    const QByteArray& document_;
    qsizetype fed_ = 0;      // bytes of the document handed to the XML reader, or skipped
    qsizetype skipped_ = 0;  // of those, skipped: the XML reader's offsets leave them out
    // Bytes the XML reader is not handed: from `from` the document goes on at `to`.
    struct Jump {
        qsizetype from;
        qsizetype to;
    };
    std::optional<Jump> jump_;
    DocumentPositions bytes_;
    QXmlStreamReader xml_;
};

}  // namespace

std::optional<QVariant> PropertyList::read(const QByteArray& document) {
    return read(document, Keep{});
}

std::optional<QVariant> PropertyList::read(const QByteArray& document, const Keep& keep) {
    if (keep.report != nullptr)
        *keep.report = {};
    Reader reader(document, keep);
    std::optional<QVariant> value = reader.Document();
    if (!value && keep.report != nullptr)
        keep.report->refusal = reader.WhyRefused();
    return value;
}

}  // namespace platform::kit
