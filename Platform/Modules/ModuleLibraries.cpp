#include "Platform/Modules/ModuleLibraries.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <unistd.h>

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

// The parts of a module's file the names are read from, read where they lie: a library's file
// is tens of megabytes, its headers and names a few kilobytes.
class ElfParts {
  public:
    explicit ElfParts(const std::string& path) : file_(OpenOutsideFile(path, kFileLimit)) {}
    bool IsOpen() const { return file_.IsOpen(); }
    uint64_t Size() const { return file_.size; }

    // `count` bytes at `offset`, all within the file.
    bool Read(uint64_t offset, uint64_t count, std::string& bytes) const {
        if (offset > file_.size || file_.size - offset < count)
            return false;
        bytes.resize(static_cast<size_t>(count));
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::pread(file_.fd.Get(), bytes.data() + done, bytes.size() - done,
                                      static_cast<off_t>(offset + done));
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    template <typename T>
    bool ReadAt(uint64_t offset, T* out) const {
        std::string bytes;
        if (!Read(offset, sizeof(T), bytes))
            return false;
        std::memcpy(out, bytes.data(), sizeof(T));
        return true;
    }

    // The NUL-terminated, non-empty text at `offset`; empty when the file ends before its end.
    std::string TextAt(uint64_t offset) const {
        std::string text;
        for (uint64_t at = offset, step = 256; at < file_.size; step *= 2) {
            std::string chunk;
            if (!Read(at, std::min(step, file_.size - at), chunk))
                return {};
            const size_t end = chunk.find('\0');
            if (end != std::string::npos)
                return text.append(chunk, 0, end);
            text += chunk;
            at += chunk.size();
        }
        return {};
    }

  private:
    OutsideFile file_;
};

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

std::vector<Elf64_Phdr> Segments(const ElfParts& file, const Elf64_Ehdr& header) {
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    std::string table;
    if (header.e_phnum == 0 || header.e_phentsize != sizeof(Elf64_Phdr) ||
        !file.Read(header.e_phoff, segments.size() * sizeof(Elf64_Phdr), table))
        return {};
    std::memcpy(segments.data(), table.data(), table.size());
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
    const ElfParts file(path);
    Elf64_Ehdr header;
    if (!file.IsOpen() || !file.ReadAt(0, &header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB)
        return {};
    const std::vector<Elf64_Phdr> segments = Segments(file, header);
    const auto dynamic = std::find_if(segments.begin(), segments.end(),
                                      [](const Elf64_Phdr& s) { return s.p_type == PT_DYNAMIC; });
    if (dynamic == segments.end() || dynamic->p_offset > file.Size())
        return {};
    // Whole entries, the last one begun within the segment included; none past the file's end.
    constexpr uint64_t kEntry = sizeof(Elf64_Dyn);
    const uint64_t room = file.Size() - dynamic->p_offset;
    uint64_t count = std::min(dynamic->p_filesz, room);
    if (count % kEntry != 0)
        count = std::min(count + kEntry - count % kEntry, room);
    std::string entries;
    if (!file.Read(dynamic->p_offset, count, entries))
        return {};
    std::vector<uint64_t> needed;
    uint64_t strings = 0;
    bool haveStrings = false;
    for (size_t at = 0; entries.size() - at >= sizeof(Elf64_Dyn); at += sizeof(Elf64_Dyn)) {
        Elf64_Dyn entry;
        std::memcpy(&entry, entries.data() + at, sizeof entry);
        if (entry.d_tag == DT_NULL)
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
        if (strings + name < strings)
            continue;
        std::string text = file.TextAt(strings + name);
        if (!text.empty())
            names.push_back(std::move(text));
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
