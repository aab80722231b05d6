#include "Engine/DPMs/FileSystem/NameChanges.h"

#include <algorithm>

#include "Engine/FileTree/FS_Node.h"
#include "Platform/Text/Normalizer.h"
#include "Platform/Text/Utf8Names.h"

namespace {

char16_t FoldAscii(char16_t unit) {
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
}

bool SameUnits(std::u16string_view a, std::u16string_view b, bool foldsCase) {
    if (!foldsCase)
        return a == b;
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char16_t x, char16_t y) { return FoldAscii(x) == FoldAscii(y); });
}

// Most titles are ASCII and kept as they are: told apart without converting anything.
bool AsciiTitleKept(std::string_view title, std::u16string_view onDisc, bool foldsCase) {
    if (title.size() != onDisc.size())
        return false;
    for (size_t i = 0; i < title.size(); ++i) {
        const auto byte = static_cast<unsigned char>(title[i]);
        if (byte >= 0x80)
            return false;
        const char16_t unit = byte;
        if (foldsCase ? FoldAscii(unit) != FoldAscii(onDisc[i]) : unit != onDisc[i])
            return false;
    }
    return true;
}

}  // namespace

FS_NameChanges::FS_NameChanges() = default;
FS_NameChanges::~FS_NameChanges() = default;

void FS_NameChanges::Note(FS_Node* node, const char* fileSystem, std::u16string_view onDisc,
                          bool foldsCase) {
    if (node == nullptr || !Differs(node->GetTitle(), onDisc, foldsCase))
        return;
    changes_.push_back({node, fileSystem, platform::text::Utf8OfUnits(onDisc)});
}

void FS_NameChanges::Append(FS_NameChanges& other) {
    changes_.insert(changes_.end(), std::make_move_iterator(other.changes_.begin()),
                    std::make_move_iterator(other.changes_.end()));
    other.changes_.clear();
}

bool FS_NameChanges::Differs(std::string_view title, std::u16string_view onDisc, bool foldsCase) {
    if (AsciiTitleKept(title, onDisc, foldsCase))
        return false;
    const std::u16string titleUnits = platform::text::UnitsOfName(title);
    if (SameUnits(titleUnits, onDisc, foldsCase))
        return false;
    // Composed or decomposed, a name reads the same.
    return !SameUnits(Composed(titleUnits), Composed(onDisc), foldsCase);
}

std::u16string FS_NameChanges::Composed(std::u16string_view units) {
    if (!composer_)
        composer_ = platform::text::Normalizer::Create(platform::text::NormalForm::kComposed);
    if (!composer_)
        return std::u16string(units);
    // A few characters that never compose again come out longer than they went in.
    std::u16string out(units.size() * 3 + 1, u'\0');
    size_t count = 0;
    if (!composer_->Normalize(units.data(), units.size(), out.data(), out.size(), &count))
        return std::u16string(units);
    out.resize(count);
    return out;
}
