// Packed bit vectors and matrices of the table store.
#include <gtest/gtest.h>

#include <random>

#include "tables/bits.h"

using namespace kav;

namespace {

// The 70 head lengths pass through every offset within a 32-bit word more than twice, and the tail
// lengths sit at, just under and just over word edges, so an append meets both aligned and split
// words.
TEST(Bits, AppendAtEveryOffsetKeepsBitsAndZeroTail)
{
    std::mt19937 rng(7);
    for (int head = 0; head < 70; ++head) {
        for (int tail : {0, 1, 31, 32, 33, 64, 95}) {
            std::vector<bool> want;
            BitVector a, b;
            for (int i = 0; i < head; ++i) {
                bool v = rng() & 1;
                a.push_back(v);
                want.push_back(v);
            }
            for (int i = 0; i < tail; ++i) {
                bool v = rng() & 1;
                b.push_back(v);
                want.push_back(v);
            }
            a.append(b);
            ASSERT_EQ(a.size(), head + tail);
            for (int i = 0; i < a.size(); ++i)
                ASSERT_EQ(a[i], want[i]) << head << " " << tail << " " << i;
            // The bits after the last element stay zero.
            if (a.size() % 32) {
                // Elements fill a word from its high bit down. With 37 elements the last word uses
                // 5 bits, and the mask 0xffffffff >> 5 covers the 27 low bits that must be zero.
                std::uint32_t last = a.words().back();
                EXPECT_EQ(last & (0xffffffffu >> (a.size() % 32)), 0u);
            }
        }
    }
}

TEST(Bits, RowListsAndGrowth)
{
    BitMatrix m(3, 5);
    m.set(0, 4);
    m.set(1, 0);
    m.set(1, 3);
    m.set(2, 2);
    EXPECT_EQ(m.row_lists(), (std::vector<std::vector<int>>{{4}, {0, 3}, {2}}));
    m.grow(4, 7);
    // Growing must keep each bit under its own row and column, and the added row starts empty.
    EXPECT_EQ(m.row_lists(), (std::vector<std::vector<int>>{{4}, {0, 3}, {2}, {}}));
    EXPECT_TRUE(m.get(1, 3));
    EXPECT_EQ(m.stream().count(), 4);
    BitVector v(10, true);
    v.resize(3);
    EXPECT_EQ(v.count(), 3);
    v.resize(40);
    EXPECT_EQ(v.count(), 3);  // bits cut off come back as zeros
}

}  // namespace
