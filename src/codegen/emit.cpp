#include "codegen/emit.h"

#include <algorithm>
#include <array>
#include <string>

#include "codegen/naming.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kav {

namespace {

constexpr int SplitWidth = CodeLineWidth - 1;  // characters before the backslash

// One new row of CodeLines; its index.  The matrix grows by CodeLineStep
// blank rows when the new count reaches the capacity.
int iNC()
{
    const int r = CodeLineCount;
    CodeLineCount = r + 1;
    if (r + 1 >= CodeLineCapacity) {
        CodeLines.insert(CodeLines.end(), static_cast<size_t>(CodeLineStep) * CodeLineWidth, ' ');
        CodeLineCapacity += CodeLineStep;
    }
    return r;
}

size_t row_offset(int row) { return static_cast<size_t>(row) * CodeLineWidth; }

// Writes piece (at most 72 characters) into the leftmost columns of a new
// row.
void put_row(std::string_view piece)
{
    const int r = iNC();
    std::copy(piece.begin(), piece.end(), CodeLines.begin() + static_cast<std::ptrdiff_t>(row_offset(r)));
}

std::string loop_head(char counter, int k, std::string_view from, std::string_view test, std::string_view step)
{
    const std::string c = counter + std::to_string(k);
    std::string line = "  for (" + c + "=";
    line += from;
    line += "; " + c;
    line += test;
    line += "; " + c;
    line += step;
    line += ")";
    return line;
}

std::string upward(char counter, int k, char start, std::string_view bound)
{
    return loop_head(counter, k, std::string(1, start), "<" + std::string(bound), "++");
}

std::string downward(char counter, int k, std::string_view bound)
{
    return loop_head(counter, k, std::string(bound) + "-2", ">=0", "--");
}

}  // namespace

// ---- the registers ---------------------------------------------------

