// The index that finds sections, keys and configuration entries by name:
// the table itself, driven with chosen hashes so that records land where a
// case needs them, and the names' hash and comparison.
#include "vorn_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

int is_record(const void *record, const void *wanted)
{
    return record == wanted;
}

// Records with the hashes given, in a table of 8 slots: a hash's home slot
// is its low three bits.
struct Table {
    VornIndex index;
    std::vector<uint32_t> hashes;
    std::vector<int> records;

    explicit Table(std::vector<uint32_t> hashes_in) : hashes(hashes_in), records(hashes_in.size())
    {
        vorn_index_init(&index);
        EXPECT_EQ(vorn_index_make_room(&index, hashes.size()), 1);
        EXPECT_EQ(index.mask, 7u);
        for (size_t i = 0; i < hashes.size(); i++)
            vorn_index_add(&index, &records[i], hashes[i]);
    }
    ~Table()
    {
        vorn_index_release(&index);
    }

    void *find(size_t i) const
    {
        return vorn_index_find(&index, hashes[i], is_record, &records[i]);
    }
};

TEST(Index, RemovalKeepsEveryOtherRecordFoundAcrossTheTableEnd)
{
    const std::vector<std::vector<uint32_t>> layouts = {
        // homes 6, 6, 6, 7 and 0: records wrap round from the last slot to
        // the first, and move back over it when one before them goes
        {6, 14, 22, 7, 8},
        // homes 6, 7, 7 and 0: the third, in the first slot, must stay
        // there when the first goes, as its home is the last slot
        {6, 7, 15, 0},
    };
    for (const std::vector<uint32_t> &hashes : layouts)
        for (size_t removed = 0; removed < hashes.size(); removed++) {
            SCOPED_TRACE("hash " + std::to_string(hashes[removed]) + " of layout " +
                         std::to_string(hashes.size()));
            Table table(hashes);
            vorn_index_remove(&table.index, &table.records[removed], hashes[removed]);
            EXPECT_EQ(table.index.count, hashes.size() - 1);
            for (size_t i = 0; i < hashes.size(); i++)
                EXPECT_EQ(table.find(i), i == removed ? nullptr : &table.records[i])
                    << "record " << i;
            // no gap is left in a run: a new record of home 6 is found too
            int extra;
            vorn_index_add(&table.index, &extra, 30);
            EXPECT_EQ(vorn_index_find(&table.index, 30, is_record, &extra), &extra);
        }
}

TEST(Index, LentSlotsGrowIntoOwnedOnesAndStayTheOwners)
{
    size_t lent_count = vorn_index_slots_for(3);
    ASSERT_EQ(lent_count, 4u);
    VornIndexSlot lent[4] = {}; // on the stack: releasing them would be a fault
    VornIndex index;
    vorn_index_lend(&index, lent, lent_count);
    int records[20];
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(vorn_index_make_room(&index, 1), 1);
        vorn_index_add(&index, &records[i], (uint32_t)i * 4); // all of home 0
    }
    EXPECT_EQ(index.slots, lent);
    EXPECT_EQ(index.owns_slots, 0);

    ASSERT_EQ(vorn_index_make_room(&index, 17), 1);
    EXPECT_NE(index.slots, lent);
    EXPECT_EQ(index.owns_slots, 1);
    for (int i = 3; i < 20; i++)
        vorn_index_add(&index, &records[i], (uint32_t)i * 4);
    EXPECT_EQ(index.count, 20u);
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(vorn_index_find(&index, (uint32_t)i * 4, is_record, &records[i]), &records[i]);
    // the lent slots are the owner's again, as they were
    EXPECT_EQ(lent[0].record, &records[0]);
    vorn_index_release(&index); // frees only the slots the index made
    EXPECT_EQ(index.slots, nullptr);
}

TEST(Index, NamesCompareIgnoringOnlyTheCaseOfAToZ)
{
    struct Case {
        std::string a, b;
        bool equal;
    } cases[] = {
        {"Volume", "vOLUME", true},                               // in one load
        {"a_longer_key_of_21_ch", "A_LONGER_KEY_OF_21_CH", true}, // in several
        {"key@", "key`", false},                                  // 0x40 and 0x60 are no letters
        {"key[", "key{", false},                                  // nor are 0x5b and 0x7b
        {"k\xc4y", "k\xe4y", false}, // bytes above 0x7f are only themselves
        {"abcdefgh1", "abcdefgh2", false},
        {"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        ASSERT_EQ(c.a.size(), c.b.size());
        EXPECT_EQ(vorn_name_equal(c.a.data(), c.b.data(), c.a.size()), c.equal);
        if (c.equal) {
            EXPECT_EQ(vorn_name_hash(c.a.data(), c.a.size()),
                      vorn_name_hash(c.b.data(), c.b.size()));
        }
    }
}

} // namespace
