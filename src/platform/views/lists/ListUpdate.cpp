#include "platform/views/lists/ListUpdate.h"

#include <fmt/format.h>

namespace platform {

ListUpdateResult mapListChanges(const std::vector<int>& oldCounts, const std::vector<int>& newCounts,
                                const ListChanges& changes, const std::string& itemName) {
    const int oldSections = int(oldCounts.size()), newSections = int(newCounts.size());
    auto fail = [](std::string reason) { return ListUpdateResult{std::nullopt, std::move(reason)}; };
    for (int s : changes.deletedSections) {
        if (s < 0 || s >= oldSections) return fail(fmt::format("deleted section {} was not there", s));
    }
    for (int s : changes.insertedSections) {
        if (s < 0 || s >= newSections) return fail(fmt::format("inserted section {} is not there", s));
    }
    const int expected = oldSections - int(changes.deletedSections.size()) + int(changes.insertedSections.size());
    if (newSections != expected) {
        return fail(fmt::format("the number of sections after the update ({}) must equal the number before it ({}), "
                                "plus those inserted ({}), minus those deleted ({})",
                                newSections, oldSections, changes.insertedSections.size(), changes.deletedSections.size()));
    }
    for (const IndexPath& p : changes.deletedItems) {
        if (p.section < 0 || p.section >= oldSections || p.row < 0 || p.row >= oldCounts[std::size_t(p.section)]) {
            return fail(fmt::format("deleted {} {} was not there", itemName, toString(p)));
        }
    }
    for (const IndexPath& p : changes.insertedItems) {
        if (p.section < 0 || p.section >= newSections || p.row < 0 || p.row >= newCounts[std::size_t(p.section)]) {
            return fail(fmt::format("inserted {} {} is not there", itemName, toString(p)));
        }
    }
    ListMapping mapping;
    for (int os = 0, ns = 0; os < oldSections; ++os) {
        if (changes.deletedSections.count(os)) continue;
        while (changes.insertedSections.count(ns)) ++ns;
        mapping.sections[os] = ns++;
    }
    for (auto [os, ns] : mapping.sections) {
        const int before = oldCounts[std::size_t(os)], after = newCounts[std::size_t(ns)];
        int deleted = 0, inserted = 0;
        for (const IndexPath& p : changes.deletedItems) deleted += p.section == os;
        for (const IndexPath& p : changes.insertedItems) inserted += p.section == ns;
        if (after != before - deleted + inserted) {
            return fail(fmt::format("the number of {}s in section {} after the update ({}) must equal the number before "
                                    "it ({}), plus those inserted ({}), minus those deleted ({})",
                                    itemName, ns, after, before, inserted, deleted));
        }
        for (int o = 0, n = 0; o < before; ++o) {
            if (changes.deletedItems.count({os, o})) continue;
            while (changes.insertedItems.count({ns, n})) ++n;
            mapping.items[{os, o}] = {ns, n++};
        }
    }
    return {std::move(mapping), {}};
}

}  // namespace platform
