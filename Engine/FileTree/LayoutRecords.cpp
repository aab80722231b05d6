#include "Engine/FileTree/LayoutRecords.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "Base/ByteOrder.h"
#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/FileTree/LinkRule.h"

namespace {

using engine::filetree::JudgeLink;
using engine::filetree::LinkKind;

constexpr uint8_t kMagic[4] = {'T', 'M', 'N', 'D'};
constexpr uint16_t kFlagFolder = 0x0001;
constexpr uint16_t kFlagSymbolic = 0x0002;

struct RecordHeader {
    uint32_t length;
    uint32_t titleLength;
    uint32_t pathLength;
    uint16_t flags;
    uint16_t expanded;
    uint32_t parentIndex;
    int16_t pause;
};

// The header at `p` when the record is whole within [p, end), of this version and with lengths
// that agree; nothing moves otherwise.
bool ReadHeader(const uint8_t* p, const uint8_t* end, RecordHeader& h) {
    const size_t available = static_cast<size_t>(end - p);
    if (available < sizeof kMagic || std::memcmp(p, kMagic, sizeof kMagic) != 0)
        return false;
    if (available < kTNC_HeaderBytes || byteorder::LoadBE16(p + 4) != kTNC_Version)
        return false;
    h.length = byteorder::LoadBE16(p + 6);
    h.titleLength = byteorder::LoadBE16(p + 8);
    h.pathLength = byteorder::LoadBE16(p + 10);
    h.flags = byteorder::LoadBE16(p + 12);
    h.expanded = byteorder::LoadBE16(p + 14);
    h.parentIndex = byteorder::LoadBE32(p + 16);
    h.pause = static_cast<int16_t>(byteorder::LoadBE16(p + 20));
    // The writer's lengths agree exactly and every record has a path ("-" for none): a
    // record that disagrees would run its title into its path, or its path into nothing.
    return h.length <= available && h.pathLength != 0 &&
           kTNC_HeaderBytes + h.titleLength + h.pathLength == h.length;
}

// A path the file system may be asked about; "-" and other relative paths are not.
bool IsSourcePath(const std::string& path) {
    return !path.empty() && path[0] == '/';
}

// A record's path as a source path: a relative one within `folder` when there is one ("-"
// names no source).
std::string PathWithin(std::string path, const char* folder) {
    if (folder == nullptr || *folder == '\0' || path.empty() || IsSourcePath(path) || path == "-")
        return path;
    const std::string base(folder);
    return base + (base.back() == '/' ? "" : "/") + path;
}

void FillNode(FS_Node& node, const RecordHeader& h, const std::string& path, bool readSource) {
    if (!readSource) {
        if (!path.empty())
            node.NamePath(path.c_str());
        node.SetFolder((h.flags & kFlagFolder) != 0);
        node.SetPauseLength(h.pause);
    } else if (h.flags & kFlagFolder) {
        if (IsSourcePath(path))
            node.SetFullPathName(path.c_str(), false);
        node.SetFolder(true);
        node.SetExpanded((h.expanded & 1) != 0);
    } else if (!path.empty()) {
        // A link kept as itself by an older layout is its target when the link rule now
        // follows it to a file.
        const bool symbolic = (h.flags & kFlagSymbolic) != 0 &&
                              (!IsSourcePath(path) || JudgeLink(path).kind != LinkKind::kFile);
        node.SetFullPathName(path.c_str(), symbolic);
        node.SetFolder(false);
        node.SetPauseLength(h.pause);
    }
}

struct ReadRecord {
    FS_Node* node;
    uint32_t parentIndex;
};

// What ends the reading: a tree's records are numbered, so a record marked as holding no
// node ends it as a bad one does; a list passes over such a record.
enum class NoNodeRecord { Ends, Skipped };

// What a record is named by in a report: its path, or its title for an item without one.
std::string NameOf(const std::string& title, const std::string& path) {
    return IsSourcePath(path) ? path : title;
}

std::string NameOfRecord(const uint8_t* p, const RecordHeader& h) {
    const auto* text = reinterpret_cast<const char*>(p + kTNC_HeaderBytes);
    return NameOf(std::string(text, strnlen(text, h.titleLength)),
                  std::string(text + h.titleLength, strnlen(text + h.titleLength, h.pathLength)));
}

// Counts the records from `cursor` on that would have been read, by their headers alone.
void CountPastLimit(const uint8_t* cursor, const uint8_t* end, NoNodeRecord noNode,
                    TNC_ReadReport& report) {
    RecordHeader h{};
    for (; cursor < end; cursor += h.length) {
        if (!ReadHeader(cursor, end, h)) {
            report.damaged = true;
            return;
        }
        if (h.parentIndex == kTNC_NoNode) {
            if (noNode == NoNodeRecord::Ends)
                return;
            continue;
        }
        if (report.pastLimit++ == 0)
            report.firstPastLimit = NameOfRecord(cursor, h);
    }
}

// A file whose source was not there to be read as the record was: the layout holds it at
// 0 bytes, which the window tells as the project opens.
void NoteSourceGone(FS_Node& node, TNC_ReadReport& report) {
    if (node.IsFolder() || node.IsValid())
        return;
    const std::string path = node.GetFullPathName();
    if (!IsSourcePath(path))
        return;
    if (report.sourcesGone++ < TNC_ReadReport::kNamed)
        report.sourcesGoneNamed.push_back(path);
}

// Every record from the start of the block up to the first that cannot be read, at most
// `maxRecords`; the rest are counted into `limit.report` when there is one.
std::vector<ReadRecord> ReadRecords(const void* block, uint32_t length, NoNodeRecord noNode,
                                    const char* folder, size_t maxRecords,
                                    const TNC_ReadLimit& limit) {
    TNC_ReadReport* report = limit.report;
    std::vector<ReadRecord> records;
    const auto* cursor = static_cast<const uint8_t*>(block);
    const uint8_t* end = cursor + length;
    while (cursor < end) {
        if (records.size() == maxRecords) {
            if (report != nullptr)
                CountPastLimit(cursor, end, noNode, *report);
            break;
        }
        const uint8_t* before = cursor;
        uint32_t parentIndex = 0;
        FS_Node* node = recToNode(&cursor, end, &parentIndex, folder, limit.readSources);
        if (node != nullptr) {
            if (limit.readSources && report != nullptr)
                NoteSourceGone(*node, *report);
            records.push_back({node, parentIndex});
            continue;
        }
        if (cursor == before) {
            if (report != nullptr)
                report->damaged = true;
            break;
        }
        if (noNode == NoNodeRecord::Ends) {
            // The records after it are lost with it.
            if (cursor < end && report != nullptr)
                report->damaged = true;
            break;
        }
    }
    return records;
}

void NoteClash(FS_Node& node, TNC_ReadReport* report) {
    if (report == nullptr)
        return;
    if (report->clashing++ < TNC_ReadReport::kNamed)
        report->clashingNamed.push_back(NameOf(node.GetTitle(), node.GetFullPathName()));
}

// The records after the root by parent record, each parent's in title order (the first of
// equal titles first): attached in this order, every child lands at the end of its parent's
// list, so a block in any order costs no more than one in the writer's. A parent's record
// comes before its children's, so a parent is always attached (or gone) before them.
std::vector<uint32_t> AttachOrder(const std::vector<ReadRecord>& records) {
    std::vector<std::string> titles(records.size());
    std::vector<uint32_t> order;
    order.reserve(records.size());
    for (uint32_t i = 1; i < records.size(); ++i) {
        if (records[i].node == nullptr)
            continue;
        titles[i] = records[i].node->GetTitle();
        order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        if (records[a].parentIndex != records[b].parentIndex)
            return records[a].parentIndex < records[b].parentIndex;
        return CharCompare(titles[a], titles[b]) < 0;
    });
    return order;
}

