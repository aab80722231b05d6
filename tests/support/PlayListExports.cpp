#include "tests/support/PlayListExports.h"

namespace testsupport {

namespace {

std::string TextExport(const std::vector<std::filesystem::path>& files) {
    std::string text = "Name\tLocation\r";
    for (const std::filesystem::path& file : files)
        text += file.stem().string() + "\t" + file.string() + "\r";
    return text;
}

std::string XmlExport(const std::vector<std::filesystem::path>& files) {
    std::string tracks, items;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string id = std::to_string(i + 1);
        tracks += "<key>" + id + "</key><dict><key>Name</key><string>" + files[i].stem().string() +
                  "</string><key>Location</key><string>file://" + files[i].string() +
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
