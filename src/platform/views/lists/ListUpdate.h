#pragma once
// The rules of an update to a sectioned list (a table's rows, a collection's items), apart from
// the views: given the counts before, the counts after and the sections and items deleted and
// inserted, check that they agree and say where each item that stays goes.
//
// Deletions are numbered as before the update, insertions as after it. Sections that stay keep
// their order, and so do the items that stay within a section. The counts agree when there are
// as many sections after as before, less the deleted, plus the inserted, and the same holds for
// the items of every section that stays; an item or section named that is not there (deleted
// beyond the old counts, inserted beyond the new) is a disagreement too.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/views/lists/IndexPath.h"

namespace platform {

struct ListChanges {
    std::set<IndexPath> deletedItems;   // numbered as before
    std::set<IndexPath> insertedItems;  // numbered as after
    std::set<int> deletedSections;
    std::set<int> insertedSections;

    bool empty() const {
        return deletedItems.empty() && insertedItems.empty() && deletedSections.empty() && insertedSections.empty();
    }
};

struct ListMapping {
    std::map<int, int> sections;               // old section -> new, for those that stay
    std::map<IndexPath, IndexPath> items;      // old item -> new, for those that stay

    std::optional<IndexPath> newIndexPath(IndexPath old) const {
        auto it = items.find(old);
        return it == items.end() ? std::nullopt : std::optional<IndexPath>(it->second);
    }
};

// The mapping, or the reason the update is invalid (a sentence naming the counts).
struct ListUpdateResult {
    std::optional<ListMapping> mapping;
    std::string error;
};

// `itemName` names the items in the reason ("row", "item").
ListUpdateResult mapListChanges(const std::vector<int>& oldCounts, const std::vector<int>& newCounts,
                                const ListChanges& changes, const std::string& itemName);

}  // namespace platform
