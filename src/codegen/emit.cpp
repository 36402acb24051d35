/*
 * Collects the generated C as fixed-width rows of the CodeLines matrix. The statement writers,
 * GENEXIT apart, format a text and hand it to GEN, which shows it to the line follower, trims it
 * and splits it over rows. In checked builds the follower reads the text as C tokens and stops the
 * run when a line writes the counter of an open loop or a register that a generator holds. Its
 * state lives in ThisSegment, between start_segment_lines and end_segment_lines. Register
 * declarations come from tables expanded from registers.def, and naming a constant records its row
 * for a later declaration.
 */
#include "codegen/emit.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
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
    // Growing as soon as the count reaches the capacity keeps at least one blank row past the last
    // one. The new rows are filled with blanks because put_row writes only the characters it has
    // and leaves the rest of the row alone.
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
    // The row is taken before the iterator is formed, since iNC may grow CodeLines and invalidate
    // iterators into it.
    const int r = iNC();
    std::copy(piece.begin(), piece.end(), CodeLines.begin() + static_cast<std::ptrdiff_t>(row_offset(r)));
}

// Assembles the header from texts that follow the counter's name: GENV(1, "r0") gives "  for
// (v1=0; v1<r0; v1++)". The bound is pasted in without parentheses, so an operator in it that
// binds more loosely than the comparison needs its own.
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

// Starts at the bound less 2, so the last element is left out: a bound of 5 visits 3, 2, 1, 0, and
// a bound of 1 or 0 runs no pass. The "-2" is appended to the bare text, so an operator in the
// bound that binds more loosely than minus needs parentheses.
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
// registers.def is included twice, each time with one of its two macros expanding to nothing, so
// both tables keep the order of that file.
constexpr DeclLineRow DeclLines[] = {
#define DECL_LINE(id, home, lead, separator) {RegisterHome::home, lead, separator},
#define REGISTER(name, ctype, line, local, text, role, writers)
#include "codegen/registers.def"
#undef DECL_LINE
#undef REGISTER
};
// DeclLine values index this table. The check catches a differing number of lines, not a differing
// order.
static_assert(std::size(DeclLines) == static_cast<size_t>(DeclLine::NoLine));

// A register can stand on two declaration lines, `line` and `local`; declaration_line accepts a
// match on either.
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
    // An empty function is allowed as long as no register on the line has an open "[]".
    if (!bound)
        ERROR("register " + std::string(r.name) + " is declared with no length");
    // Drops the closing bracket, then adds the length and a new one: "x[]" with length 4 becomes
    // "x[4]".
    return std::string(r.text.substr(0, r.text.size() - 1)) + bound(r.name) + "]";
}

}  // namespace

std::vector<DeclLine> declaration_lines(RegisterHome home)
{
    std::vector<DeclLine> out;
    // Walks the table in index order, so the lines come out in the order of registers.def.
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
        // The separator goes in front of each register but the first, so none trails before the
        // semicolon.
        if (!first)
            out += l.separator;
        first = false;
        out += declarator(r, bound);
    }
    return out + ";";
}

bool register_name(std::string_view id)
{
    // Compares the bare name, not the declarator, so an array register is found without its
    // brackets.
    return std::any_of(std::begin(Registers), std::end(Registers), [id](const RegisterRow& r) { return r.name == id; });
}

// ---- held registers --------------------------------------------------