// "." and ".." name a folder's own entries on every disc format; no writer stores them as an
// item's title. Such an item keeps its place under the title a disc name gives a character
// it cannot hold, and is told.
void RenameDotTitles(std::vector<ReadRecord>& records, TNC_ReadReport* report) {
    for (size_t i = 1; i < records.size(); ++i) {
        FS_Node* node = records[i].node;
        const std::string title = node != nullptr ? node->GetTitle() : std::string();
        if (title != "." && title != "..")
            continue;
        node->SetTitle(std::string(title.size(), '_').c_str(), false);
        if (report != nullptr && report->renamed++ < TNC_ReadReport::kNamed)
            report->renamedNamed.push_back(NameOf(title, node->GetFullPathName()));
    }
}

// Attaches each record to its parent: an earlier folder record still in the tree, less than
// kTNC_MaxDepth levels down. Anything else (itself, a later record, a file, a title clash,
// too deep) is destroyed, its children with it; a clash is reported, the rest marks the
// block damaged.
void AttachRecords(std::vector<ReadRecord>& records, TNC_ReadReport* report) {
    const auto lost = [&records, report](size_t i) {
        delete records[i].node;
        records[i].node = nullptr;
        if (report != nullptr)
            report->damaged = true;
    };
    // A record naming itself or a later one as parent goes first: the order below relies on
    // every parent coming earlier.
    for (size_t i = 1; i < records.size(); ++i) {
        if (records[i].parentIndex >= i)
            lost(i);
    }
    RenameDotTitles(records, report);
    std::vector<uint32_t> depth(records.size(), 0);
    for (const uint32_t i : AttachOrder(records)) {
        const uint32_t p = records[i].parentIndex;
        FS_Node* parent = records[p].node;
        int16_t rc = engine_error::kBadArgument;
        if (parent != nullptr && parent->IsFolder() && depth[p] < kTNC_MaxDepth)
            rc = parent->AddChild(records[i].node);
        if (rc == engine_error::kTitleExists) {
            NoteClash(*records[i].node, report);
            delete records[i].node;
            records[i].node = nullptr;
            continue;
        }
        if (rc != engine_error::kNone) {
            // Below a record already gone, it goes with it: that one was told.
            if (parent == nullptr) {
                delete records[i].node;
                records[i].node = nullptr;
            } else {
                lost(i);
            }
            continue;
        }
        depth[i] = depth[p] + 1;
    }
}

