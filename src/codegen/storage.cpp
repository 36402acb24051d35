#include "codegen/storage.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "analysis/typeshape/shapes.h"
#include "base/command.h"
#include "codegen/emit.h"
#include "codegen/naming.h"
#include "tables/diagnostics.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

// The operation applying the rule: what it may set, what it writes.
enum class Decider { Displace, Dataseg, Dataseg0a };

// What the rule says of one variable.
struct Decision {
    bool skipped = false;  // no shape, or a known value: nothing is changed
    int format = StoreScalar;
    double count = 0;      // the element count, for a fixed-size array
};

// Parameters of every function and result variables, which are decided
// (and parameters declared) even when their value is known.
struct Exemptions {
    std::vector<bool> parameter, result;

    Exemptions()
    {
        parameter.assign(static_cast<size_t>(LSTVX) + 1, false);
        result = parameter;
        auto mark = [&](std::vector<bool>& set, int node) {
            if (node >= 0 && names_variable(node) && NodeLink[node] <= LSTVX)
                set[static_cast<size_t>(NodeLink[node])] = true;
        };
        for (int f = 0; f <= LSTFX; ++f) {
            mark(parameter, FnLeftParam[f]);
            mark(parameter, FnRightParam[f]);
            mark(result, FnResultNode[f]);
        }
    }
    bool has(const std::vector<bool>& set, int v) const
    {
        return v >= 0 && v < static_cast<int>(set.size()) && set[static_cast<size_t>(v)];
    }
};

bool known_value_exempt(const Exemptions& ex, Decider op, int v)
{
    return ex.has(ex.parameter, v) || (op == Decider::Displace && ex.has(ex.result, v));
}

// The format the shape of variable v calls for.
Decision storage_rule(int v, bool value_exempt)
{
    Decision d;
    const int s = VarShape[v];
    if (s == NoShape || (VarValue[v] != -1 && !value_exempt)) {
        d.skipped = true;
        return d;
    }
    if (VarType[v] < TypeBool || VarType[v] > TypeChar) {
        d.format = StoreUnsupported;  // no C type to declare it with
        return d;
    }
    if (s == ScalarShape)
        return d;
    if (s < 0 || ShapeRank[s] < 0) {
        d.format = StoreUnsupported;
        return d;
    }
    const double rank = ShapeRank[s];
    const bool vector = tolerant_equal(rank, 1.0);
    double more = 1.0;  // the product of the lengths of axes 2 to rank
    if (rank != 1.0) {
        if (ShapeMoreLengths[s] < 0) {
            d.format = StoreArrayDescriptor;
            return d;
        }
        const int k = static_cast<int>(std::floor(rank - 1 + 1e-13));
        for (int i = 0; i < k; ++i) {
            const double len = NCVTAIL[static_cast<size_t>(ShapeMoreLengths[s] + i)];
            if (len < 0) {  // an open further length
                d.format = StoreArrayDescriptor;
                return d;
            }
            more *= len;
        }
    }
    const double first = ShapeFirstLength[s];
    if (first < 0) {
        d.format = vector ? StoreVectorDescriptor : StoreArrayDescriptor;
        return d;
    }
    if (tolerant_equal(first, 1.0) && more == 1.0)
        return d;
    d.count = first * more;
    if (d.count > MaxFixedElements)
        d.format = vector ? StoreVectorDescriptor : StoreArrayDescriptor;
    else
        d.format = StoreFixedArray;
    return d;
}

std::string cname8(int v) { return std::string(VarCName[v].data(), VarCName[v].size()); }

bool main_result_nested() { return NestedResultCount == 1; }

// The warning of format 4, unless v is the nested result of the main
// function; each warning line is followed by an empty line.
void warn_unsupported(int v, Decider op)
{
    if (main_result_nested() && v == FirstProgramVar)
        return;
    std::string text = "***** Warning: variable " + cname8(v) + " is of STOFMT 4 *****";
    if (op != Decider::Dataseg0a)
        text += "**";
    if (op == Decider::Dataseg)
        text += std::to_string(v);
    print_line80(text);
    std::printf("\n");
}

void warn_empty(int v)
{
    print_line80("*** Warning: variable " + cname8(v) + " is of length 0 but not constant.");
    std::printf("\n");
    print_line80("*** its subsequent use will be illegal in C. ***");
}