namespace {

#if !defined(NDEBUG) || defined(KAV_HELD_REGISTER_CHECK)
// The C tokens of a line: identifiers, numbers and punctuators; string
// and character literals, comments and preprocessor lines give none.  A
// comment may run on into the next line.
std::vector<std::string> c_tokens(std::string_view line, bool& in_comment)
{
    // The first match wins, so the three-character operators stand first: otherwise "<<=" would be
    // read as "<<" and "=", and the write would be judged by the wrong neighbour.
    static constexpr std::array<std::string_view, 22> Punctuators = {
        "<<=", ">>=", "++", "--", "+=", "-=", "*=", "/=", "%=", "&=", "|=",
        "^=",  "==",  "!=", "<=", ">=", "&&", "||", "<<", ">>", "->", "##"};
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    std::vector<std::string> out;
    size_t k = 0;
    // A line that begins inside a comment is not taken for a preprocessor line, even if it starts
    // with '#'.
    if (!in_comment && line.find_first_not_of(' ') != std::string_view::npos && line[line.find_first_not_of(' ')] == '#')
        return out;
    while (k < line.size()) {
        if (in_comment) {
            const size_t end = line.find("*/", k);
            if (end == std::string_view::npos)
                return out;
            in_comment = false;
            k = end + 2;
            continue;
        }
        const char c = line[k];
        if (c == ' ' || c == '\t') {
            ++k;
        } else if (line.substr(k, 2) == "/*") {
            in_comment = true;
            k += 2;
        } else if (line.substr(k, 2) == "//") {
            return out;
        } else if (c == '"' || c == '\'') {
            // A backslash skips the character after it, so an escaped quote does not end the
            // literal. A literal left open ends with the line.
            for (++k; k < line.size() && line[k] != c; ++k)
                k += line[k] == '\\' ? 1 : 0;
            ++k;
        } else if (word(c)) {
            // Digits count as word characters, so numbers come out as tokens too; follow tells
            // them from names by their first character.
            const size_t start = k;
            while (k < line.size() && word(line[k]))
                ++k;
            out.emplace_back(line.substr(start, k - start));
        } else {
            size_t length = 1;
            for (std::string_view p : Punctuators)
                if (line.substr(k, p.size()) == p) {
                    length = p.size();
                    break;
                }
            out.emplace_back(line.substr(k, length));
            k += length;
        }
    }
    return out;
}

bool writes(std::string_view op)
{
    static constexpr std::array<std::string_view, 13> Writes = {"=",  "+=", "-=", "*=", "/=", "%=", "&=",
                                                                "|=", "^=", "<<=", ">>=", "++", "--"};
    // Comparisons such as "==" and "<=" arrive as whole tokens and so do not match "=".
    return std::find(Writes.begin(), Writes.end(), op) != Writes.end();
}

// The lines of a segment read as C, as far as loops and writes go.  A
// for loop's counter is the first name its header assigns; the loop is
// open from the header's ")" to the end of its body: the brace that
// closes a braced body, else the ";" (or the closing brace of a nested
// block) that ends its statement.
class LineFollower {
public:
    // A name may be held more than once; each release takes back one hold.
    void hold(std::string_view name) { kept_.emplace_back(name); }
    void release(std::string_view name)
    {
        // Quiet when not held: a keeper's release may run as a stop unwinds.
        const auto at = std::find(kept_.rbegin(), kept_.rend(), name);
        // The search runs backwards, so the latest hold of the name goes first. The base of the
        // next reverse iterator is the forward iterator to the element found.
        if (at != kept_.rend())
            kept_.erase(std::next(at).base());
    }
    std::string held_text() const
    {
        std::string out;
        for (const Loop& l : loops_)
            out += " " + l.counter;
        for (const std::string& k : kept_)
            out += " " + k;
        return out;
    }
    void follow(std::string_view line);

private:
    // Awaited lasts from the header's closing parenthesis to the next token, which decides between
    // the other two.
    enum class Body { Awaited, Braced, Statement };
    struct Loop {
        std::string counter;
        int base;  // the brace depth before its body
        Body body;
    };
    struct Header {
        int parens = -1;  // the paren depth before the header's "("; -1 outside a header
        // True up to the header's first semicolon; a counter is looked for only until then.
        bool init = true;
        std::string counter;
    };
    // The comment flag, the depths and the open header outlast a line, so a loop or a comment may
    // spread over several GEN calls.
    bool in_comment_ = false;
    int braces_ = 0, parens_ = 0;
    // Innermost loop last; end_bodies relies on this to close loops from the inside out.
    std::vector<Loop> loops_;
    std::vector<std::string> kept_;
    Header header_;