int16_t AppendRecord(std::vector<uint8_t>& buffer, FS_Node* node, uint32_t parentIndex) {
    const uint32_t length = TNC_RecordLength(node);
    if (length == 0) {
        engine::DiagLine("layout records: title or path of \"%s\" too long for a record",
                         node->GetTitle());
        return engine_error::kBadArgument;
    }
    const size_t at = buffer.size();
    buffer.resize(at + length);
    nodeToRec(node, buffer.data() + at, parentIndex);
    return engine_error::kNone;
}

int16_t HandOut(const std::vector<uint8_t>& buffer, void** block, uint32_t* length) {
    void* out = std::malloc(buffer.size());
    if (out == nullptr)
        return engine_error::kNoMemory;
    std::memcpy(out, buffer.data(), buffer.size());
    *block = out;
    *length = static_cast<uint32_t>(buffer.size());
    return engine_error::kNone;
}

// Runs `work`, turning an allocation failure into the engine's code.
template <typename Work>
int16_t GuardMemory(Work work) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return engine_error::kNoMemory;
    }
}

struct TreeWritePack {
    std::unordered_map<const FS_Node*, uint32_t> indexOf;
    uint32_t nextIndex = 0;
    std::vector<uint8_t> buffer;
    int16_t result = engine_error::kNone;
};

void WriteNodeProc(FS_Node* node, int32_t* stop, void* context, uint16_t, int32_t*) {
    auto& pack = *static_cast<TreeWritePack*>(context);
    // Pre-order: the parent always has its number already.
    const auto parent = pack.indexOf.find(node->GetParent());
    pack.result = parent == pack.indexOf.end() ? engine_error::kBadArgument
                                               : AppendRecord(pack.buffer, node, parent->second);
    if (pack.result != engine_error::kNone) {
        *stop = 1;
        return;
    }
    pack.indexOf[node] = pack.nextIndex++;
}

}  // namespace

uint32_t TNC_RecordLength(FS_Node* node) {
    if (node == nullptr)
        return 0;
    const size_t length =
        kTNC_HeaderBytes + std::strlen(node->GetTitle()) + std::strlen(node->SavedPath());
    return length <= UINT16_MAX ? static_cast<uint32_t>(length) : 0;
}

int nodeToRec(FS_Node* node, uint8_t* record, uint32_t parentIndex) {
    if (node == nullptr || record == nullptr)
        return 0;
    const uint32_t length = TNC_RecordLength(node);
    if (length == 0)
        return 0;
    const char* title = node->GetTitle();
    const char* path = node->SavedPath();
    const auto titleLength = static_cast<uint16_t>(std::strlen(title));
    const auto pathLength = static_cast<uint16_t>(std::strlen(path));
    uint16_t flags = 0;
    if (node->IsFolder())
        flags |= kFlagFolder;
    if (node->IsSymbolic())
        flags |= kFlagSymbolic;

    std::memset(record, 0, kTNC_HeaderBytes);
    std::memcpy(record, kMagic, sizeof kMagic);
    byteorder::StoreBE16(record + 4, kTNC_Version);
    byteorder::StoreBE16(record + 6, static_cast<uint16_t>(length));
    byteorder::StoreBE16(record + 8, titleLength);
    byteorder::StoreBE16(record + 10, pathLength);
    byteorder::StoreBE16(record + 12, flags);
    byteorder::StoreBE16(record + 14, node->IsExpanded() ? 1 : 0);
    byteorder::StoreBE32(record + 16, parentIndex);
    byteorder::StoreBE16(record + 20, static_cast<uint16_t>(node->GetPauseLength()));
    std::memcpy(record + kTNC_HeaderBytes, title, titleLength);
    std::memcpy(record + kTNC_HeaderBytes + titleLength, path, pathLength);
    return 1;
}

