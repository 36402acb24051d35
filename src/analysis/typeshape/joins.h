// Joins and comparisons of types and shapes.
//
// OR0 joins element types (TypeCodes 0 boolean < 1 integer < 2 real, 3
// character, 4 general).  OR2 joins two shape numbers into one that
// describes both, warning where a value changes kind (scalar into vector,
// a variable of open rank forced to a fixed rank); OR1 and OR1A join lists
// in which -1 marks a source without a value on some path.  Lengths are
// compared by value, wherever they are stored.  COMPATIBLE, COMP2SHP and
// COMP2SHPA compare lengths and shapes without changing any table; open
// lengths never conflict.
#pragma once

#include <vector>

namespace kav {

int OR0(const std::vector<int>& types);

int OR2(int L, int R);
int OR1(const std::vector<int>& shapes);
int OR1A(const std::vector<int>& shapes);

// 1 for each element of v that conflicts with a; the single 0 when any
// length is open.
std::vector<int> COMPATIBLE(double a, const std::vector<double>& v);
// Per listed shape: 1 the same shape as s (or both at most vectors), 0
// different; or the single 2: same rank, lengths differ or not shown equal.
// Prints the "COMPARE 2 SHAPES:" trace.
std::vector<int> COMP2SHP(const std::vector<int>& shapes, int s);
// Whether a and b can be the same shape; open and symbolic lengths match.
bool COMP2SHPA(int a, int b);

}  // namespace kav
