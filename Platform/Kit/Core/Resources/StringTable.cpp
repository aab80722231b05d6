#include "Platform/Kit/Core/Resources/StringTable.h"

#include <QFile>

#include <optional>

namespace platform::kit {
namespace {

class Parser {
  public:
    explicit Parser(QString text) : s_(std::move(text)) {
        if (s_.startsWith(QChar(0xfeff)))
            at_ = 1;
    }

    // Reads entries until the end or the first malformed one.
    void Entries(QHash<QString, QString>& entries) {
        while (SkipSpaceAndComments() && at_ < s_.size()) {
            std::optional<QString> key = Quoted();
            if (!key || !Expect(u'='))
                return;
            std::optional<QString> value = Quoted();
            if (!value || !Expect(u';'))
                return;
            entries.insert(*key, *value);  // a repeated key: the last one counts
        }
    }

  private:
    // False at an unterminated comment.
    bool SkipSpaceAndComments() {
        while (at_ < s_.size()) {
            if (s_[at_].isSpace()) {
                ++at_;
            } else if (QStringView(s_).mid(at_, 2) == u"//") {
                const qsizetype end = s_.indexOf(u'\n', at_);
                at_ = end < 0 ? s_.size() : end + 1;
            } else if (QStringView(s_).mid(at_, 2) == u"/*") {
                const qsizetype end = s_.indexOf(u"*/", at_ + 2);
                if (end < 0)
                    return false;
                at_ = end + 2;
            } else {
                return true;
            }
        }
        return true;
    }

    bool Expect(char16_t c) {
        if (!SkipSpaceAndComments() || at_ >= s_.size() || s_[at_] != c)
            return false;
        ++at_;
        return true;
    }

    std::optional<QString> Quoted() {
        if (!Expect(u'"'))
            return std::nullopt;
        QString out;
        while (at_ < s_.size()) {
            const QChar c = s_[at_++];
            if (c == u'"')
                return out;
            if (c != u'\\') {
                out += c;
            } else if (!Escape(out)) {
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    // The character after a backslash; an unknown escape stands for the character itself.
    bool Escape(QString& out) {
        if (at_ >= s_.size())
            return false;
        const QChar c = s_[at_++];
        switch (c.unicode()) {
            case u'n':
                out += u'\n';
                return true;
            case u't':
                out += u'\t';
                return true;
            case u'r':
                out += u'\r';
                return true;
            case u'U':
            case u'u':
                return Unicode(out);
            default:
                out += c;
                return true;
        }
    }

    // Four hex digits: one UTF-16 unit (pairs of escapes make a surrogate pair).
    bool Unicode(QString& out) {
        char16_t unit = 0;
        for (int i = 0; i < 4; ++i, ++at_) {
            const int digit = at_ < s_.size() ? HexDigit(s_[at_]) : -1;
            if (digit < 0)
                return false;
            unit = static_cast<char16_t>(unit * 16 + digit);
        }
        out += QChar(unit);
        return true;
    }

    static int HexDigit(QChar c) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return u - u'0';
        if (u >= u'a' && u <= u'f')
            return u - u'a' + 10;
        if (u >= u'A' && u <= u'F')
            return u - u'A' + 10;
        return -1;
    }

    const QString s_;
    qsizetype at_ = 0;
};

}  // namespace

StringTable StringTable::parse(const QByteArray& text) {
    StringTable table;
    Parser(QString::fromUtf8(text)).Entries(table.entries_);
    return table;
}

StringTable StringTable::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

}  // namespace platform::kit
