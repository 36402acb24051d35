#include "tables/bits.h"

#include <bit>
#include <cstddef>

namespace kav {

void BitVector::resize(int n, bool fill)
{
    if (n < size_) {
        words_.resize((n + 31) / 32);
        if (n & 31)
            words_.back() &= ~0u << (32 - (n & 31));
        size_ = n;
        return;
    }
    int old = size_;
    words_.resize((n + 31) / 32, 0u);
    size_ = n;
    if (fill)
        for (int i = old; i < n; ++i)
            set(i);
}

void BitVector::append(const BitVector& other)
{
    int base = size_;
    resize(size_ + other.size_);
    if ((base & 31) == 0) {
        for (std::size_t w = 0; w < other.words_.size(); ++w)
            words_[(base >> 5) + w] = other.words_[w];
        return;
    }
    for (int i = 0; i < other.size_; ++i)
        if (other[i])
            set(base + i);
}

int BitVector::count() const
{
    int n = 0;
    for (std::uint32_t w : words_)
        n += std::popcount(w);
    return n;
}

void BitMatrix::grow(int rows, int cols)
{
    if (rows == rows_ && cols == cols_)
        return;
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
