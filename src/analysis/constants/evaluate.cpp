// COMPUTE2 and COMPUTE1: the fetch of the operands and the dispatch on the
// code, in the order in which the code sets are tested.
#include "analysis/constants/evaluate.h"

#include <algorithm>
#include <cstdio>

#include "analysis/constants/fold_context.h"
#include "tables/diagnostics.h"
#include "tables/primitives.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

template <size_t N>
bool one_of(int fn, const std::array<Prim, N>& codes)
{
    return std::find_if(codes.begin(), codes.end(), [fn](Prim p) { return fn == p; }) != codes.end();
}

// ---- COMPUTE2 -------------------------------------------------------------

enum class DyadicGroup {
    AddSubtractMultiply,
    Reshape,
    OtherScalar,
    Derived,
    Membership,
    Deal,
    Indexing,
    DecodeEncode,
    ArrayEvaluator,
    Unknown,
};

constexpr std::array<Prim, 3> AddSubtractMultiply = {Prim::Plus, Prim::Minus, Prim::Times};
constexpr std::array<Prim, 18> OtherScalarFns = {
    Prim::Divide,    Prim::Maximum, Prim::Minimum, Prim::Power,   Prim::Log,      Prim::Residue,
    Prim::Binomial,  Prim::Circle,  Prim::Or,      Prim::And,     Prim::BoolFn14, Prim::BoolFn15,
    Prim::Less,      Prim::LessEq,  Prim::GreaterEq, Prim::Greater, Prim::NotEqual, Prim::Equal};
constexpr std::array<Prim, 9> FirstStructural = {
    Prim::Catenate, Prim::CatenateFirst, Prim::IndexOf, Prim::Member,      Prim::DyadicFormat,
    Prim::Deal,     Prim::Index,         Prim::IndexSep, Prim::MatrixDivide};
constexpr std::array<Prim, 11> SecondStructural = {
    Prim::Take,   Prim::Drop,        Prim::Compress, Prim::CompressFirst,   Prim::Expand, Prim::ExpandFirst,
    Prim::Decode, Prim::Encode,      Prim::DyadicTranspose, Prim::Rotate, Prim::RotateFirst};

// The first match wins, so the order of the tests matters: a code in one of the scalar sets is
// never treated as derived, and a derived code never reaches the structural lists or the axis
// ranges.
DyadicGroup dyadic_group(const FoldContext& ctx)
{
    const int fn = ctx.fn;
    if (one_of(fn, AddSubtractMultiply))
        return DyadicGroup::AddSubtractMultiply;
    if (fn == Prim::Reshape)
        return DyadicGroup::Reshape;
    if (one_of(fn, OtherScalarFns))
        return DyadicGroup::OtherScalar;
    // A nonzero first entry of the split marks a derived function; COMPUTE2 must have filled
    // ctx.split before this runs.
    if (ctx.split[0] != 0)
        return DyadicGroup::Derived;
    if (one_of(fn, FirstStructural)) {
        if (fn == Prim::Member)
            return DyadicGroup::Membership;
        if (fn == Prim::Deal)
            return DyadicGroup::Deal;
        if (fn == Prim::Index || fn == Prim::IndexSep)
            return DyadicGroup::Indexing;
        // What is left of the first list here: the two catenates, IndexOf, DyadicFormat and
        // MatrixDivide.
        return DyadicGroup::ArrayEvaluator;
    }
    if (one_of(fn, SecondStructural))
        return fn == Prim::Decode || fn == Prim::Encode ? DyadicGroup::DecodeEncode : DyadicGroup::ArrayEvaluator;
    // Each range leaves out its lower bound and includes its upper one. CatenateFirst, for
    // example, has already been caught by FirstStructural, while CatenateAxis5 is caught here.
    if ((fn > code(Prim::CatenateFirst) && fn <= code(Prim::CatenateAxis5)) ||
        (fn > code(Prim::ExpandAxis5) && fn <= code(Prim::Laminate6)) ||
        (fn > code(Prim::ReverseAxis5) && fn <= code(Prim::RotateAxis5)))
        return DyadicGroup::ArrayEvaluator;
    return DyadicGroup::Unknown;
}

FoldAnswer dispatch2(FoldContext& ctx)
{
    switch (dyadic_group(ctx)) {
    case DyadicGroup::AddSubtractMultiply: return fold_add_subtract_multiply(ctx);
    case DyadicGroup::Reshape: return fold_reshape(ctx);
    case DyadicGroup::OtherScalar: return fold_other_scalar(ctx);
    case DyadicGroup::Derived: return fold_derived2(ctx);
    case DyadicGroup::Membership: return fold_membership(ctx);
    case DyadicGroup::Deal: return no_fold();  // a random draw is made at run time
    case DyadicGroup::Indexing: return fold_indexing(ctx);
    case DyadicGroup::DecodeEncode: return fold_decode_encode(ctx);
    case DyadicGroup::ArrayEvaluator: return fold_by_array_evaluator(ctx);
    case DyadicGroup::Unknown: break;
    }
    // An unknown dyadic code must end in ERRMSG without coming back, since no answer is returned
    // after it. dispatch1 differs: it prints a line and declines to fold.
    ERRMSG(ErrorMessages2(3));
}

// ---- COMPUTE1 -------------------------------------------------------------

enum class MonadicGroup {
    Shape,
    Ravel,
    Iota,
    ByCntright,
    Code22,
    Roll,
    Scalar,
    Derived,
    FunctionText,
    Unknown,
};

constexpr std::array<Prim, 6> FirstStructural1 = {Prim::Shape,  Prim::Ravel,         Prim::Iota,
                                                  Prim::Format, Prim::MatrixInverse, Prim::MonadicDrop};
