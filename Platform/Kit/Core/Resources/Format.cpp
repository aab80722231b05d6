/*
 * Expands printf-style texts without handing them to snprintf: each conversion is parsed into a
 * Spec, from which a small C format is rebuilt. formatArgs() copies the plain text, has SpecReader
 * parse after each percent sign, and lets Convert() choose the writer by the conversion character.
 * The writer first brings the argument to the C type its format expects; an argument that doesn't
 * fit, such as text for %d, gives an empty string.
 */
#include "Platform/Kit/Core/Resources/Format.h"

#include <QLocale>

#include <cstdio>
#include <string>
#include <vector>

namespace platform::kit {
namespace {

// Texts come from string tables on disk; a huge width must not become a huge allocation.
constexpr int kMaxWidth = 1024;

struct Spec {
    std::string flags;
    // -1 means not given, which differs from a given precision of 0.
    int width = -1;
    int precision = -1;
    bool wide = false;  // l, ll, q, z, j, t: a 64-bit integer
    char conversion = 0;
};

class SpecReader {
  public:
    SpecReader(const QString& fmt, qsizetype at) : fmt_(fmt), at_(at) {}

    // Reads the conversion after '%'; false when the text ends first.
    bool Read(Spec& spec) {
        while (At() && QStringView(u"-+ 0#").contains(fmt_[at_]))
            spec.flags += static_cast<char>(fmt_[at_++].unicode());
        spec.width = Number();
        if (At() && fmt_[at_] == u'.') {
            ++at_;
            // A point without digits means precision 0, as in C: %.f writes 2.7 as 3.
            spec.precision = std::max(Number(), 0);
        }
        while (At() && QStringView(u"hlqzjtL").contains(fmt_[at_])) {
            if (fmt_[at_] != u'h')
                spec.wide = true;
            ++at_;
        }
        // A character beyond ASCII isn't consumed: formatArgs() writes what came before it as
        // written and goes on from it as plain text.
        if (!At() || fmt_[at_].unicode() > 0x7f)
            return false;
        spec.conversion = static_cast<char>(fmt_[at_++].unicode());
        return true;
    }
    qsizetype Position() const { return at_; }

  private:
    bool At() const { return at_ < fmt_.size(); }
    // Capped at every digit, so n can't overflow: 99999 goes 9, 99, 999, 1024, 1024. No digits
    // gives -1.
    int Number() {
        int n = -1;
        while (At() && fmt_[at_].isDigit()) {
            n = std::min((std::max(n, 0) * 10) + fmt_[at_++].digitValue(), kMaxWidth);
        }
        return n;
    }