namespace {

struct DeclLineRow {
    RegisterHome home;
    std::string_view lead, separator;
};
constexpr DeclLineRow DeclLines[] = {
#define DECL_LINE(id, home, lead, separator) {RegisterHome::home, lead, separator},
#define REGISTER(name, ctype, line, local, text, role, writers)
#include "codegen/registers.def"
#undef DECL_LINE
#undef REGISTER
};
static_assert(std::size(DeclLines) == static_cast<size_t>(DeclLine::NoLine));

struct RegisterRow {
    std::string_view name, ctype;
    DeclLine line, local;
    std::string_view text, role, writers;
};
constexpr RegisterRow Registers[] = {
#define DECL_LINE(id, home, lead, separator)
#define REGISTER(name, ctype, line, local, text, role, writers) \
    {#name, ctype, DeclLine::line, DeclLine::local, text, role, writers},
#include "codegen/registers.def"
#undef DECL_LINE
#undef REGISTER
};

// A register's declarator, an open "[]" closed on the length that bound
// gives it.
std::string declarator(const RegisterRow& r, const std::function<std::string(std::string_view)>& bound)
{
    if (!r.text.ends_with("[]"))
        return std::string(r.text);
    if (!bound)
        ERROR("register " + std::string(r.name) + " is declared with no length");
    return std::string(r.text.substr(0, r.text.size() - 1)) + bound(r.name) + "]";
}

}  // namespace

std::vector<DeclLine> declaration_lines(RegisterHome home)
{
    std::vector<DeclLine> out;
    for (size_t k = 0; k < std::size(DeclLines); ++k)
        if (DeclLines[k].home == home)
            out.push_back(static_cast<DeclLine>(k));
    return out;
}

std::string declaration_line(DeclLine line, const std::function<std::string(std::string_view)>& bound)
{
    const DeclLineRow& l = DeclLines[static_cast<size_t>(line)];
    std::string out(l.lead);
    bool first = true;
    for (const RegisterRow& r : Registers) {
        if (r.line != line && r.local != line)
            continue;
        if (!first)
            out += l.separator;
        first = false;
        out += declarator(r, bound);
    }
    return out + ";";
}

bool register_name(std::string_view id)
{
    return std::any_of(std::begin(Registers), std::end(Registers), [id](const RegisterRow& r) { return r.name == id; });
}

void reset_labels() { NextLabel = 1; }

void NamedRows::note(int row)
{
    if (row < 0)
        return;
    if (static_cast<size_t>(row) >= seen_.size())
        seen_.resize(static_cast<size_t>(row) + 1);
    if (!seen_[static_cast<size_t>(row)]) {
        seen_[static_cast<size_t>(row)] = true;
        rows_.push_back(row);
    }
}

void NamedRows::clear()
{
    rows_.clear();
    seen_.clear();
}

std::string var_name(int n) { return "v" + std::to_string(n); }

std::string num_const_name(int c)
{
    NamedNumConsts.note(c);
    return "c" + std::to_string(c);
}

std::string char_const_name(int h)
{
    NamedCharConsts.note(h);
    return "h" + std::to_string(h);
}
std::string line_label(int n) { return "lj" + std::to_string(n); }
std::string label_name(int n) { return "l" + std::to_string(n); }

// Trailing blanks go first: a split whose last piece were blank would
// leave a blank row, which the file drops, and the backslash before it
// would splice the file's next line onto this one.
void GEN(std::string_view text)
{
    const size_t end = text.find_last_not_of(' ');
    text = end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
    while (text.size() > static_cast<size_t>(CodeLineWidth)) {
        std::string piece(text.substr(0, SplitWidth));
        piece += '\\';
        put_row(piece);
        text.remove_prefix(SplitWidth);
    }
    put_row(text);
}

void GENV(int k, std::string_view bound) { GEN(upward('v', k, '0', bound)); }
void GENF(int k, std::string_view bound) { GEN(upward('u', k, '0', bound)); }
void GENV1(int k, std::string_view bound) { GEN(upward('v', k, '1', bound)); }
void GENF1(int k, std::string_view bound) { GEN(upward('u', k, '1', bound)); }
void GENV2(int k, std::string_view bound) { GEN(downward('v', k, bound)); }
void GENF2(int k, std::string_view bound) { GEN(downward('u', k, bound)); }

void GENF0(int k)
{
    if (k >= 0)
        GEN("  if  (r0 == 0) goto " + label_name(k) + ";");
    GENV(1, "r0");
}

void GENCOUNT(std::string_view count, std::string_view a, std::string_view b, std::string_view open)
{
    GEN(std::string(open) + std::string(count) + "=countmul(" + std::string(a) + "," + std::string(b) + ");");
}

void GENJUMP(std::string_view condition, int k)
{
    GEN("if (" + std::string(condition) + "==0) goto " + label_name(k) + ";");
}

void GENGOTO(int k) { GEN("  goto " + label_name(k) + ";"); }
void GENNOP(int k) { GEN(label_name(k) + ":;"); }
void GENE() { GEN("    else"); }
void GENBR() { GEN("   break;"); }
void GENCOM(std::string_view generator) { GEN("/*   " + std::string(generator) + " generates the following code */"); }

namespace {

// "  <stop>(N,L);": the run-time stop of the operation's first node and
// the current source line.
void gen_node_stop(std::string_view stop)
{
    const int node = node_in_hand();
    GEN("  " + std::string(stop) + "(" + std::to_string(node) + "," + std::to_string(GenLine) + ");");
}

}  // namespace

void GENLE() { gen_node_stop("LEMSG"); }
void GENDE() { gen_node_stop("DOMSG"); }
void GENIDXE() { gen_node_stop("IDMSG"); }

void GENEXIT(int k) { put_row("if (r0==0) goto " + label_name(k) + ";"); }

int NEXTLB() { return ++NextLabel; }

std::string code_line_text(int row)
{
    if (row < 0 || row >= CodeLineCount)
        return "";
    std::string text(CodeLines.begin() + static_cast<std::ptrdiff_t>(row_offset(row)),
                     CodeLines.begin() + static_cast<std::ptrdiff_t>(row_offset(row + 1)));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The rows are appended as GEN appends them and then rotated into place,
// so growth and splitting stay those of GEN.
void insert_code_lines(int row, const std::vector<std::string>& texts)
{
    const int old_count = CodeLineCount;
    if (row < 0 || row > old_count)
        ERROR("code line " + std::to_string(row) + " is outside the generated rows");
    for (const std::string& t : texts)
        GEN(t);
    auto at = [](int r) { return CodeLines.begin() + static_cast<std::ptrdiff_t>(row_offset(r)); };
    std::rotate(at(row), at(old_count), at(CodeLineCount));
}

}  // namespace kav
