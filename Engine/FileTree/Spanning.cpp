/*
 * Spreads a layout over several discs of one capacity. dspn_Estimate only plans, putting each item
 * on the first planned disc with room and leaving the layout's marks alone. dspn_NextTree builds
 * one disc as a tree of copies and marks in the layout what it placed, so each call carries on
 * where the last stopped; dspn_Start clears those marks and has to run before the first disc. Both
 * walks try a folder whole and turn to its children when it does not fit, with fsEstimation as the
 * common measure.
 */
#include "Engine/FileTree/Spanning.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "Base/EngineErrors.h"
#include "Engine/FileTree/FS_List.h"
#include "Engine/FileTree/ItemMeasure.h"

namespace {

constexpr uint64_t kSectorBytes = 2048;

uint64_t CeilDiv(uint64_t a, uint64_t b) {
    return (a + b - 1) / b;
}

// Holds a figure at the 32-bit maximum instead of letting it wrap, so an oversized sum cannot pass
// for a small one.
uint32_t Clamp32(uint64_t v) {
    return static_cast<uint32_t>(std::min<uint64_t>(v, UINT32_MAX));
}

// What an item brings to a disc, whole.
struct ItemFigures {
    uint64_t folders = 0;
    uint64_t files = 0;
    uint64_t blocks = 0;
};

// A folder counts itself: one with 3 subfolders and 10 files below it gives 4 folders and 10
// files, a lone file 0 and 1.
ItemFigures FiguresOf(const FS_Node& item, DataDiscFormat format) {
    const bool folder = item.IsFolder();
    return {folder ? item.Subfolders() + 1ull : 0, folder ? item.Subfiles() : 1ull,
            FS_SectorBlocks(item, !IsUdfFormat(format))};
}

bool Fits(uint32_t capacity, DataDiscFormat format, uint64_t folders, uint64_t files,
          uint64_t blocks) {
    const uint32_t need = fsEstimation(format, folders, files, blocks);
    // A format with no known file system fits nowhere, whatever the capacity.
    return need != kUnknownFileSystem && need <= capacity;
}

// A package is a folder that must stay in one piece, so the walks never split it over discs.
bool IsPlainFolder(const FS_Node& node) {
    return node.IsFolder() && !node.IsPackage();
}

void ClearSpanMarks(FS_Node& node) {
    node.SetUsed(false);
    node.SetTemp(false);
    node.SetPolluted(false);
    node.dspn_SetDiscID(0);
    node.ResetChildrenUsed();
}

void ClearSpanMarksProc(FS_Node* node, int32_t*, void*, uint16_t, int32_t*) {
    ClearSpanMarks(*node);
}

void ClearDiscNumberProc(FS_Node* node, int32_t*, void*, uint16_t, int32_t*) {
    node->dspn_SetDiscID(0);
}

// --- estimate ---

struct dspn_pack {
    std::deque<dspn_DiscInfo> plan;
    FS_List* tooBig = nullptr;
    uint32_t capacity = 0;
    DataDiscFormat format = 0;
};

// Folders above `item`, below the root, that the disc has not counted yet: they come with
// the item, as their copies do on the disc's own tree.
uint64_t UncountedAncestors(const dspn_DiscInfo& disc, const FS_Node& item) {
    // The climb can stop at the first counted folder, because addAllParentsToSet enters the whole
    // chain above an item at once.
    uint64_t n = 0;
    for (const FS_Node* a = item.GetParent();
         a != nullptr && a->GetParent() != nullptr && !disc.counted.contains(a); a = a->GetParent())
        ++n;
    return n;
}

bool TryAddToDisc(dspn_DiscInfo& disc, const FS_Node& item, const ItemFigures& f,
                  const dspn_pack& pack) {
    // The ancestors are part of the test but are added to the disc only by addAllParentsToSet
    // below. A disc that refuses the item is left unchanged, so the next one can be tried.
    const uint64_t folders = disc.folders + f.folders + UncountedAncestors(disc, item);
    if (!Fits(pack.capacity, pack.format, folders, disc.files + f.files, disc.blocks + f.blocks))
        return false;
    disc.blocks = Clamp32(disc.blocks + f.blocks);
    disc.files = Clamp32(disc.files + f.files);
    disc.folders = Clamp32(disc.folders + f.folders);
    addAllParentsToSet(&disc, item.GetParent());
    return true;
}

// Setting skip keeps the walk out of an item's children, which are already counted in its figures.
void EstimateProc(FS_Node* item, int32_t*, void* context, uint16_t, int32_t* skip) {
    auto& pack = *static_cast<dspn_pack*>(context);
    const ItemFigures f = FiguresOf(*item, pack.format);
    for (auto& disc : pack.plan) {
        if (TryAddToDisc(disc, *item, f, pack)) {
            *skip = 1;
            return;
        }
    }
    // This comes before a new disc is opened: even a folder that would fit whole on an empty disc
    // is split, and its children may fill gaps on the earlier ones.
    if (IsPlainFolder(*item))
        return;  // split: its children are tried one by one
    *skip = 1;
    // Only a file or package gets here. If even an empty disc cannot take it, the new disc is
    // dropped and does not count in the plan.
    dspn_DiscInfo fresh;
    if (TryAddToDisc(fresh, *item, f, pack))
        pack.plan.push_back(std::move(fresh));
    else if (pack.tooBig != nullptr)
        pack.tooBig->Append(item);
}

// --- one disc ---

struct dspn_Tree_pack {
    std::map<const FS_Node*, FS_Node*> copies;  // layout folder -> its copy on this disc
    uint32_t discNumber = 0;
    FS_Tree* tree = nullptr;
    DataDiscFormat format = 0;
    uint32_t capacity = 0;
    // What this disc could not take: the number of items, their blocks together, and the blocks of
    // the largest one.
    uint64_t itemsLeft = 0;
    uint64_t blocksLeft = 0;
    uint64_t largestLeft = 0;
    const FS_Node* layoutRoot = nullptr;
};

bool IsLayoutTop(const dspn_Tree_pack& pack, const FS_Node* ancestor) {
    return ancestor == nullptr || ancestor == pack.layoutRoot;
}

uint64_t UncopiedAncestors(const dspn_Tree_pack& pack, const FS_Node& item) {
    uint64_t n = 0;
    for (const FS_Node* a = item.GetParent(); !IsLayoutTop(pack, a) && !pack.copies.contains(a);
         a = a->GetParent())
        ++n;
    return n;
}

bool FitsOnThisDisc(const dspn_Tree_pack& pack, const FS_Node& item, const ItemFigures& f) {
    uint32_t folders = 0;
    uint32_t files = 0;
    uint64_t dataBytes = 0;
    uint64_t rsrcBytes = 0;
    // The totals are read afresh from the disc's tree for each item, so folder copies made for
    // earlier items are already in them.
    pack.tree->TreeInfo(&folders, &files, &dataBytes, &rsrcBytes, false);
    const uint64_t blocks = (dataBytes + rsrcBytes) / kSectorBytes;
    return Fits(pack.capacity, pack.format, folders + f.folders + UncopiedAncestors(pack, item),
                files + f.files, blocks + f.blocks);
}

void LeaveOver(dspn_Tree_pack& pack, uint64_t blocks) {
    ++pack.itemsLeft;
    pack.blocksLeft += blocks;
    pack.largestLeft = std::max(pack.largestLeft, blocks);
}

// Copies the item with its subtree onto the disc, under copies of its ancestors made as
// needed. The whole ancestor chain is followed, however deep. False when the disc tree
// refuses the copy; then nothing of it stays and the layout keeps no mark of it.
bool Place(dspn_Tree_pack& pack, FS_Node* item) {
    FS_Node* top = item->CopyNode(true, pack.discNumber);
    FS_Node* under = nullptr;  // the disc's root
    std::vector<std::pair<const FS_Node*, FS_Node*>> made;
    // The chain is built upwards until a folder already copied is met. For /a/b/f with /a on the
    // disc, b is copied, f goes into it, and b is then added under the copy of a.
    for (FS_Node* a = item->GetParent(); !IsLayoutTop(pack, a); a = a->GetParent()) {
        if (auto it = pack.copies.find(a); it != pack.copies.end()) {
            under = it->second;
            break;
        }
        FS_Node* copy = a->CopyNode(false, 0);
        // The layout's folder may carry marks from earlier placements; its copy must start without
        // them.
        ClearSpanMarks(*copy);
        copy->AddChild(top);  // an empty folder copy cannot refuse
        // The new copies are held here until the tree accepts them. Entered in pack.copies
        // earlier, they would be left pointing at deleted nodes after a refusal.
        made.emplace_back(a, copy);
        top = copy;
    }
    if (pack.tree->Add(top, under) != engine_error::kNone) {
        delete top;
        item->dspn_SetDiscID(0);
        item->WalkAllChildren(ClearDiscNumberProc, nullptr, nullptr, true);
        return false;
    }
    pack.copies.insert(made.begin(), made.end());
    item->SetUsed(true);
    SetParentToPolluted(item, true);
    return true;
}

void NextTreeProc(FS_Node* item, int32_t*, void* context, uint16_t, int32_t* skip) {
    auto& pack = *static_cast<dspn_Tree_pack*>(context);
    // Placed on an earlier disc, either by itself or because all its children were.
    if (item->IsUsed()) {
        *skip = 1;
        return;
    }
    // Copying such a folder whole would put the parts already placed on a second disc.
    if (item->IsPolluted())
        return;  // partly placed already: its children are tried
    const ItemFigures f = FiguresOf(*item, pack.format);
    const bool fits = FitsOnThisDisc(pack, *item, f);
    // The folder is not counted as left over; each child is tried and counts for itself.
    if (!fits && IsPlainFolder(*item))
        return;
    *skip = 1;
    // An item that fits but is refused by the disc's tree is left over as well, whole, without its
    // children being tried.
    if (!fits || !Place(pack, item))
        LeaveOver(pack, f.blocks);
}

void Store(uint32_t* out, uint64_t value) {
    if (out != nullptr)
        *out = Clamp32(value);
}

}  // namespace

