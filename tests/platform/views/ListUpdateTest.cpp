// The rules of list updates apart from any view: which counts agree, and where the items that
// stay go.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/views/lists/ListUpdate.h"

using namespace platform;

namespace {

TEST(ListUpdates, countsMustAgreeSectionBySection) {
    struct Case {
        const char* name;
        std::vector<int> before, after;
        ListChanges changes;
        std::string error;  // empty: valid
    } cases[] = {
        {"nothing changes", {3, 2}, {3, 2}, {}, ""},
        {"a row deleted", {3}, {2}, {{{0, 1}}, {}, {}, {}}, ""},
        {"a row deleted but still counted", {3}, {3}, {{{0, 1}}, {}, {}, {}},
         "the number of rows in section 0 after the update (3) must equal the number before it (3), plus those "
         "inserted (0), minus those deleted (1)"},
        {"a deleted row that was not there", {3}, {2}, {{{0, 3}}, {}, {}, {}}, "deleted row [0, 3] was not there"},
        {"an inserted row past the end", {3}, {4}, {{}, {{0, 4}}, {}, {}}, "inserted row [0, 4] is not there"},
        {"a section deleted", {3, 2, 1}, {3, 1}, {{}, {}, {1}, {}}, ""},
        {"a section deleted but still counted", {3, 2}, {3, 2}, {{}, {}, {1}, {}},
         "the number of sections after the update (2) must equal the number before it (2), plus those inserted (0), "
         "minus those deleted (1)"},
        {"a section inserted, with its rows", {3}, {5, 3}, {{}, {}, {}, {0}}, ""},
        {"rows of a moved section count where it went", {3, 2}, {1, 3, 4}, {{}, {{2, 0}}, {}, {0}},
         "the number of rows in section 2 after the update (4) must equal the number before it (2), plus those "
         "inserted (1), minus those deleted (0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = mapListChanges(c.before, c.after, c.changes, "row");
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.mapping.has_value(), c.error.empty());
    }
}

TEST(ListUpdates, itemsThatStayKeepTheirOrderAroundDeletionsAndInsertions) {
    // Before: a b c d e. Delete b and d (old numbers), insert at 0 and 3 (new numbers):
    // after: X a c Y e.
    ListChanges changes;
    changes.deletedItems = {{0, 1}, {0, 3}};
    changes.insertedItems = {{0, 0}, {0, 3}};
    const auto result = mapListChanges({5}, {5}, changes, "item");
    ASSERT_TRUE(result.mapping);
    const ListMapping& m = *result.mapping;
    EXPECT_EQ(m.newIndexPath({0, 0}), (IndexPath{0, 1}));  // a
    EXPECT_FALSE(m.newIndexPath({0, 1}));                  // b went
    EXPECT_EQ(m.newIndexPath({0, 2}), (IndexPath{0, 2}));  // c
    EXPECT_FALSE(m.newIndexPath({0, 3}));                  // d went
    EXPECT_EQ(m.newIndexPath({0, 4}), (IndexPath{0, 4}));  // e

    // Sections: delete the first, insert one at the end; the rows of the middle one move up.
    ListChanges sections;
    sections.deletedSections = {0};
    sections.insertedSections = {2};
    const auto moved = mapListChanges({1, 2, 1}, {2, 1, 4}, sections, "row");
    ASSERT_TRUE(moved.mapping);
    EXPECT_EQ(moved.mapping->sections, (std::map<int, int>{{1, 0}, {2, 1}}));
    EXPECT_EQ(moved.mapping->newIndexPath({1, 1}), (IndexPath{0, 1}));
    EXPECT_FALSE(moved.mapping->newIndexPath({0, 0}));
}

}  // namespace