    bool held(const std::string& name) const
    {
        return std::any_of(loops_.begin(), loops_.end(), [&](const Loop& l) { return l.counter == name; }) ||
               std::find(kept_.begin(), kept_.end(), name) != kept_.end();
    }
    void check_write(const std::vector<std::string>& t, size_t k, std::string_view line) const;
    void end_bodies(bool at_semicolon);
    void step(const std::vector<std::string>& t, size_t k);
};

// A name or a subscripted name (kc[0]) at token k, and whether the
// tokens around it write it.
void LineFollower::check_write(const std::vector<std::string>& t, size_t k, std::string_view line) const
{
    // A structure member that shares a register's name is not the register.
    if (k > 0 && (t[k - 1] == "." || t[k - 1] == "->"))
        return;
    const bool before = k > 0 && (t[k - 1] == "++" || t[k - 1] == "--");
    std::string name = t[k];
    size_t after = k + 1;
    // When the plain name is not held, a subscript of a single token is joined to it, so "kc",
    // "[", "0", "]" is looked up as "kc[0]" and the operator is then sought four tokens on. Longer
    // subscripts are not matched.
    if (!held(name) && k + 3 < t.size() && t[k + 1] == "[" && t[k + 3] == "]") {
        name += "[" + t[k + 2] + "]";
        after = k + 4;
    }
    if (!held(name))
        return;
    if (before || (after < t.size() && writes(t[after])))
        ERROR("generated line writes register " + name + ", which an open loop or a kept count holds: " +
              std::string(line));
}

void LineFollower::end_bodies(bool at_semicolon)
{
    // One end can close several loops: in "for (...) for (...) x=1;" both have the same base
    // depth, so the semicolon ends both. A loop whose base is shallower than the current depth
    // stays open.
    while (!loops_.empty() && loops_.back().base == braces_) {
        const Body b = loops_.back().body;
        if (b == Body::Awaited || (at_semicolon && b == Body::Braced))
            return;
        loops_.pop_back();
    }
}

void LineFollower::step(const std::vector<std::string>& t, size_t k)
{
    const std::string& tok = t[k];
    // The first token after the header settles the kind of body. This comes before the semicolon
    // is handled below, so an empty body ";" becomes a statement and ends at once.
    if (!loops_.empty() && loops_.back().body == Body::Awaited && header_.parens < 0)
        loops_.back().body = tok == "{" ? Body::Braced : Body::Statement;
    if (tok == "for" && k + 1 < t.size() && t[k + 1] == "(" && header_.parens < 0) {
        // Records the depth before the "(", which is counted only when the next token is read.
        header_ = Header{parens_, true, ""};
    } else if (tok == "(") {
        ++parens_;
    } else if (tok == ")") {
        --parens_;
        // Only the parenthesis that returns to the recorded depth closes the header; those of a
        // call inside it do not.
        if (header_.parens == parens_) {
            // The counter is held from here on, so the header's own assignment and increment pass
            // the check, while an inner loop reusing the counter of an open one stops the run.
            loops_.push_back({header_.counter, braces_, Body::Awaited});
            header_ = Header{};
        }
    } else if (tok == "{") {
        ++braces_;
    } else if (tok == "}") {
        --braces_;
        end_bodies(false);
    } else if (tok == ";") {
        // A semicolon directly inside the header ends its first clause; one outside all
        // parentheses ends a statement.
        if (header_.parens >= 0 && parens_ == header_.parens + 1)
            header_.init = false;
        else if (parens_ == 0)
            end_bodies(true);
    } else if (header_.parens >= 0 && header_.init && header_.counter.empty() && k + 1 < t.size() && t[k + 1] == "=") {
        header_.counter = tok;
    }
}

void LineFollower::follow(std::string_view line)
{
    const std::vector<std::string> t = c_tokens(line, in_comment_);
    for (size_t k = 0; k < t.size(); ++k) {
        // The check runs before the step, so a name is judged by the loops open before its own
        // token takes effect.
        if (std::isalpha(static_cast<unsigned char>(t[k][0])) || t[k][0] == '_')
            check_write(t, k, line);
        step(t, k);
    }
}
#else
// Stands in with the same interface when the check is compiled out, so callers need no conditions.
// The empty held_text keeps end_segment_lines from stopping the run.
class LineFollower {
public:
    void hold(std::string_view) {}
    void release(std::string_view) {}
    std::string held_text() const { return ""; }
    void follow(std::string_view) {}
};
#endif

// The emitter's state for the segment being written.
struct SegmentLines {
    LineFollower follower;
};
SegmentLines ThisSegment;

}  // namespace

void hold_register(std::string_view name) { ThisSegment.follower.hold(name); }
void release_register(std::string_view name) { ThisSegment.follower.release(name); }
// Drops whatever was held without complaint; end_segment_lines is the one that reports leftovers.
void start_segment_lines() { ThisSegment = SegmentLines{}; }

