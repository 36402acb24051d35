// The small routines of the expression-list state: partial saves, the
// scratch-buffer state, the release of temporaries, operand types and the
// index parts.
#include <algorithm>

#include "codegen/exprlist.h"
#include "codegen/genstate.h"
#include "codegen/temps.h"
#include "tables/store.h"

namespace kav {

namespace {

// The scratch buffer that holds the value d describes, -1 when d is a
// constant or lies elsewhere.
int buffer_of(const std::vector<double>& d)
{
    if (d.size() < 2 || d[0] >= 0)
        return -1;
    const int v = real_to_int(d[1]);
    return is_scratch_buffer(v) ? v - FirstScratchVar : -1;
}

// The operand's temporary is free again, unless the operation wrote its
// result into it: the last operation of a fused stream whose operand was
// a temporary may be handed that temporary for its target, since the
// stream's first operation released it.
void release_temp(const OperandInfo& d)
{
    if (d.IsConstant != 0 || !is_scalar_temp(d.Number) || d.Number == Naming.TARG)
        return;
    const int j = d.Number - FirstScalarTempVar;
    Temps.TempHoldsShape[j] = 0;
    Temps.TempInUse.set(j, false);
}

}  // namespace

NamingSavedFields NamingSavedFields::take()
{
    const NamingState& n = Naming;
    return {n.ExprNodes,   n.ExprLeftNodes, n.LeftOpTypes, n.RightOpTypes, n.TargetTypes, n.TARG,
            n.RightOpInfo, n.LeftOpInfo,    n.ThirdOpInfo, n.REGRNK,       n.BufferLen};
}

void NamingSavedFields::put_back() const
{
    NamingState& n = Naming;
    n.ExprNodes = ExprNodes;
    n.ExprLeftNodes = ExprLeftNodes;
    n.LeftOpTypes = LeftOpTypes;
    n.RightOpTypes = RightOpTypes;
    n.TargetTypes = TargetTypes;
    n.TARG = TARG;
    n.RightOpInfo = RightOpInfo;
    n.LeftOpInfo = LeftOpInfo;
    n.ThirdOpInfo = ThirdOpInfo;
    n.REGRNK = REGRNK;
    n.BufferLen = BufferLen;
}

// ---- storetmp ------------------------------------------------------------

storetmp::storetmp(Fields fields)
    : fields_(fields),
      RightOpInfo_(Naming.RightOpInfo),
      LeftOpInfo_(Naming.LeftOpInfo),
      ThirdOpInfo_(Naming.ThirdOpInfo),
      LeftOpVar_(Expr.Saved.LeftOpVar),
      LeftOpConst_(Expr.Saved.LeftOpConst),
      RightOpVar_(Expr.Saved.RightOpVar),
      RightOpConst_(Expr.Saved.RightOpConst),
      TARG_(Naming.TARG),
      LeftOpTypes_(Naming.LeftOpTypes),
      RightOpTypes_(Naming.RightOpTypes),
      ThirdOpConst_(Expr.Saved.ThirdOpConst),
      IndexPart2_(Expr.Saved.IndexPart2),
      ExprNodes_(Naming.ExprNodes),
      LeftNodes_(Naming.ExprLeftNodes)
{
}

void storetmp::restore() const
{
    ExprListSaved& e = Expr.Saved;
    NamingState& n = Naming;
    switch (fields_) {
    case SearchFields:
        n.RightOpInfo = RightOpInfo_;
        n.LeftOpInfo = LeftOpInfo_;
        e.LeftOpVar = LeftOpVar_;
        e.LeftOpConst = LeftOpConst_;
        e.RightOpVar = RightOpVar_;
        e.RightOpConst = RightOpConst_;
        n.ThirdOpInfo = ThirdOpInfo_;
        e.IndexPart2 = IndexPart2_;
        n.ExprNodes = ExprNodes_;
        n.LeftOpTypes = LeftOpTypes_;
        n.RightOpTypes = RightOpTypes_;
        n.ExprLeftNodes = LeftNodes_;
        e.ThirdOpConst = ThirdOpConst_;
        break;
    case IndexTarget:
        n.LeftOpInfo = LeftOpInfo_;
        e.LeftOpVar = LeftOpVar_;
        n.TARG = TARG_;
        break;
    case RightInfo: n.RightOpInfo = RightOpInfo_; break;
    }
}

// ---- the scratch-buffer state ------------------------------------------

void QRESTOREBV(const std::vector<double>& d)
{
    const int k = buffer_of(d);
    if (k < 0 || d.size() < 7)
        return;
    Naming.REGRNK[k] = d[3];
    Naming.BufferLen[k] = d[4];
    Expr.Saved.BufferFirstLength[k] = d[5];
    Expr.Saved.BufferMoreLengths[k] = d[6];
}

std::array<double, 4> ADDBVL(const std::vector<double>& d)
{
    const int k = buffer_of(d);
    if (k < 0)
        return {-1, -1, -1, -1};
    return {Naming.REGRNK[k], Naming.BufferLen[k], Expr.Saved.BufferFirstLength[k],
            Expr.Saved.BufferMoreLengths[k]};
}

// ---- temporaries, types, index parts -----------------------------------

void PURGE()
{
    if (Expr.Unsaved.KeepTemps == 0)
        release_temp(Naming.LeftOpInfo);
    release_temp(Naming.RightOpInfo);
}

std::vector<int> QIDT(const std::vector<int>& c, const std::vector<int>& v)
{
    std::vector<int> types;
    if (c.empty() || c[0] < 0) {
        for (int x : v)
            types.push_back(VarType[x]);
        return types;
    }
    for (int x : c)
        types.push_back(ConstType[x]);
    return types;
}

void store_before_loop(NamingState& n, const std::vector<int>& targets, const std::vector<double>& ref)
{
    const int fuse = FuseScalars;
    FuseScalars = 0;
    ListStore(n, targets, ref);
    FuseScalars = fuse;
}

void UNPACKIDX()
{
    const std::vector<int>& packed = Segment.PackedIndexList;
    ExprListSaved& e = Expr.Saved;
    e.IndexPart1.clear();
    e.IndexPart2.clear();
    if (packed.size() < 2)
        return;
    // k pairs follow the count; a shorter list gives the pairs it holds.
    const size_t k = std::min<size_t>(static_cast<size_t>(std::max(packed[0], 0)), (packed.size() - 1) / 2);
    e.IndexPart2.assign(packed.begin() + 1, packed.begin() + 1 + k);
    e.IndexPart1.assign(packed.begin() + 1 + k, packed.begin() + 1 + 2 * k);
}

}  // namespace kav
