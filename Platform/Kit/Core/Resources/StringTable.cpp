/*
 * Fills a table by having text::StringsTable read the bytes and copying each pair into the hash,
 * taken as UTF-8. load() only fetches the file's bytes and leaves the rest to parse().
 */
#include "Platform/Kit/Core/Resources/StringTable.h"

#include <QFile>

#include <string_view>

#include "Platform/Text/StringsTable.h"

namespace platform::kit {

StringTable StringTable::parse(const QByteArray& text) {
    StringTable table;
    const auto read = text::StringsTable::ParseLeading(
        std::string_view(text.constData(), static_cast<size_t>(text.size())), nullptr);
    for (const auto& [key, value] : read.All())
        table.entries_.insert(QString::fromStdString(key), QString::fromStdString(value));
    return table;
}

StringTable StringTable::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

}  // namespace platform::kit
