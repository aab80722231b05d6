#include "Engine/DPMs/UDF/PartitionPlan.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "Engine/DPMs/FileSystem/NameChanges.h"
#include "Engine/FileTree/FS_Node.h"
#include "Engine/FileTree/FS_Tree.h"

namespace udf {
namespace {

// Counting stops where a number no longer fits a name.
constexpr uint32_t kCounters = 10'000'000;

// Names each child of a folder: its identifier, unique among its siblings as readers
// compare them (unit by unit). A name other than the title goes into `changes` (when given).
void NameChildren(FS_Node* folder, const NameMaker& names, PartitionPlan& plan,
                  FS_NameChanges* changes) {
    std::unordered_set<std::u16string> taken;
    // Each family of clashing names (one first choice) counts on from its last number: trying
    // every number from 1 again would cost time quadratic in the clashes.
    std::unordered_map<std::u16string, uint32_t> nextCounter;
    for (const auto& [title, child] : folder->GetChildren()) {
        const std::u16string units = names.ItemUnits(child->GetTitle());
        const size_t maxUnits = names.MaxUnits(units);
        std::u16string name = units.substr(0, maxUnits);
        if (!taken.insert(name).second) {
            uint32_t& counter = nextCounter.try_emplace(name, 1).first->second;
            for (; counter < kCounters; ++counter) {
                name = Numbered(units, counter, maxUnits);
                if (taken.insert(name).second)
                    break;
            }
            ++counter;
        }
        plan.items[child].identifier = names.Encode(name, names.DvdVideo());
        if (changes != nullptr)
            changes->Note(child, "UDF", name);
    }
}

struct WalkContext {
    const NameMaker* names;
    PartitionPlan* plan;
    const std::atomic<bool>* stop;
    FS_NameChanges* changes;
};

// First walk: folder sizes, link counts and names, in walk order.
void calculateSizeProc(FS_Node* node, int32_t* stop, void* context, uint16_t, int32_t*) {
    auto* c = static_cast<WalkContext*>(context);
    PartitionPlan& plan = *c->plan;
    if (c->stop != nullptr && c->stop->load(std::memory_order_acquire)) {
        plan.stopped = true;
        *stop = 1;
        return;
    }
    plan.order.push_back(node);
    ItemPlan& item = plan.items[node];
    ItemPlan& parent = plan.items[node->GetParent()];
    if (node->IsFolder()) {
        item.fidBytes = kParentFidBytes;
        item.linkCount = 1;
        parent.linkCount += 1;
        NameChildren(node, *c->names, plan, c->changes);
    }
    parent.fidBytes += FidBytes(static_cast<uint32_t>(item.identifier.size()));
}

}  // namespace

uint32_t FidBytes(uint32_t identifierBytes) {
    return (38 + identifierBytes + 3) / 4 * 4;
}

uint32_t SectorsFor(uint64_t bytes) {
    return static_cast<uint32_t>((bytes + kSectorBytes - 1) / kSectorBytes);
}

bool PartitionPlan::FidsInEntry(const FS_Node* folder, bool dvdVideo) const {
    return !dvdVideo && Of(folder).fidBytes <= kMaxEmbeddedFidBytes;
}

PartitionPlan calculatePartitionHeaderSize(FS_Tree* tree, const NameMaker& names,
                                           const std::atomic<bool>* stop, FS_NameChanges* changes) {
    PartitionPlan plan;
    FS_Node* root = tree ? tree->GetRootNode() : nullptr;
    if (!root)
        return plan;
    ItemPlan& rootPlan = plan.items[root];
    rootPlan.fidBytes = kParentFidBytes;
    rootPlan.linkCount = 1;
    rootPlan.feBlock = 2;
    NameChildren(root, names, plan, changes);
    WalkContext context{&names, &plan, stop, changes};
    tree->WalkAllTreeNodes(calculateSizeProc, &context, nullptr);
    if (plan.stopped)
        return plan;

    // Blocks 0 and 1: the file set descriptor and its terminator; 2: the root's entry.
    const bool dvd = names.DvdVideo();
    uint32_t counter = 2;
    if (!plan.FidsInEntry(root, dvd))
        counter += SectorsFor(plan.Of(root).fidBytes);
    for (FS_Node* node : plan.order) {
        ItemPlan& item = plan.items[node];
        item.feBlock = ++counter;
        if (node->IsFolder() && !plan.FidsInEntry(node, dvd))
            counter += SectorsFor(item.fidBytes);
    }
    plan.blocks = counter + 1;
    return plan;
}

}  // namespace udf
