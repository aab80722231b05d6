#include "Platform/Modules/ModuleLibraries.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <set>
#include <system_error>

#include "Base/FileWarming.h"
#include "Base/OutsideFile.h"

namespace platform::modules {
namespace {

// Libraries larger than this are read ahead, but what they need is not looked for.
constexpr uint64_t kFileLimit = 64ull << 20;
// A module with its libraries' libraries: a few dozen.
constexpr size_t kMostLibraries = 256;

template <typename T>
bool ReadAt(const std::string& bytes, uint64_t offset, T* out) {
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T))
        return false;
    std::memcpy(out, bytes.data() + offset, sizeof(T));
    return true;
}

// The file offset of a virtual address, through the loadable segments.
bool OffsetOf(const std::vector<Elf64_Phdr>& segments, uint64_t address, uint64_t* offset) {
    for (const Elf64_Phdr& segment : segments) {
        if (segment.p_type == PT_LOAD && address >= segment.p_vaddr &&
            address - segment.p_vaddr < segment.p_filesz) {
            *offset = segment.p_offset + (address - segment.p_vaddr);
            return true;
        }
    }
    return false;
}

std::vector<Elf64_Phdr> Segments(const std::string& bytes, const Elf64_Ehdr& header) {
    std::vector<Elf64_Phdr> segments;
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phoff > bytes.size())
        return segments;
    for (uint16_t i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        if (!ReadAt(bytes, header.e_phoff + uint64_t{i} * sizeof(Elf64_Phdr), &segment))
            return {};
        segments.push_back(segment);
    }
    return segments;
}

bool IsLoaded(const std::string& name) {
    void* handle = ::dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    ::dlclose(handle);
    return true;
}

}  // namespace

std::vector<std::string> NeededLibraries(const std::string& path) {
    std::string bytes;
    if (ReadOutsideFile(path, kFileLimit, bytes) != OutsideFileError::None)
        return {};
    Elf64_Ehdr header;
    if (!ReadAt(bytes, 0, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB)
        return {};
    const std::vector<Elf64_Phdr> segments = Segments(bytes, header);
    const auto dynamic = std::find_if(segments.begin(), segments.end(),
                                      [](const Elf64_Phdr& s) { return s.p_type == PT_DYNAMIC; });
    if (dynamic == segments.end())
        return {};
    std::vector<uint64_t> needed;
    uint64_t strings = 0;
    bool haveStrings = false;
    for (uint64_t at = dynamic->p_offset; at - dynamic->p_offset < dynamic->p_filesz;
         at += sizeof(Elf64_Dyn)) {
        Elf64_Dyn entry;
        if (!ReadAt(bytes, at, &entry) || entry.d_tag == DT_NULL)
            break;
        if (entry.d_tag == DT_NEEDED)
            needed.push_back(entry.d_un.d_val);
        else if (entry.d_tag == DT_STRTAB)
            haveStrings = OffsetOf(segments, entry.d_un.d_ptr, &strings);
    }
    std::vector<std::string> names;
    if (!haveStrings)
        return names;
    for (const uint64_t name : needed) {
        if (strings + name >= bytes.size() || strings + name < strings)
            continue;
        const char* start = bytes.data() + strings + name;
        const size_t room = bytes.size() - static_cast<size_t>(strings + name);
        const size_t size = ::strnlen(start, room);
        if (size > 0 && size < room)
            names.emplace_back(start, size);
    }
    return names;
}

void WarmModuleWithLibraries(const std::string& path, const std::vector<std::string>& folders) {
    std::set<std::string> seen;
    std::deque<std::string> files{path};
    while (!files.empty() && seen.size() < kMostLibraries) {
        const std::string file = files.front();
        files.pop_front();
        (void)WarmFile(file);
        for (const std::string& name : NeededLibraries(file)) {
            if (name.find('/') != std::string::npos || !seen.insert(name).second || IsLoaded(name))
                continue;
            for (const std::string& folder : folders) {
                const std::string candidate = folder + "/" + name;
                std::error_code error;
                if (std::filesystem::is_regular_file(candidate, error)) {
                    files.push_back(candidate);
                    break;
                }
            }
        }
    }
}

std::vector<std::string> LoadedLibraryFolders() {
    std::vector<std::string> folders;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* found = static_cast<std::vector<std::string>*>(data);
            const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            const auto slash = name.rfind('/');
            if (slash != std::string::npos && slash > 0) {
                const std::string folder = name.substr(0, slash);
                if (std::find(found->begin(), found->end(), folder) == found->end())
                    found->push_back(folder);
            }
            return 0;
        },
        &folders);
    return folders;
}

}  // namespace platform::modules
