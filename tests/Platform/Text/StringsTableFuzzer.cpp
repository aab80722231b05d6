// String tables are files a user or a translator may have edited.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/Text/StringsTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto table = platform::text::StringsTable::Parse(text, nullptr);
    if (table)
        table->Find("-1177");
    return 0;
}