std::string count_text(double count) { return std::to_string(static_cast<long long>(std::floor(count + 1e-13))); }

// The length in a fixed-size declaration: the element count, for
// booleans the number of 32-bit words; an empty array gets one element so
// that its declaration is valid C.
std::string declared_length(int v, double count)
{
    double length = count;
    if (VarType[v] == TypeBool)
        length = std::ceil(count * 0.03125 - 1e-13);
    return length < 1 ? "1" : count_text(length);
}

std::string type_row(int v) { return std::string(CTypeNames[static_cast<size_t>(VarType[v])]); }

// The declaration of a scalar or fixed-size array named letter + number.
std::string plain_declaration(int v, const Decision& d, char letter, bool no_initialiser)
{
    const std::string row = VarType[v] == TypeBool && d.format == StoreFixedArray ? "  int" : type_row(v);
    std::string line = "  " + row + " " + letter + std::to_string(v);
    // A fixed-size array of a function starts zeroed: the loops that fill
    // it (a packed tail word, a run-time count) need not show an
    // optimising C compiler that they write each element before it is
    // read.  Parameters and main()'s argument arrays are filled whole.
    if (d.format == StoreFixedArray)
        line += "[" + declared_length(v, d.count) + "]" + (no_initialiser ? "" : " = {0}");
    return line + ";";
}

void apply(const std::vector<int>& vars, Decider op, bool parameters = false)
{
    const Exemptions ex;
    for (int v : vars) {
        const Decision d = storage_rule(v, known_value_exempt(ex, op, v));
        if (d.skipped)
            continue;
        const bool descriptor = d.format == StoreVectorDescriptor || d.format == StoreArrayDescriptor;
        if (op == Decider::Dataseg0a && descriptor)
            continue;
        VSTOFMT[v] = d.format;
        if (d.format == StoreFixedArray)
            VarAllocSize[v] = d.count;
        if (d.format == StoreUnsupported) {
            warn_unsupported(v, op);
            continue;
        }
        if (op == Decider::Displace)
            continue;
        if (op == Decider::Dataseg && d.format == StoreFixedArray && d.count == 0)
            warn_empty(v);
        // A function's own descriptor starts zeroed: its block pointer is
        // set on the first store, behind a test of maxl that an optimising
        // C compiler cannot follow.  Parameters are bound whole.
        const std::string zeroed = op == Decider::Dataseg && !parameters ? " = {0};" : ";";
        if (d.format == StoreVectorDescriptor)
            GEN("   STOFM2 v" + std::to_string(v) + zeroed);
        else if (d.format == StoreArrayDescriptor)
            GEN("   STOFM3 v" + std::to_string(v) + zeroed);
        else
            GEN(plain_declaration(v, d, op == Decider::Dataseg ? 'v' : 'g', parameters || op != Decider::Dataseg));
    }
}

}  // namespace

void DISPLACE(const std::vector<int>& vars) { apply(vars, Decider::Displace); }
void DATASEG(const std::vector<int>& vars) { apply(vars, Decider::Dataseg); }
void DATASEG_PARAMS(const std::vector<int>& vars) { apply(vars, Decider::Dataseg, true); }
void DATASEG0A(const std::vector<int>& vars) { apply(vars, Decider::Dataseg0a); }

std::string parameter_pointer_name(int var)
{
    const std::string name = "p" + std::to_string(var);
    return pointer_declared(name) ? "p" + name : name;
}

void DATASEG0(const std::vector<int>& vars)
{
    for (int v : vars)
        GEN("  " + type_row(v) + "* " + parameter_pointer_name(v) + ";");
}

std::vector<int> declared_lengths(int shape)
{
    if (shape < 0 || ShapeRank[shape] < 0)
        return {};
    const int rank = real_to_int(ShapeRank[shape]);
    std::vector<int> lengths(static_cast<size_t>(rank), -1);
    if (rank == 0)
        return lengths;
    if (ShapeFirstLength[shape] >= 0)
        lengths[0] = real_to_int(ShapeFirstLength[shape]);
    if (ShapeMoreLengths[shape] >= 0)
        for (int a = 1; a < rank; ++a) {
            const double len = NCVTAIL[static_cast<size_t>(ShapeMoreLengths[shape] + a - 1)];
            if (len >= 0)
                lengths[static_cast<size_t>(a)] = real_to_int(len);
        }
    return lengths;
}

}  // namespace kav