FS_Node* recToNode(const uint8_t** cursor, const uint8_t* end, uint32_t* parentIndex,
                   const char* folder, bool readSource) {
    if (cursor == nullptr || *cursor == nullptr || end == nullptr || parentIndex == nullptr ||
        *cursor >= end) {
        return nullptr;
    }
    const uint8_t* p = *cursor;
    RecordHeader h{};
    if (!ReadHeader(p, end, h))
        return nullptr;
    *cursor = p + h.length;
    *parentIndex = h.parentIndex;
    if (h.parentIndex == kTNC_NoNode)
        return nullptr;

    const auto* text = reinterpret_cast<const char*>(p + kTNC_HeaderBytes);
    // Bytes after a NUL cannot be part of a title or path.
    const std::string title(text, strnlen(text, h.titleLength));
    const char* pathBytes = text + h.titleLength;
    const std::string path =
        PathWithin(std::string(pathBytes, strnlen(pathBytes, h.pathLength)), folder);

    auto* node = new FS_Node(nullptr, "Untitled", nullptr, false);
    FillNode(*node, h, path, readSource);
    node->SetTitle(title.c_str(), false);  // an empty title leaves "Untitled"
    return node;
}

int16_t TNC_FSTreeToTreeMap(FS_Tree* tree, void** block, uint32_t* length) {
    if (tree == nullptr || block == nullptr || length == nullptr)
        return engine_error::kBadArgument;
    FS_Node* root = tree->GetRootNode();
    if (root == nullptr)
        return engine_error::kBadArgument;
    return GuardMemory([&]() -> int16_t {
        TreeWritePack pack;
        if (int16_t rc = AppendRecord(pack.buffer, root, 0); rc != engine_error::kNone)
            return rc;
        pack.indexOf[root] = pack.nextIndex++;
        tree->WalkAllTreeNodes(WriteNodeProc, &pack, nullptr);
        if (pack.result != engine_error::kNone)
            return pack.result;
        return HandOut(pack.buffer, block, length);
    });
}

int16_t TNC_TreeMapToFSTree(const void* block, uint32_t length, FS_Tree** tree, const char* folder,
                            const TNC_ReadLimit& limit) {
    if (block == nullptr || length == 0 || tree == nullptr)
        return engine_error::kBadArgument;
    return GuardMemory([&]() -> int16_t {
        // The root's record comes on top of the items.
        std::vector<ReadRecord> records =
            ReadRecords(block, length, NoNodeRecord::Ends, folder,
                        static_cast<size_t>(limit.maxItems) + 1, limit);
        if (!records.empty() && !records[0].node->IsFolder()) {
            delete records[0].node;  // a file cannot be the root: its children are left out
            records[0].node = nullptr;
            if (limit.report != nullptr)
                limit.report->damaged = true;
        }
        AttachRecords(records, limit.report);
        auto* made = new FS_Tree(records.empty() ? nullptr : records[0].node);
        made->GetRootNode()->CollectAndSetFolderSize(made->GetBlockSize());
        *tree = made;
        return engine_error::kNone;
    });
}

int16_t TNC_FSListToListMap(FS_List* list, void** block, uint32_t* length) {
    if (list == nullptr || block == nullptr || length == nullptr)
        return engine_error::kBadArgument;
    *block = nullptr;
    *length = 0;
    if (list->SizeOfList() == 0)
        return engine_error::kNone;
    return GuardMemory([&]() -> int16_t {
        std::vector<uint8_t> buffer;
        for (uint32_t i = 0; i < list->SizeOfList(); ++i) {
            FS_Node* node = list->NodeAtIdx(static_cast<uint32_t>(i));
            if (node == nullptr)
                continue;  // an empty slot stores nothing
            if (int16_t rc = AppendRecord(buffer, node, 0); rc != engine_error::kNone)
                return rc;
        }
        if (buffer.empty())
            return engine_error::kNone;
        return HandOut(buffer, block, length);
    });
}

int16_t TNC_ListMapToFSList(const void* block, uint32_t length, FS_List** list, const char* folder,
                            const TNC_ReadLimit& limit) {
    if (block == nullptr || length == 0 || list == nullptr)
        return engine_error::kBadArgument;
    return GuardMemory([&]() -> int16_t {
        auto* made = new FS_List;
        for (const ReadRecord& record :
             ReadRecords(block, length, NoNodeRecord::Skipped, folder, limit.maxItems, limit))
            made->Append(record.node);
        *list = made;
        return engine_error::kNone;
    });
}