constexpr std::array<Prim, 13> ScalarFns1 = {
    Prim::Identity, Prim::Negate, Prim::Magnitude, Prim::Factorial, Prim::Not,         Prim::Signum, Prim::Ceiling,
    Prim::Floor,    Prim::Roll,   Prim::Reciprocal, Prim::Exponential, Prim::Ln, Prim::PiTimes};
constexpr std::array<Prim, 11> SecondStructural1 = {
    Prim::Transpose,    Prim::ReverseFirst, Prim::Reverse,      Prim::GradeUp,      Prim::GradeDown,   Prim::ReverseAxis1,
    Prim::ReverseAxis2, Prim::ReverseAxis3, Prim::ReverseAxis4, Prim::ReverseAxis5, Prim::FunctionText};

// Tested in order like the dyadic codes, with the first structural list and the scalar functions
// ahead of the derived test and the second structural list after it.
MonadicGroup monadic_group(const Fold1Context& ctx)
{
    const int fn = ctx.fn;
    if (one_of(fn, FirstStructural1)) {
        if (fn == Prim::Shape)
            return MonadicGroup::Shape;
        if (fn == Prim::Ravel)
            return MonadicGroup::Ravel;
        if (fn == Prim::Iota)
            return MonadicGroup::Iota;
        if (fn == Prim::MonadicDrop)
            return MonadicGroup::Code22;
        // Only Format and MatrixInverse get this far.
        return MonadicGroup::ByCntright;
    }
    // Roll sits in the scalar list but gets a group of its own, so that dispatch1 can refuse it
    // before the scalar evaluator sees it.
    if (one_of(fn, ScalarFns1))
        return fn == Prim::Roll ? MonadicGroup::Roll : MonadicGroup::Scalar;
    if (ctx.split[0] != 0)
        return MonadicGroup::Derived;
    if (one_of(fn, SecondStructural1))
        return fn == Prim::FunctionText ? MonadicGroup::FunctionText : MonadicGroup::ByCntright;
    return MonadicGroup::Unknown;
}

FoldAnswer dispatch1(Fold1Context& ctx)
{
    switch (monadic_group(ctx)) {
    case MonadicGroup::Shape: return fold_shape(ctx);
    case MonadicGroup::Ravel: return fold_ravel(ctx);
    case MonadicGroup::Iota: return fold_iota(ctx);
    case MonadicGroup::ByCntright: return fold_by_cntright(ctx);
    case MonadicGroup::Code22: return fold_code22(ctx);
    case MonadicGroup::Roll: return no_fold();  // a random draw is made at run time
    // Derived functions share the scalar evaluator; the split that marks them goes along in ctx.
    case MonadicGroup::Scalar:
    case MonadicGroup::Derived: return fold_scalar1(ctx);
    case MonadicGroup::FunctionText: return fold_function_text(ctx);
    case MonadicGroup::Unknown: break;
    }
    // A plain line, not a stop: the application is compiled as it stands.
    print_line80(ErrorMessages2(4));
    return no_fold();
}

}  // namespace

// Folds a dyadic application of constants, or answers no_fold so that it stays as it is. The
// operand descriptions are interleaved in args: entries 0 and 2 belong to the left operand, 1 and
// 3 to the right. If the left one cannot be fetched, the right one is not tried.
FoldAnswer COMPUTE2(int fn, const std::array<int, 4>& args)
{
    FoldContext ctx;
    ctx.fn = fn;
    if (!fetch_operand(args[0], args[2], ctx.left, ctx.FoldLeftValues, ctx.FoldLeftCharValues, ctx.FoldLeftShape) ||
        !fetch_operand(args[1], args[3], ctx.right, ctx.FoldRightValues, ctx.FoldCharValues, ctx.FoldOperandShape))
        return no_fold();
    ctx.FoldLeftLength = ctx.FoldLeftShape[0];
    ctx.FoldResultShape = ctx.FoldOperandShape;
    // The emptiness test must come before the read of element 0. A left operand of 0 3 gives true,
    // 3 0 gives false, and a character or empty one gives false.
    ctx.FoldLeftFirstZero = ctx.left.numeric && !ctx.FoldLeftValues.empty() && ctx.FoldLeftValues[0] == 0;
    // Needed before the dispatch, because dyadic_group reads split[0] to recognise derived
    // functions; the other two entries are their parts.
    ctx.split = DERIVEDDFN(fn);
    ctx.FoldDerivedParts = {ctx.split[1], ctx.split[2]};
    // An evaluator can give up at any depth by throwing NotEvaluated. ctx is local, so whatever it
    // had filled in by then is dropped. Other exceptions pass through to the caller.
    try {
        return dispatch2(ctx);
    } catch (const NotEvaluated&) {
        return no_fold();
    }
}

FoldAnswer COMPUTE1(int fn, const std::array<int, 2>& args)
{
    Fold1Context ctx;
    ctx.fn = fn;
    if (!fetch_operand(args[0], args[1], ctx.operand, ctx.Fold1Values, ctx.Fold1CharValues, ctx.Fold1OperandShape))
        return no_fold();
    // True only for a numeric operand that is stored as values and has none; an empty character
    // operand leaves it false. The numeric test must stay first, since only then is the row one of
    // the numeric constant table that ConstIsProgression describes.
    ctx.empty = ctx.operand.numeric && !ConstIsProgression[ctx.operand.row] && ctx.operand.count == 0;
    ctx.Fold1ResultShape = ctx.Fold1OperandShape;
    // As in COMPUTE2, the split has to be known before the dispatch, where monadic_group tests its
    // first entry.
    ctx.split = DERIVEDFN(fn);
    try {
        return dispatch1(ctx);
    } catch (const NotEvaluated&) {
        return no_fold();
    }
}

}  // namespace kav