    const QString& fmt_;
    qsizetype at_;
};

// The type of value must match lengthAndConversion, which the compiler can't check in a format
// built at run time. Flag -, width 8, precision 2 and f give %-8.2f.
QString Printf(const Spec& spec, const char* lengthAndConversion, auto value) {
    std::string c = "%" + spec.flags;
    if (spec.width >= 0)
        c += std::to_string(spec.width);
    if (spec.precision >= 0)
        c += "." + std::to_string(spec.precision);
    c += lengthAndConversion;
    // This call only measures; the extra byte below is for the terminating null, which the result
    // leaves out.
    const int size = std::snprintf(nullptr, 0, c.c_str(), value);
    if (size < 0)
        return {};
    std::vector<char> out(static_cast<size_t>(size) + 1);
    std::snprintf(out.data(), out.size(), c.c_str(), value);
    return QString::fromUtf8(out.data(), size);
}

QString Text(const FormatArg& arg) {
    return std::visit(
        [](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>)
                return v;
            else if constexpr (std::is_same_v<T, double>)
                return QString::number(v, 'g', QLocale::FloatingPointShortest);
            else
                return QString::number(v);
        },
        arg.value());
}

// Counts UTF-16 units, not bytes, and fills with spaces even under the 0 flag. Only %s is cut:
// %.2s of abc gives ab, %.2@ gives abc.
QString Padded(const Spec& spec, QString text) {
    if (spec.precision >= 0 && spec.conversion == 's')
        text.truncate(spec.precision);
    if (spec.width > text.size()) {
        const QString fill(spec.width - text.size(), u' ');
        text = spec.flags.find('-') != std::string::npos ? text + fill : fill + text;
    }
    return text;
}

// Every number is widened to 64 bits, so the length given in the text plays no part; a real loses
// its fraction, 2.9 giving 2.
QString Signed(const Spec& spec, const FormatArg& arg) {
    const auto& v = arg.value();
    long long n = 0;
    if (const auto* i = std::get_if<int64_t>(&v))
        n = *i;
    else if (const auto* u = std::get_if<uint64_t>(&v))
        n = static_cast<long long>(*u);
    else if (const auto* d = std::get_if<double>(&v))
        n = static_cast<long long>(*d);
    else
        return {};
    return Printf(spec, "lld", n);
}

// -1 gives ffffffff under %x and ffffffffffffffff under %llx. A real isn't converted and writes
// nothing.
QString Unsigned(const Spec& spec, const FormatArg& arg) {
    const auto& v = arg.value();
    unsigned long long n = 0;
    if (const auto* u = std::get_if<uint64_t>(&v))
        n = *u;
    else if (const auto* i = std::get_if<int64_t>(&v))
        // A negative int shows as C shows it: wrapped at 32 bits unless the length says 64.
        n = spec.wide ? static_cast<unsigned long long>(*i) : static_cast<uint32_t>(*i);
    else
        return {};
    const char conversion[] = {'l', 'l', spec.conversion, 0};
    return Printf(spec, conversion, n);
}

QString Real(const Spec& spec, const FormatArg& arg) {
    const auto& v = arg.value();
    double d = 0;
    if (const auto* r = std::get_if<double>(&v))
        d = *r;
    else if (const auto* i = std::get_if<int64_t>(&v))
        d = static_cast<double>(*i);
    else if (const auto* u = std::get_if<uint64_t>(&v))
        d = static_cast<double>(*u);
    else
        return {};
    const char conversion[] = {spec.conversion, 0};
    return Printf(spec, conversion, d);
}

QString Convert(const Spec& spec, const FormatArg& arg) {
    switch (spec.conversion) {
        case '@':
        case 's':
            return Padded(spec, Text(arg));
        case 'd':
        case 'i':
            return Signed(spec, arg);
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            return Unsigned(spec, arg);
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            return Real(spec, arg);
        default:
            return {};
    }
}

// Keep in step with the switch in Convert(): a character missing here is shown as written and
// takes no argument.
bool Known(char conversion) {
    return conversion != 0 &&
           std::string_view("@sdiuxXofFeEgG").find(conversion) != std::string_view::npos;
}

}  // namespace

QString formatArgs(const QString& fmt, std::initializer_list<FormatArg> args) {
    QString out;
    auto next = args.begin();
    qsizetype at = 0;
    while (at < fmt.size()) {
        const qsizetype percent = fmt.indexOf(u'%', at);
        if (percent < 0) {
            out += QStringView(fmt).mid(at);
            break;
        }
        out += QStringView(fmt).mid(at, percent - at);
        SpecReader reader(fmt, percent + 1);
        Spec spec;
        const bool complete = reader.Read(spec);
        // At least one past the percent sign, so the loop always moves on.
        at = reader.Position();
        if (complete && spec.conversion == '%') {
            out += u'%';
        } else if (!complete || !Known(spec.conversion)) {
            out += QStringView(fmt).mid(percent, at - percent);  // shown as written
        } else if (next != args.end()) {
            // Uses up the argument even when the result is empty. Once the arguments run out
            // nothing is written: "%d of %d" with 3 alone gives "3 of ".
            out += Convert(spec, *next++);
        }
    }
    return out;
}

}  // namespace platform::kit
