/*
 * Reads a workspace text file into function texts (ftable) and the two parameter records varlef
 * and varrig. efun1 walks the lines with a three-state machine: "@." opens and closes a function
 * block, "&" opens and closes a variable record. Each line loses its comment and leading blanks
 * before fphead, getvars or a data-line reader parses it. The outcome is left in reader, and
 * reading stops at the first failure. efun1 resets reader but appends to ftable, so
 * reset_workspace must come first when an earlier read's functions are not to stay.
 */
#include "driver/workspace.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace kav {

std::vector<FnTextEntry> ftable;
int ftot = -1;
VarRecord varlef;
VarRecord varrig;
ReaderState reader;

void reset_workspace()
{
    ftable.clear();
    ftot = -1;
    varlef = VarRecord{};
    varrig = VarRecord{};
    reader = ReaderState{};
}

namespace {

// ASCII ranges are compared directly, so the result does not depend on the locale and bytes above
// 127 are neither letters nor digits.
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank_or_tab(char c) { return c == ' ' || c == '\t'; }

void skip_blanks_tabs(std::string_view s, size_t& p)
{
    while (p < s.size() && is_blank_or_tab(s[p]))
        ++p;
}

// Reads one whole line, whatever its length; false at end of file.  The
// line end (LF, and a CR before it) is not part of the line.
bool read_line(std::FILE* f, std::string& line)
{
    line.clear();
    int c;
    // Tells an empty line from the end of the file, and lets a last line without a line feed still
    // count as a line.
    bool any = false;
    while ((c = std::getc(f)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return any;
}

// The line cut at its first CR or LF and at the first "//" outside a quoted
// string.  A doubled quote inside a string does not end it; a string that is
// not closed runs to the end of the line.
std::string cut_line(const std::string& raw)
{
    // For x<-'a//b' // note the slashes inside the quotes are passed over and the cut falls at the
    // second pair.
    bool in_string = false;
    size_t i = 0;
    for (; i < raw.size(); ++i) {
        char c = raw[i];
        if (in_string) {
            if (c == '\'') {
                // In 'it''s' the first quote of the pair also skips the second, so the string
                // stays open.
                if (i + 1 < raw.size() && raw[i + 1] == '\'')
                    ++i;
                else
                    in_string = false;
            }
            continue;
        }
        if (c == '\'')
            in_string = true;
        else if (c == '\r' || c == '\n')
            break;
        else if (c == '/' && i + 1 < raw.size() && raw[i + 1] == '/')
            break;
    }
    return raw.substr(0, i);
}

std::string strip_leading(const std::string& s)
{
    size_t p = 0;
    skip_blanks_tabs(s, p);
    return s.substr(p);
}

// Reads an unsigned decimal number at p; false when no digit is there or
// it does not fit an int.
bool read_count(std::string_view s, size_t& p, int& value)
{
    if (p >= s.size() || !is_digit(s[p]))
        return false;
    long long v = 0;
    while (p < s.size() && is_digit(s[p])) {
        v = v * 10 + (s[p] - '0');
        // Checked after each digit, so v stays far below the long long limit however many digits
        // follow.
        if (v > INT_MAX)
            return false;
        ++p;
    }
    value = static_cast<int>(v);
    return true;
}

// A leading '_' (KAV's negative sign) or '-' makes a value negative.
bool take_sign(std::string_view tok, size_t& p)
{
    if (p < tok.size() && (tok[p] == '_' || tok[p] == '-')) {
        ++p;
        return true;
    }
    return false;
}

bool parse_int_value(std::string_view tok, int& out)
{
    size_t p = 0;
    bool neg = take_sign(tok, p);
    if (p >= tok.size())
        return false;
    long long v = 0;
    for (; p < tok.size(); ++p) {
        if (!is_digit(tok[p]))
            return false;
        v = v * 10 + (tok[p] - '0');
        // Lets 2147483648 through for now, because with a sign it is the smallest int; the check
        // after the negation refuses it when there was none. Stopping here also keeps v from
        // overflowing on long digit runs.
        if (v > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (neg)
        v = -v;
    if (v > INT_MAX)
        return false;
    out = static_cast<int>(v);
    return true;
}

bool parse_real_value(std::string_view tok, double& out)
{
    size_t p = 0;
    bool neg = take_sign(tok, p);
    // strtod would itself skip blanks and accept a sign, so the first character is checked here:
    // "_-5" is refused. Letters are let in for the words strtod knows, such as inf and nan.
    if (p >= tok.size() || !(is_digit(tok[p]) || tok[p] == '.' || is_letter(tok[p])))
        return false;
    std::string text(tok.substr(p));
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    // The whole token must be used up, so "1.5x" is refused rather than read as 1.5.
    if (end != text.c_str() + text.size())
        return false;
    out = neg ? -v : v;
    return true;
}

enum class DataResult { Ok, Bad };

// Reads the values of one numeric data line into rec, up to its count.
// Values are separated by blanks; a tab inside a value is not a separator.
DataResult read_numeric_line(std::string line, VarRecord& rec, int& got, bool& continued)
{
    continued = !line.empty() && line.back() == '\\';
    // The backslash becomes a blank, so a value written directly before it still ends there.
    if (continued)
        line.back() = ' ';
    size_t p = 0;
    while (true) {
        skip_blanks_tabs(line, p);
        if (p >= line.size())
            break;
        size_t start = p;
        while (p < line.size() && line[p] != ' ')
            ++p;
        std::string_view tok(line.data() + start, p - start);
        // Only a blank ends a token, so a tab before the blank is still attached and is removed
        // here; one between two digits stays, and the parser refuses the token.
        while (!tok.empty() && tok.back() == '\t')
            tok.remove_suffix(1);
        // Tested before the store, which keeps the index got inside the array that prepare_data
        // sized.
        if (got >= rec.count)
            return DataResult::Bad;  // more values than the record holds
        if (rec.type == RecReal) {
            double v;
            if (!parse_real_value(tok, v))
                return DataResult::Bad;
            rec.reals[got] = v;
        } else {
            int v;
            if (!parse_int_value(tok, v))
                return DataResult::Bad;
            rec.ints[got] = v;
        }
        ++got;
    }
    return DataResult::Ok;
}

// A character data line: a quote, exactly count characters (two quotes for
// one), the closing quote; only blanks may follow it.
DataResult read_char_line(const std::string& line, VarRecord& rec)
{
    if (line.empty() || line[0] != '\'')
        return DataResult::Bad;
    std::string chars;
    size_t p = 1;
    bool closed = false;
    while (p < line.size()) {
        char c = line[p++];
        if (c == '\'') {
            // The pair adds one character, so 'don''t' yields five characters and must match a
            // count of 5.
            if (p < line.size() && line[p] == '\'') {
                chars.push_back('\'');
                ++p;
            } else {
                closed = true;
                break;
            }
        } else {
            chars.push_back(c);
        }
    }
    if (!closed)
        return DataResult::Bad;
    skip_blanks_tabs(line, p);
    // The count is compared after pairs are reduced, so it means characters of the value, not of
    // the line.
    if (p != line.size() || static_cast<int>(chars.size()) != rec.count)
        return DataResult::Bad;
    rec.chars = std::move(chars);
    return DataResult::Ok;
}

// Sizes the data of a record whose header has just been read.
void prepare_data(VarRecord& rec)
{
    // Numeric arrays get their full size now because values are stored by index; chars stays
    // empty, since read_char_line replaces it whole.
    rec.ints.clear();
    rec.reals.clear();
    rec.chars.clear();
    if (rec.type == RecReal)
        rec.reals.assign(rec.count, 0.0);
    else if (rec.type != RecChar)
        rec.ints.assign(rec.count, 0);
}

void keep_record(VarRecord& kept, const VarRecord& rec)
{
    int bytes = rec.type == RecReal ? 8 * rec.count : rec.type == RecChar ? rec.count : 4 * rec.count;
    // Taken before the assignment below overwrites kept. The capacity never shrinks: three
    // integers need 12 bytes, but a record that already had 40 keeps 40.
    int capacity = kept.capacity > bytes ? kept.capacity : bytes;
    kept = rec;
    kept.capacity = capacity;
}

}  // namespace

// Skips blanks on both sides of the name, so pos ends at the next significant character or the end
// of text. Without a letter at that place it returns the empty name, which callers treat as a
// syntax error.
std::string getname(std::string_view text, size_t& pos)
{
    skip_blanks_tabs(text, pos);
    std::string name;
    if (pos < text.size() && is_letter(text[pos])) {
        size_t start = pos;
        while (pos < text.size() && (is_letter(text[pos]) || is_digit(text[pos]) || text[pos] == '_'))
            ++pos;
        // One trailing underscore is given back: "AB_" yields "AB" and leaves pos on the
        // underscore. The name cannot become empty, since it began with a letter.
        if (text[pos - 1] == '_')
            --pos;
        name.assign(text.substr(start, pos - start));
        skip_blanks_tabs(text, pos);
    }
    return name;
}

// header := [name "<-"] name [name [name]] { ";" local }
// local  := name | "[]" name      (a system variable made local)
bool fphead(std::string_view header, std::string& fname)
{
    size_t p = 0;
    std::string first = getname(header, p);
    if (first.empty())
        return false;
    // With an arrow, the name read so far was the result, so it is dropped and the next name takes
    // its place.
    if (header.substr(p, 2) == "<-") {
        p += 2;
        first = getname(header, p);
        if (first.empty())
            return false;
    }
    std::vector<std::string> names{first};
    while (p < header.size() && is_letter(header[p])) {
        if (names.size() == 3)
            return false;  // a fourth name
        names.push_back(getname(header, p));
    }
    // Local names are only checked for syntax here and not stored; efun1 keeps the whole header as
    // the function's first line.
    while (p < header.size()) {
        if (header[p] != ';')
            return false;
        ++p;
        skip_blanks_tabs(header, p);
        if (header.substr(p, 2) == "[]")
            p += 2;
        if (getname(header, p).empty())
            return false;
    }
    // Three names put the function in the middle: "Z<-A F B;C" leaves A, F, B and gives F. With
    // one or two names it is the first, so "F B" gives F.
    fname = names.size() == 3 ? names[1] : names[0];
    return static_cast<int>(fname.size()) <= MaxFnNameLength;
}

// record header := name type-letter rank { " " length }
bool getvars(std::string_view header, VarRecord& rec)
{
    size_t p = 0;
    rec.name = getname(header, p);
    if (rec.name.empty() || static_cast<int>(rec.name.size()) > MaxVarNameLength)
        return false;
    if (p >= header.size())
        return false;
    switch (header[p]) {
    case 'B': rec.type = RecBool; break;
    case 'I': rec.type = RecInt; break;
    case 'E': rec.type = RecReal; break;
    case 'C': rec.type = RecChar; break;
    // An unknown letter is no error at this point; the record's data is then read as integers.
    default: rec.type = RecNone; break;
    }
    ++p;
    skip_blanks_tabs(header, p);
    int rank;
    if (!read_count(header, p, rank) || rank > MaxRecordRank)
        return false;
    rec.rank = rank;
    rec.lengths.fill(0);
    // Starts at 1 so that a record of rank 0 holds one value. "X E 2 3 4" gives lengths 3 and 4
    // and a count of 12; a length of 0 gives an empty record.
    long long count = 1;
    for (int i = 0; i < rank; ++i) {
        if (p >= header.size() || header[p] != ' ')
            break;  // lengths are separated by a blank
        skip_blanks_tabs(header, p);
        if (p >= header.size())
            break;
        int len;
        if (!read_count(header, p, len))
            return false;  // text after a blank that is no length
        rec.lengths[i] = len;
        count *= len;
        // Tested after each factor, so the next product of two int-sized numbers still fits a long
        // long.
        if (count > INT_MAX)
            return false;
    }
    if (p < header.size() && !is_blank_or_tab(header[p]))
        return false;
    skip_blanks_tabs(header, p);
    // This also catches more lengths than the rank allows, as in "X I 1 3 4".
    if (p < header.size())
        return false;  // text after the last length
    rec.count = static_cast<int>(count);
    return true;
}

void efun1(std::string_view name)
{
    reader = ReaderState{};
    reader.fn.assign(name);
    // "prog" becomes "prog.vuk", while a name with a dot anywhere is used as given. The length
    // limit below applies to the completed name.
    if (reader.fn.find('.') == std::string::npos)
        reader.fn += ".vuk";
    if (static_cast<int>(reader.fn.size()) > MaxFileNameLength) {
        reader.err = FileNameTooLong;
        return;
    }
    std::FILE* f = std::fopen(reader.fn.c_str(), "r");
    if (f == nullptr) {
        reader.err = FileNotFound;
        return;
    }

    enum class State { Top, Function, Record } state = State::Top;
    std::string raw, cut, text;
    int lineno = 0;
    VarRecord rec;
    int got = 0;            // values of the current record read so far
    bool more_data = false;  // the record's next line may hold data

    // Records the cut line, which has lost its comment but kept its leading blanks, with its
    // number. Setting reader.err also ends the read loop, so the first failure is the one
    // reported.
    auto fail = [&](int code) {
        reader.err = code;
        reader.est = cut;
        reader.eno = lineno;
    };

    while (reader.err == ReadOk && read_line(f, raw)) {
        ++lineno;
        cut = cut_line(raw);
        text = strip_leading(cut);
        switch (state) {
        // Outside blocks and records, a line that starts with neither marker is passed over.
        case State::Top:
            if (text.compare(0, 2, "@.") == 0) {
                std::string header = text.substr(2);
                std::string fname;
                // A full table is reported as a function format error too, and the capacity is
                // tested before the header is parsed.
                if (static_cast<int>(ftable.size()) >= FtableCapacity || !fphead(header, fname)) {
                    fail(FnsFormat);
                    break;
                }
                ftable.push_back(FnTextEntry{fname, {header}});
                // ftot is the index of the last function, not the count, and the Function state
                // appends its lines to that entry.
                ftot = static_cast<int>(ftable.size()) - 1;
                std::printf("[%2d] parse func [%s] successfully.\n", ftot, fname.c_str());
                state = State::Function;
            } else if (!text.empty() && text[0] == '&') {
                rec = VarRecord{};
                std::string header = text.substr(1);
                if (!getvars(strip_leading(header), rec)) {
                    fail(VarFormat);
                    break;
                }
                prepare_data(rec);
                got = 0;
                // Set even for a count of 0, so an empty record may have one empty data line or go
                // straight to its closing "&".
                more_data = true;
                state = State::Record;
            }
            break;
        case State::Function:
            // The closing line must be exactly "@." once its comment and leading blanks are gone.
            // Other lines are stored, blank ones included, so a line's index in the block matches
            // its place in the file.
            if (text == "@.")
                state = State::Top;
            else
                ftable[ftot].lines.push_back(text);
            break;
        case State::Record:
            if (!text.empty() && text[0] == '&') {
                // Needed for a record that closes before its data came: a character record then
                // has no characters, a numeric one has got below count.
                bool complete = rec.type == RecChar ? static_cast<int>(rec.chars.size()) == rec.count
                                                    : got == rec.count;
                if (!complete) {
                    fail(VarFormat);
                    break;
                }
                // Other records are checked just as strictly but then dropped. A later record of
                // the same name replaces the earlier one.
                if (rec.name == "LPARM")
                    keep_record(varlef, rec);
                else if (rec.name == "RPARM")
                    keep_record(varrig, rec);
                state = State::Top;
                break;
            }
            // Once the data is complete, only the closing "&" may follow; even a blank line fails.
            if (!more_data) {
                fail(VarFormat);
                break;
            }
            if (rec.type == RecChar) {
                if (read_char_line(text, rec) == DataResult::Bad)
                    fail(VarFormat);
                more_data = false;
            } else {
                bool continued;
                if (read_numeric_line(text, rec, got, continued) == DataResult::Bad) {
                    fail(VarFormat);
                    break;
                }
                // A record of 5 may be given as "1 2 3 \" and then "4 5": the first line leaves
                // got at 3 and is accepted only because it is continued, and the second completes
                // it.
                if (got < rec.count && !continued) {
                    fail(VarFormat);  // fewer values than the record holds
                    break;
                }
                more_data = got < rec.count;
            }
            break;
        }
    }
    std::fclose(f);
    // Returning here keeps the end-of-file checks below from overwriting the failure already
    // recorded.
    if (reader.err != ReadOk)
        return;
    // End of file inside a block or a record: the last line read is named.
    if (state == State::Function)
        fail(FnsFormat);
    else if (state == State::Record)
        fail(VarFormat);
}

// Returns the index of the first function with that name, so a later duplicate is not found, or -1
// with a zero shape. Lines of 5, 9 and 3 characters give the shape 3, 9, 27: the text as a matrix
// as wide as its longest line.
int query_len(std::string_view name, std::array<int, 3>& shape)
{
    for (size_t i = 0; i < ftable.size(); ++i) {
        const FnTextEntry& e = ftable[i];
        if (e.name != name)
            continue;
        int cols = 0;
        for (const std::string& line : e.lines)
            if (static_cast<int>(line.size()) > cols)
                cols = static_cast<int>(line.size());
        shape = {e.line_count(), cols, e.line_count() * cols};
        return static_cast<int>(i);
    }
    shape = {0, 0, 0};
    return -1;
}

}  // namespace kav