void end_segment_lines()
{
    // The names are read before the state is replaced, and the state is replaced before the error,
    // so nothing held outlives the stop.
    const std::string held = ThisSegment.follower.held_text();
    ThisSegment = SegmentLines{};
    if (!held.empty())
        ERROR("registers still held at the end of the segment:" + held);
}

void reset_labels()
{
    // NEXTLB increments before it returns, so the first label it hands out after this is 2.
    NextLabel = 1;
    start_segment_lines();
}

// Keeps each row once, in the order of first naming; negative rows are ignored. The flags grow on
// demand: row 7 noted in an empty record makes eight of them.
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
    // The flags must go together with the rows, or a row seen earlier would never be listed again.
    seen_.clear();
}

std::string var_name(int n) { return "v" + std::to_string(n); }

std::string num_const_name(int c)
{
    // Asking for the name has a side effect: the recorded row gets a declaration when the constant
    // tables are written. Text built by hand as "c" and a number would miss it.
    NamedNumConsts.note(c);
    return "c" + std::to_string(c);
}

std::string char_const_name(int h)
{
    NamedCharConsts.note(h);
    return "h" + std::to_string(h);
}
// The "lj" prefix keeps these labels apart from those of label_name: lj5 and l5 can stand in one
// function.
std::string line_label(int n) { return "lj" + std::to_string(n); }
std::string label_name(int n) { return "l" + std::to_string(n); }

// Trailing blanks go first: a split whose last piece were blank would
// leave a blank row, which the file drops, and the backslash before it
// would splice the file's next line onto this one.
void GEN(std::string_view text)
{
    // The follower sees the whole text before it is split, so no token is cut in two.
    ThisSegment.follower.follow(text);
    const size_t end = text.find_last_not_of(' ');
    text = end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
    // A text that just fills a row stays whole. At a width of 72, a text of 100 characters becomes
    // 71 and a backslash, then a row of 29.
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
    // A negative k leaves out the jump around the loop. Otherwise the caller has to place label k,
    // for example with GENNOP.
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
    // The condition is pasted in front of "==0" as it stands, so one with a looser operator such
    // as && needs its own parentheses. The jump is taken when the condition is zero.
    GEN("if (" + std::string(condition) + "==0) goto " + label_name(k) + ";");
}

void GENGOTO(int k) { GEN("  goto " + label_name(k) + ";"); }
// The empty statement after the colon lets the label stand right before a closing brace.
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

// Goes straight to put_row, so the line is neither split nor shown to the follower. With any int
// label it stays under 30 characters and fits a row.
void GENEXIT(int k) { put_row("if (r0==0) goto " + label_name(k) + ";"); }

int NEXTLB() { return ++NextLabel; }

std::string code_line_text(int row)
{
    // A row outside the written ones gives an empty text, not an error.
    if (row < 0 || row >= CodeLineCount)
        return "";
    std::string text(CodeLines.begin() + static_cast<std::ptrdiff_t>(row_offset(row)),
                     CodeLines.begin() + static_cast<std::ptrdiff_t>(row_offset(row + 1)));
    // For a blank row the search finds nothing, and adding 1 to npos wraps to 0, so the whole text
    // is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The rows are appended as GEN appends them and then rotated into place,
// so growth and splitting stay those of GEN.
void insert_code_lines(int row, const std::vector<std::string>& texts)
{
    const int old_count = CodeLineCount;
    // A row equal to the count is allowed and simply appends.
    if (row < 0 || row > old_count)
        ERROR("code line " + std::to_string(row) + " is outside the generated rows");
    for (const std::string& t : texts)
        GEN(t);
    // Iterators are formed only after the texts are appended, since GEN may have reallocated
    // CodeLines.
    auto at = [](int r) { return CodeLines.begin() + static_cast<std::ptrdiff_t>(row_offset(r)); };
    // Moves the appended block in front of `row`: rows A B C with X Y inserted at 1 go from A B C
    // X Y to A X Y B C. Row numbers remembered from `row` on are then too small by the number of
    // rows added, which exceeds the number of texts when one was split.
    std::rotate(at(row), at(old_count), at(CodeLineCount));
}

}  // namespace kav
