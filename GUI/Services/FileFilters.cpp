// The file-type filters of the open panels and layouts.

#include <QFile>
#include <QFileInfo>

#include <array>

#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Files/AppleDouble.h"
#include "Platform/Kit/Core/Files/NativePaths.h"

namespace {

constexpr uint32_t FourCharCode(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
           uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3]));
}

bool IsAllFilter(const QString& filter) {
    return filter == gui::GuiString(gui::GuiKey("All"));
}

QString LowerExtension(const QString& path) {
    return QFileInfo(path).suffix().toLower();
}

// The extension equals the filter name or its first three letters, ignoring case.
bool MatchesNamedFilter(const QString& path, const QString& filter) {
    const QString extension = LowerExtension(path);
    return !extension.isEmpty() &&
           (extension == filter.toLower() || extension == filter.left(3).toLower());
}

// The filter, its first three letters, and both in lower case.
QStringList NamedFilterTypes(const QString& filter) {
    return {filter, filter.left(3), filter.toLower(), filter.left(3).toLower()};
}

// The Finder type of the item's AppleDouble companion, when it has one.
template <size_t N>
bool FinderTypeIsOneOf(const QString& path, const std::array<uint32_t, N>& types) {
    const auto info =
        platform::files::ReadAppleDouble(platform::kit::nativePath(path).toStdString());
    if (!info || !info->hasFinderInfo)
        return false;
    for (uint32_t type : types)
        if (type == info->fileType)
            return true;
    return false;
}

// Containers the decoder opens beyond those the filters have always named: a track or an MP3
// encoding decodes them as it does a WAV.
const QStringList& DecodedSoundExtensions() {
    static const QStringList extensions{"flac", "ogg", "oga", "opus", "caf", "au", "w64"};
    return extensions;
}

}  // namespace

bool VYRUtils::filterTestFilter(const QString& path, const QString& filter) {
    return filterTestFilter(path, filter, gui::GuiString(gui::GuiKey("All")));
}

bool VYRUtils::filterTestFilter(const QString& path, const QString& filter, const QString& all) {
    if (filter != all)
        return MatchesNamedFilter(path, filter);
    // Protected "m4p" files cannot be decoded here (see quickTimeVersionLong).
    static const QStringList known{"wav", "mp3", "cda", "cdda", "aif",
                                   "aiff", "sd2", "mp4", "m4a", "aac"};
    if (known.contains(LowerExtension(path)) ||
        DecodedSoundExtensions().contains(LowerExtension(path)))
        return true;
    static constexpr std::array kAudioTypes{FourCharCode("MPG3"), FourCharCode("AIFF"),
                                            FourCharCode("MPEG"), FourCharCode("Sd2f"),
                                            FourCharCode("WAVE")};
    return FinderTypeIsOneOf(path, kAudioTypes);
}

QStringList VYRUtils::audioFilterTypes(const QString& filter) {
    if (!IsAllFilter(filter))
        return NamedFilterTypes(filter);
    QStringList types{"aif", "aiff", "AIF", "AIFF", "mp3", "MP3", "WAV",
                      "wav", "cda", "cdda", "sd2", "SD2", "mp4", "MP4"};
    if (quickTimeVersionLong() <= 0x06517FFF)
        types << "m4p" << "M4P";
    types << "AAC" << "aac" << "M4A" << "m4a";
    for (const QString& extension : DecodedSoundExtensions())
        types << extension << extension.toUpper();
    return types;
}

bool VYRUtils::filterVideoTestFilter(const QString& path, const QString& filter) {
    if (!IsAllFilter(filter))
        return MatchesNamedFilter(path, filter);
    static const QStringList known{"mpg", "mpeg", "m2v", "m2a"};
    if (known.contains(LowerExtension(path)))
        return true;
    static constexpr std::array kVideoTypes{FourCharCode("MPEG")};
    return FinderTypeIsOneOf(path, kVideoTypes);
}

QStringList VYRUtils::videoFilterTypes(const QString& filter) {
    if (!IsAllFilter(filter))
        return NamedFilterTypes(filter);
    return {"mpg", "mpeg", "MPG", "MPEG", "m2v", "M2V", "m2a", "M2A"};
}

bool VYRUtils::imageFilterTest(const QString& path) {
    static const QStringList images{"qrz", "iso", "dmg", "toast", "bin", "cue", "cdr", "img"};
    return images.contains(LowerExtension(path));
}

bool VYRUtils::audioNeedsConvert(const QString& path) {
    if (path.isNull())
        return false;
    // Raw AAC (ADTS) as well as AAC in its MP4 container.
    static const QStringList converted{"m4p", "mp4", "m4a", "aac"};
    return converted.contains(LowerExtension(path));
}
