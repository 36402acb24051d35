/*
 * Resizes, joins, counts and scans bits packed 32 to a word, most significant bit first. The
 * word-wise code here rests on one shared rule: bits past the last element are zero. Cutting a
 * vector restores that rule by masking, and growing, appending, counting and listing then rely on
 * it instead of masking again. The matrix code keeps its rows end to end in one such vector, so a
 * bit's place depends on the column count.
 */
#include "tables/bits.h"

#include <bit>
#include <cstddef>

namespace kav {

void BitVector::resize(int n, bool fill)
{
    if (n < size_) {
        words_.resize((n + 31) / 32);
        // For n = 35 two words remain and n & 31 is 3, so the mask ~0u << 29 keeps the top three
        // bits of the second. When n is a multiple of 32 the last word is full, or absent for n =
        // 0, and the step must be skipped: back() would have no element and the shift would be by
        // 32.
        if (n & 31)
            words_.back() &= ~0u << (32 - (n & 31));
        size_ = n;
        return;
    }
    int old = size_;
    words_.resize((n + 31) / 32, 0u);
    size_ = n;
    // New bits are already 0 here, both in the added words and in the old last word, whose tail
    // was kept zero; only a fill of 1 needs writing.
    if (fill)
        for (int i = old; i < n; ++i)
            set(i);
}

void BitVector::append(const BitVector& other)
{
    int base = size_;
    // Growing first gives the words to write into and leaves zeros from base on, which the OR
    // steps below need. With base a multiple of 32 whole words can be copied.
    resize(size_ + other.size_);
    if ((base & 31) == 0) {
        for (std::size_t w = 0; w < other.words_.size(); ++w)
            words_[(base >> 5) + w] = other.words_[w];
        return;
    }
    // Each source word lands in two destination words: its high part at the
    // current bit offset and its low part at the start of the next word.
    const int shift = base & 31;
    // With base 20 and 20 bits to add, shift is 20: the first 12 source bits end word 0 and the
    // other 8 open word 1, through word << 12.
    std::size_t at = static_cast<std::size_t>(base >> 5);
    for (std::size_t w = 0; w < other.words_.size(); ++w) {
        std::uint32_t word = other.words_[w];
        words_[at + w] |= word >> shift;
        // The last source word may have no next word to spill into. Its low part is then all zero
        // tail, so skipping it loses nothing.
        if (at + w + 1 < words_.size())
            words_[at + w + 1] |= word << (32 - shift);
    }
}

int BitVector::count() const
{
    // The last word needs no mask, since its unused bits are zero.
    int n = 0;
    for (std::uint32_t w : words_)
        n += std::popcount(w);
    return n;
}

std::vector<std::vector<int>> BitMatrix::row_lists() const
{
    std::vector<std::vector<int>> lists(rows_);
    const std::vector<std::uint32_t>& words = bits_.words();
    for (std::size_t w = 0; w < words.size(); ++w) {
        std::uint32_t word = words[w];
        // Each pass takes the leftmost set bit and clears it, so positions rise and every row's
        // columns come out ascending. Zero words cost one test.
        while (word != 0) {
            int bit = std::countl_zero(word);
            word &= ~(0x80000000u >> bit);
            // Bit 3 of word 1 is stream position 35; with 10 columns that is row 3, column 5. A
            // matrix without columns has no set bits, so the division by cols_ is not reached.
            long long p = static_cast<long long>(w) * 32 + bit;
            lists[p / cols_].push_back(static_cast<int>(p % cols_));
        }
    }
    return lists;
}

void BitMatrix::grow(int rows, int cols)
{
    if (rows == rows_ && cols == cols_)
        return;
    // A new column count moves the bits of every row after the first: [1;0] sits at 3 with three
    // columns and at 5 with five. The bits are therefore set one by one in a fresh vector, and
    // rows_ and cols_ must keep their old values until the loop ends because get() uses them.
    BitVector bits(rows * cols);
    for (int r = 0; r < rows_ && r < rows; ++r)
        for (int c = 0; c < cols_ && c < cols; ++c)
            if (get(r, c))
                bits.set(r * cols + c);
    rows_ = rows;
    cols_ = cols;
    bits_ = std::move(bits);
}

}  // namespace kav
