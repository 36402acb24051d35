// Packed bit vectors and bit matrices.
//
// The layout is the system's packed boolean: 32 bits to a 32-bit word, the
// most significant bit first, the bits after the last element zero.  Bit
// columns of the tables, the bit pools and the flow and call graphs use it,
// so a block of bits can move between them and the runtime unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kav {

class BitVector {
public:
    BitVector() = default;
    explicit BitVector(int n, bool fill = false) { resize(n, fill); }

    int size() const { return size_; }
    bool empty() const { return size_ == 0; }

    bool operator[](int i) const { return (words_[i >> 5] >> (31 - (i & 31))) & 1u; }
    void set(int i, bool v = true)
    {
        std::uint32_t m = 1u << (31 - (i & 31));
        if (v)
            words_[i >> 5] |= m;
        else
            words_[i >> 5] &= ~m;
    }

    // Grows or cuts to n bits; new bits take `fill`, cut bits are cleared
    // so the tail of the last word stays zero.
    void resize(int n, bool fill = false);
    void push_back(bool v)
    {
        resize(size_ + 1, false);
        if (v)
            set(size_ - 1);
    }
    // Appends the bits of `other`.
    void append(const BitVector& other);
    void clear()
    {
        words_.clear();
        size_ = 0;
    }
    int count() const;
    // Word-wise OR and AND with a vector of the same size.
    BitVector& operator|=(const BitVector& o)
    {
        for (std::size_t w = 0; w < words_.size(); ++w)
            words_[w] |= o.words_[w];
        return *this;
    }
    BitVector& operator&=(const BitVector& o)
    {
        for (std::size_t w = 0; w < words_.size(); ++w)
            words_[w] &= o.words_[w];
        return *this;
    }

    const std::vector<std::uint32_t>& words() const { return words_; }
    bool operator==(const BitVector& o) const { return size_ == o.size_ && words_ == o.words_; }

private:
    std::vector<std::uint32_t> words_;
    int size_ = 0;
};

// A rows x cols bit matrix, row-major in one bit stream.
class BitMatrix {
public:
    BitMatrix() = default;
    BitMatrix(int rows, int cols) : rows_(rows), cols_(cols), bits_(rows * cols) {}

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    bool get(int r, int c) const { return bits_[r * cols_ + c]; }
    void set(int r, int c, bool v = true) { bits_.set(r * cols_ + c, v); }

    // Enlarges to rows x cols; every bit keeps its [row;col], new bits 0.
    void grow(int rows, int cols);
    // The set columns of every row, ascending; found a word at a time.
    std::vector<std::vector<int>> row_lists() const;
    const BitVector& stream() const { return bits_; }
    bool operator==(const BitMatrix& o) const = default;

private:
    int rows_ = 0;
    int cols_ = 0;
    BitVector bits_;
};

}  // namespace kav
