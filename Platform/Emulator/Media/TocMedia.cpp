// A CD described by a cdrdao toc file: its tracks through toc2cue, its CD-Text, catalogue
// number and ISRCs read here (toc2cue leaves them out).

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "Platform/Emulator/Media/CdText.h"
#include "Platform/Emulator/Media/MediaFactories.h"

namespace platform::emulator {

namespace {

constexpr size_t kMaxTocBytes = 1 << 20;

struct Token {
    bool quoted = false;
    std::string text;
};

// Words, numbers, braces, colons and quoted strings; "//" comments dropped.
std::vector<Token> Tokens(const std::string& toc) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < toc.size()) {
        const char c = toc[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '/' && i + 1 < toc.size() && toc[i + 1] == '/') {
            i = toc.find('\n', i);
        } else if (c == '"') {
            Token t{true, {}};
            for (++i; i < toc.size() && toc[i] != '"'; ++i) {
                if (toc[i] == '\\' && i + 1 < toc.size())
                    ++i;
                t.text += toc[i];
            }
            ++i;
            tokens.push_back(std::move(t));
        } else if (c == '{' || c == '}' || c == ':' || c == ',') {
            tokens.push_back({false, std::string(1, c)});
            ++i;
        } else {
            Token t;
            while (i < toc.size() && !std::isspace(static_cast<unsigned char>(toc[i])) &&
                   std::string_view("{}:,\"").find(toc[i]) == std::string_view::npos)
                t.text += toc[i++];
            tokens.push_back(std::move(t));
        }
    }
    return tokens;
}

const std::map<std::string, uint8_t> kTextTypes = {
    {"TITLE", 0x80},    {"PERFORMER", 0x81}, {"SONGWRITER", 0x82},
    {"COMPOSER", 0x83}, {"ARRANGER", 0x84},
};

// The texts of language 0, by pack type and track (0: the disc).
cdtext::TextsByType TocTexts(const std::string& toc) {
    std::map<uint8_t, std::vector<std::string>> texts;
    const std::vector<Token> tokens = Tokens(toc);
    size_t track = 0;
    int depth = 0;
    int languageDepth = -1;  // depth inside a LANGUAGE 0 block; -1 outside
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.quoted)
            continue;
        if (t.text == "{") {
            ++depth;
        } else if (t.text == "}") {
            if (depth-- == languageDepth)
                languageDepth = -1;
        } else if (t.text == "TRACK" && depth == 0) {
            ++track;
        } else if (t.text == "LANGUAGE" && i + 2 < tokens.size() && tokens[i + 1].text == "0" &&
                   tokens[i + 2].text == "{") {
            languageDepth = depth + 1;
        } else if (languageDepth == depth && kTextTypes.count(t.text) && i + 1 < tokens.size() &&
                   tokens[i + 1].quoted && track <= 99) {
            auto& byTrack = texts[kTextTypes.at(t.text)];
            if (byTrack.size() <= track)
                byTrack.resize(track + 1);
            byTrack[track] = tokens[i + 1].text;
        }
    }
    return {texts.begin(), texts.end()};
}

bool ValidCatalogue(const std::string& s) {
    return s.size() == 13 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Country and owner letters or digits, then year and designation digits.
bool ValidIsrc(const std::string& s) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto letterOrDigit = [&](char c) { return digit(c) || (c >= 'A' && c <= 'Z'); };
    return s.size() == 12 && std::all_of(s.begin(), s.begin() + 5, letterOrDigit) &&
           std::all_of(s.begin() + 5, s.end(), digit);
}

// CATALOG before the first track and each track's ISRC (toc2cue leaves both out).
void TocCodes(const std::string& toc, Medium& m) {
    const std::vector<Token> tokens = Tokens(toc);
    size_t track = 0;
    int depth = 0;
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        const Token& t = tokens[i];
        const Token& value = tokens[i + 1];
        if (t.quoted)
            continue;
        if (t.text == "{")
            ++depth;
        else if (t.text == "}")
            --depth;
        else if (depth == 0 && t.text == "TRACK")
            ++track;
        else if (depth == 0 && t.text == "CATALOG" && track == 0 && ValidCatalogue(value.text))
            m.mcn = value.text;
        else if (depth == 0 && t.text == "ISRC" && track >= 1 && track <= m.tracks.size() &&
                 ValidIsrc(value.text))
            m.tracks[track - 1].isrc = value.text;
    }
}

}  // namespace

std::shared_ptr<Medium> MakeTocMedium(const std::string& tocPath, std::string* error) {
    const std::string cue = tocPath + ".import.cue";
    const std::string command = "toc2cue '" + tocPath + "' '" + cue + "' >/dev/null 2>&1";
    if (tocPath.find('\'') != std::string::npos || std::system(command.c_str()) != 0) {
        if (error)
            *error = tocPath + ": toc2cue cannot convert it";
        return nullptr;
    }
    auto m = MakeCueSheetMedium(cue, error);
    ::unlink(cue.c_str());
    if (!m)
        return nullptr;
    std::ifstream in(tocPath, std::ios::binary);
    std::string toc(kMaxTocBytes, '\0');
    in.read(toc.data(), static_cast<std::streamsize>(toc.size()));
    toc.resize(static_cast<size_t>(in.gcount()));
    cdtext::TextsByType texts = TocTexts(toc);
    for (auto& [type, byTrack] : texts)
        byTrack.resize(m->tracks.size() + 1);
    m->cdText = cdtext::PacksFromTexts(texts);
    TocCodes(toc, *m);
    return m;
}

}  // namespace platform::emulator
