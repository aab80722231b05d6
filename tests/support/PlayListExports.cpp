/*
 * Builds an export wholly in memory and writes no file: PlayListExportOf hands the paths to the
 * builder for the format, and PlayListFileName picks the matching name by the same test for kXml.
 * Titles and locations come from the paths as given, so a relative path stays relative in the
 * export.
 */
#include "tests/support/PlayListExports.h"

#include "Platform/Text/Utf8Names.h"

namespace testsupport {

namespace {

std::string TextExport(const std::vector<std::filesystem::path>& files) {
    // The heading and each row end in a carriage return alone, so a reader that splits only at
    // line feeds sees one long line.
    std::string text = "Name\tLocation\r";
    for (const std::filesystem::path& file : files)
        text += file.stem().string() + "\t" + file.string() + "\r";
    return text;
}

// A location as the XML export writes it: a file URL whose bytes past ASCII, and '%', are
// percent-encoded, so that a name that is not UTF-8 stays bytes in a UTF-8 document.
std::string FileUrl(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : path) {
        // Where char is signed, the byte 0xE9 would be negative, pass as ASCII and be copied raw;
        // as unsigned it becomes "%E9".
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80 && c != '%') {
            url += c;
        } else {
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 0xF];
        }
    }
    return url;
}

std::string XmlExport(const std::vector<std::filesystem::path>& files) {
    std::string tracks, items;
    for (size_t i = 0; i < files.size(); ++i) {
        // Ids count from 1 and tie the two lists together: the key under Tracks must equal the
        // Track ID under Playlist Items.
        const std::string id = std::to_string(i + 1);
        tracks += "<key>" + id + "</key><dict><key>Name</key><string>" +
                  platform::text::NameAsUtf8(files[i].stem().string()) +
                  "</string><key>Location</key><string>" + FileUrl(files[i].string()) +
                  "</string></dict>";
        items += "<dict><key>Track ID</key><integer>" + id + "</integer></dict>";
    }
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Tracks</key><dict>" + tracks +
           "</dict><key>Playlists</key><array><dict><key>Playlist Items</key><array>" + items +
           "</array></dict></array></dict></plist>";
}

}  // namespace

std::string PlayListExportOf(const std::vector<std::filesystem::path>& files,
                             PlayListExport format) {
    return format == PlayListExport::kXml ? XmlExport(files) : TextExport(files);
}

const char* PlayListFileName(PlayListExport format) {
    return format == PlayListExport::kXml ? "list.xml" : "list.txt";
}

}  // namespace testsupport
