// Inner products L f:g R (DerivedCode inner_product_code(f, g)).
//
// PFINNERP names both operands, chooses the C texts of g (one pair of
// elements) and of f (the combining step), the identity of f and the
// accumulator ("d" for a real target, else "t"), and converts packed
// boolean operands to integers.  Two vectors, or a scalar with a vector,
// fold from the right: the last pair starts the accumulator and every
// earlier pair is combined with it as (pair) f accumulator, as KAV
// reduces; an empty vector gives the identity of f, or, for max and min
// into an int accumulator, a run-time stop.  An operand of rank two or
// more goes to CHECKDIMS.
//
// CHECKDIMS treats L as i rows of v3 and R as v3 rows of n: the run-time
// test of the inner lengths, v3, the result's lengths in cad, i, n and r0,
// the result block, then +:* into an int or real result as one call of
// matmulI/matmulE, a boolean result as packed rows of n bits appended one
// after the other (BCOMPAR; f, and g of two boolean operands, taken as
// their logical forms: max is or, min and times are and),
// any other product as element loops that reduce one row of L with one
// column of R from the last inner index down.  A right operand absorbed
// from a monadic transpose (RightHeldTransposed) is read as the columns
// of its rows; it never takes the matrix-product call, whose routines
// read R untransposed, nor does a progression held as the text of its
// index.  A one-element operand stands for every pair, read as its one
// element; its axes (all of length 1) still count in the result, also
// when it is held as a scalar.  An operand's lengths are read where it
// keeps them: a buffer's recorded lengths or its slots, a constant's or a
// fixed array's shape, a descriptor's dims; a boolean operand converted
// to integers keeps them in itself, not in its copy.
//
// The texts of g on a pair and of f on the pair and the accumulator are
// those PICKPFC gives in mode 3 for the texts they combine (the casts of
// divide, the swapped logarithms, one opening of a call); a comparison
// of real operands is the tolerant one of compare_text.h.
//
// Reads the expression-list record, the naming texts, the shape and
// constant tables; leaves lines in CodeLines.  The functions' texts are
// kept in the product's InnerProductContext.
#pragma once

#include <string>
#include <vector>

#include "codegen/generators.h"
#include "codegen/services/scalar_texts.h"

namespace kav {

// The inner product's texts, as PFINNERP builds them for CHECKDIMS and
// the bit rows: one operation's, a local of PFINNERP handed on.
struct InnerProductContext {
    int InnerFnFCode = -1;         // f
    int InnerFnGCode = -1;         // g
    std::string IdentityText = "0";  // of f: "0", "1", "minn" or "maxn"
    std::string InnerAccText;      // "d" or "t"
    std::string InnerFnFText;      // f between the pair and the accumulator
    std::string InnerFnGText;      // g between the two elements
    std::string InnerGPrefixText;  // opens the pair ("max(", "pow(", "ebin(") or empty
    std::string InnerGSuffixText;  // closes it (")") or empty
    // The texts of f (an operator's for a logical f): OpPrefixText opens
    // the step and OpSuffixText ends it, ReduceAccText is InnerAccText,
    // which an empty product gives the identity.
    OperatorTexts OpTexts;
    int BoolInnerResult = 0;       // the result is packed booleans (a boolean target not held as a scalar)
    int LeftWasBoolean = 0, RightWasBoolean = 0;
    // The operand texts around InnerFnGText and InnerFnFText as PICKPFC
    // rewrote them (casts, swapped logarithms), with PairLeftMark and
    // PairRightMark where the left and the right operand go: for g the two
    // elements, for f the pair and the accumulator.
    struct Forms {
        std::string left, right;
    };
    Forms PairForms, StepForms;
};
inline constexpr char PairLeftMark = '\x01';
inline constexpr char PairRightMark = '\x02';

// The inner product whose DerivedCode is the request's code, into
// n.TARG.  Its GenReturn is TARG (vectors) or what CHECKDIMS returns.
GenResult PFINNERP(const GenRequest& request, NamingState& n);
// The inner product of an operand of rank two or more, with the texts s.
std::vector<int> CHECKDIMS(NamingState& n, const InnerProductContext& s);
// The expression of g (of s) on one pair of element texts.
std::string inner_pair_text(const NamingState& n, const InnerProductContext& s, const std::string& left,
                            const std::string& right);
// The expression of f (of s) on a pair's expression and the accumulator,
// the OpPrefixText and OpSuffixText of s.OpTexts around it.
std::string inner_step_text(const InnerProductContext& s, const std::string& pair, const std::string& acc);

}  // namespace kav