uint32_t fsEstimation(uint32_t format, uint64_t folders, uint64_t files, uint64_t blocks) {
    // Each file system adds its own overhead, so a mixed disc pays for all of them. Format 0x101
    // with 10 folders, 100 files and 5000 blocks gives 6000, plus 22 + 20 for HFS and 10 + 2 + 25
    // for ISO: 6079. ISO and Joliet are values of the same four bits, so only one of them can
    // apply.
    const bool hfs = (format & 0x0F) != 0;
    const bool udf = (format & 0xF0) != 0;
    const bool iso = (format & 0xF00) == 0x100;
    const bool joliet = (format & 0xF00) == 0x200;
    if (!hfs && !udf && !iso && !joliet)
        return kUnknownFileSystem;
    // Inputs are 32-bit figures; held to that range every sum below stays exact in 64 bits.
    folders = std::min<uint64_t>(folders, UINT32_MAX);
    files = std::min<uint64_t>(files, UINT32_MAX);
    uint64_t result = std::min<uint64_t>(blocks, UINT32_MAX) + 1000;
    if (hfs)
        result += CeilDiv(folders + files, 5) + 20;
    if (udf)
        result += folders + files + CeilDiv(files, 25) + 520;
    if (iso)
        result += folders + CeilDiv(files, 60) + 25;
    if (joliet)
        result += 2 * folders + CeilDiv(files, 20) + 25;
    return Clamp32(result);
}

