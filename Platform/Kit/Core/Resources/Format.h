#pragma once
// printf-style formatting of window texts with typed arguments (no varargs): %@ (any
// argument as text), %d %i %u %x %X (integers, with h, l, ll, q, z), %f %e %g (reals),
// %s (text), %% ; flags, width and precision as in printf. A conversion without a fitting
// argument writes nothing.

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace platform::kit {

class FormatArg {
  public:
    FormatArg(const QString& s) : value_(s) {}
    FormatArg(const char* s) : value_(QString::fromUtf8(s)) {}
    FormatArg(const std::string& s) : value_(QString::fromStdString(s)) {}
    FormatArg(std::string_view s)
        : value_(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()))) {}
    FormatArg(double v) : value_(v) {}
    FormatArg(float v) : value_(static_cast<double>(v)) {}
    template <typename T>
    requires std::is_integral_v<T> &&(!std::is_same_v<T, bool>)FormatArg(T v) {
        if constexpr (std::is_signed_v<T>)
            value_ = static_cast<int64_t>(v);
        else
            value_ = static_cast<uint64_t>(v);
    }

    const std::variant<QString, int64_t, uint64_t, double>& value() const { return value_; }

  private:
    std::variant<QString, int64_t, uint64_t, double> value_;
};

QString formatArgs(const QString& fmt, std::initializer_list<FormatArg> args);

template <typename... Args>
QString format(const QString& fmt, const Args&... args) {
    return formatArgs(fmt, {FormatArg(args)...});
}

}  // namespace platform::kit
