#pragma once
// The "~n" form that tells apart siblings whose names a Mac volume would store as equal
// keys: the mark goes before a short extension (a '.' among the last five characters) and
// the name is cut in front of it to stay within `maxUnits`.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace applevolume {

template <typename String>
String MarkedName(const String& name, uint32_t number, size_t maxUnits) {
    using Char = typename String::value_type;
    String mark;
    if (number != 0) {
        mark.push_back(Char('~'));
        for (char c : std::to_string(number))
            mark.push_back(Char(c));
    }
    size_t dot = name.size();
    for (size_t i = name.size(); i-- > 1 && name.size() - i <= 5;)
        if (name[i] == Char('.')) {
            dot = i;
            break;
        }
    const String extension = name.substr(dot);
    const size_t room =
        maxUnits > mark.size() + extension.size() ? maxUnits - mark.size() - extension.size() : 0;
    return name.substr(0, std::min(dot, room)) + mark +
           extension.substr(0, maxUnits - room - mark.size());
}

}  // namespace applevolume