void addAllParentsToSet(dspn_DiscInfo* disc, const FS_Node* folder) {
    if (disc == nullptr)
        return;
    // A failed insert means that this folder, and so all those above it, were counted before; no
    // folder is counted twice on a disc.
    for (; folder != nullptr && disc->counted.insert(folder).second; folder = folder->GetParent())
        disc->folders = Clamp32(disc->folders + 1ull);
}

// Carries a placement up the layout. In a folder of three children, the first two placed raise its
// count to 1 and 2 and leave it polluted; the third makes 2 + 1 reach 3, so the folder becomes
// used and counts in turn as a used child of its own parent. An item must be reported once only,
// or its parent would seem used up too early.
void SetParentToPolluted(FS_Node* node, bool fullyUsed) {
    for (; node != nullptr; node = node->GetParent()) {
        FS_Node* parent = node->GetParent();
        if (parent == nullptr || parent->GetParent() == nullptr)
            return;  // the layout's root keeps no marks
        // Once a partly used folder is met already polluted, those above it are polluted too. A
        // fully used child must still go on, to be counted.
        if (!fullyUsed && parent->IsPolluted())
            return;
        parent->SetPolluted(true);
        if (!fullyUsed)
            continue;
        if (parent->GetChildrenUsed() + 1ull >= parent->GetNumberOfChildren()) {
            parent->SetUsed(true);
        } else {
            parent->AddChildrenUsed();
            fullyUsed = false;
        }
    }
}

uint32_t FS_Tree::dspn_Estimate(uint32_t capacity, DataDiscFormat format, FS_List** tooBigList) {
    if (tooBigList != nullptr)
        *tooBigList = nullptr;
    if (root_ == nullptr || root_->GetNumberOfChildren() == 0)
        return 0;
    dspn_pack pack;
    // The plan starts with one empty disc, so a layout that holds anything gives at least 1, even
    // when every item is too big.
    pack.plan.emplace_back();
    pack.capacity = capacity;
    pack.format = format;
    // The list is made even if nothing turns out too big, and passes to the caller; it stays null
    // only for an empty layout.
    if (tooBigList != nullptr)
        pack.tooBig = *tooBigList = new FS_List;
    WalkAllTreeNodes(EstimateProc, &pack, nullptr);
    return static_cast<uint32_t>(pack.plan.size());
}

int16_t FS_Tree::dspn_Start() {
    return WalkAllTreeNodes(ClearSpanMarksProc, nullptr, nullptr);
}

FS_Tree* FS_Tree::dspn_NextTree(uint32_t discNumber, uint32_t capacity, DataDiscFormat format,
                                uint32_t* itemsLeft, uint32_t* blocksLeft, uint32_t* largestLeft) {
    auto disc = std::make_unique<FS_Tree>();
    dspn_Tree_pack pack;
    pack.discNumber = discNumber;
    pack.tree = disc.get();
    pack.format = format;
    pack.capacity = capacity;
    pack.layoutRoot = root_;
    WalkAllTreeNodes(NextTreeProc, &pack, nullptr);
    // The figures are stored before the null return, since they tell its two meanings apart: with
    // no items left the layout is done, otherwise what remains did not go even onto an empty disc.
    Store(itemsLeft, pack.itemsLeft);
    Store(blocksLeft, pack.blocksLeft);
    Store(largestLeft, pack.largestLeft);
    if (disc->GetRootNode()->GetNumberOfChildren() == 0)
        return nullptr;
    return disc.release();
}
