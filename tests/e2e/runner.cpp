// End-to-end case runner.
//
// A case file holds a table of cases.  Each case names the files it needs
// (a workspace, argument files), the command line and standard input of
// kavc, and what must come out: standard output, optionally standard
// error, the exit status, and files that must or must not exist after the
// run.  The runner makes a fresh directory per case, runs kavc there and
// compares.  A case may go on to build the C file and run the program (the
// run stage below).  The elapsed-time figures are masked everywhere; a
// case may mask more with "mask:" lines (each with a reason beside it),
// in kavc's and the program's output alike.  Programs are started under
// their bare file names, as a user would type them.
//
// Case file syntax:
//   # comment                       (outside sections)
//   === NAME                        starts a case
//   args: WORD...                   kavc's arguments (default: ws.vuk)
//   status: N                       expected exit status (default 0)
//   until: front-end                compare stdout only up to the line after
//                                   the one holding "FRONT END PHASE
//                                   COMPLETED" (the front end's time line),
//                                   and not the exit status (but kavc
//                                   must not crash, nor write to stderr
//                                   unless the case gives it); the
//                                   expected stdout ends there.  "until:
//                                   end" (the default) compares all
//   mask: REGEX                     matches are replaced by '#'
//   limit: N[K|M|G]                 address-space limit of the run, in bytes
//   --- file NAME [esc] [noeol]     a file written before the run
//   --- stdin [esc] [noeol]         standard input
//   --- stdout [esc] [noeol]        expected standard output
//   --- stderr [esc] [noeol]        expected standard error (checked if given)
//   --- expectfile NAME [esc] [noeol]  a file the run must leave, with content
//   --- nofile NAME                 a file the run must not leave
// The run stage, after kavc's run:
//   c-file: NAME.c                  the C file (default: the one .c file that
//                                   kavc wrote in the case's directory)
//   --- c-lines [esc]               lines the C file must hold, whole, in this
//                                   order but not necessarily adjacent
//   --- run-stdout [esc] [noeol]    compile the C file, run the program and
//                                   expect this standard output
//   run-args: WORD...               the program's arguments (default none)
//   run-status: N                   its expected exit status (default 0)
//   probe: ITEM...                  link the probe (the runner's --probe), which
//                                   prints the globals the items name before
//                                   the program frees its heap; the items are
//                                   joined into -DKAV_PROBE=..., e.g.
//                                   "probe: PROBE_INT(v23) PROBE_REALS(v24,3)"
// The C file is compiled by the runner's --cc with its --cflags, -I its
// --include, and linked with its --runtime library and -lm.  --cflags may
// be given more than once (say, without and with optimisation): the
// program is then built and run once per set of flags, each run compared
// alike, and a failure names the flags of its build.  The program
// runs in the case's directory, among the case's files (its argument
// files), with empty standard input; its stderr is shown when it fails.
// A failure names its stage: kavc, c-lines, cc or run.
// Section text runs to the next "---" or "===" line, without the empty
// lines that end it.  A line ending in the character U+00B6 has it removed
// (it marks trailing blanks, or an empty line that counts).  With "esc",
// \t \r \n \\ are expanded and no line end is added after the last line;
// with "noeol" the last line end is dropped; "esc" also expands \0 to a
// NUL byte.  Lines "{{repeat N}}" and
// "{{end}}" repeat the lines between them with {{i}} (or {{i:W}}, right
// aligned in W columns) the repetition number from 0; {{chars N C}} stands
// for N copies of the character C.
//
// A case with "limit:" runs kavc with its address space limited to that
// size (setrlimit in the child), so that a run which reserves memory it
// has no use for fails the case rather than the machine.  Under the
// sanitizer build (the runner's --sanitized option) the sanitizer's own
// reservations exceed any such limit: there the case runs unlimited.
//
// Templates keep the workspace that many cases share in one place:
//   === template NAME               starts a template (defined before use)
//   use: NAME                       the case fills template NAME
//   FIELD: VALUE                    a one-line field (blanks after ':' skipped)
//   --- FIELD                       a field of the section's lines
// A template holds args:, status:, until:, mask: lines and those of the run
// stage, sections, and fields that
// are defaults for its cases.  In its sections {{FIELD}} stands for the
// field's value (a multi-line value makes as many lines), {{len FIELD}}
// for its number of characters and {{count FIELD}} for its number of
// blank-separated words, so that a record header can give the length of
// the data written below it.  A case that uses a template gets every
// section of the template except those it gives itself (same kind and
// file name), the template's one-line settings unless it gives its own, and
// the template's masks before its own.  A field named in a template but
// given by neither, a field that the template does not use, and any other
// {{...}} in a template are errors of the case file.  For example:
//   === template monadic
//   rparm: 0 0
//   --- file ws.vuk
//   @.Z<-F N
//   {{body}}
//   @.
//   &LPARM C 1 3
//   'F I'
//   &
//   &RPARM I 1 {{count rparm}}
//   {{rparm}}
//   &
//
//   === a-case
//   use: monadic
//   --- body
//   Z<-N+1
//   --- stdout
//   ...
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Section {
    std::string kind;  // file stdin stdout stderr expectfile nofile run-stdout c-lines
    std::string name;
    int line = 0;                    // of the "---" line
    bool esc = false, noeol = false;
    std::vector<std::string> lines;  // as written, until the case is complete
    std::string text;                // the finished content
};

// A value for a template's placeholders, from a "NAME: value" line or a
// "--- NAME" section: lines joined by '\n', end marks removed.
struct Field {
    std::string name;
    std::string value;
    int line = 0;
};

// How much of kavc's run a case compares: all of it, or its stdout up to
// the front end's closing lines (the back end's progress then changes only
// the cases that are about it).
enum class Until { End, FrontEnd };

// A case, or a template: a template's fields are defaults and its sections
// keep their placeholders until a case fills them.
struct Case {
    std::string name;
    int line = 0;
    // One-line settings; unset ones come from the template, then default.
    std::optional<std::vector<std::string>> args;  // default ws.vuk
    std::optional<int> status;                     // default 0
    std::optional<Until> until;                    // default Until::End
    std::optional<std::vector<std::string>> run_args;
    std::optional<int> run_status;
    std::optional<std::string> c_file;  // default: the C file kavc wrote
    std::optional<std::vector<std::string>> probe;  // globals the probe prints
    std::vector<std::string> masks;
    std::vector<Section> sections;
    std::string use;  // the template a case fills, empty for none
    int use_line = 0;
    std::vector<Field> fields;
    long long limit = 0;  // address-space limit in bytes, 0 for none
};


[[noreturn]] void die(const std::string& msg)
{
    std::cerr << "e2e_runner: " << msg << "\n";
    std::exit(2);
}

std::vector<std::string> split_words(const std::string& s)
{
    std::istringstream in(s);
    std::vector<std::string> out;
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

std::string expand_escapes(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char c = s[++i];
            switch (c) {
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'n': out += '\n'; break;
            case '\\': out += '\\'; break;
            case '0': out += '\0'; break;
            default: out += '\\'; out += c; break;
            }
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string substitute(const std::string& line, int i)
{
    static const std::regex index_re(R"(\{\{i(?::(\d+))?\}\})");
    static const std::regex chars_re(R"(\{\{chars (\d+) (.)\}\})");
    std::string out;
    std::smatch m;
    std::string rest = line;
    while (std::regex_search(rest, m, index_re)) {
        out += m.prefix();
        std::string num = std::to_string(i);
        if (m[1].matched) {
            size_t w = std::stoul(m[1]);
            if (num.size() < w)
                num = std::string(w - num.size(), ' ') + num;
        }
        out += num;
        rest = m.suffix();
    }
    out += rest;
    rest = out;
    out.clear();
    while (std::regex_search(rest, m, chars_re)) {
        out += m.prefix();
        out += std::string(std::stoul(m[1]), m[2].str()[0]);
        rest = m.suffix();
    }
    return out + rest;
}

// Expands {{repeat}} blocks and placeholders of a section's lines.
std::vector<std::string> expand_lines(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::string& l = lines[k];
        if (l.rfind("{{repeat ", 0) == 0) {
            int n = std::atoi(l.c_str() + 9);
            size_t end = k + 1;
            while (end < lines.size() && lines[end] != "{{end}}")
                ++end;
            if (end == lines.size())
                die("{{repeat}} without {{end}}");
            for (int i = 0; i < n; ++i)
                for (size_t j = k + 1; j < end; ++j)
                    out.push_back(substitute(lines[j], i));
            k = end;
        } else {
            out.push_back(substitute(l, 0));
        }
    }
    return out;
}

const std::string Pilcrow = "\xC2\xB6";

bool ends_with_mark(const std::string& l)
{
    return l.size() >= Pilcrow.size() && l.compare(l.size() - Pilcrow.size(), Pilcrow.size(), Pilcrow) == 0;
}

std::string finish_section(const std::vector<std::string>& raw_lines, bool esc, bool noeol)
{
    std::vector<std::string> lines = expand_lines(raw_lines);
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();  // blank lines between cases; write a lone mark to keep one
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string l = lines[i];
        if (ends_with_mark(l))
            l.resize(l.size() - Pilcrow.size());
        if (esc) {
            text += expand_escapes(l);
            if (i + 1 < lines.size())
                text += '\n';
        } else {
            text += l;
            text += '\n';
        }
    }
    if (noeol && !text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

const std::regex field_name_re(R"([A-Za-z_][A-Za-z0-9_]*)");

// Placeholders the line expansion replaces; field names may not take their
// spellings.
bool is_line_placeholder(const std::string& inner)
{
    static const std::regex re(R"(i(:\d+)?|end|repeat \d+|chars \d+ .)");
    return std::regex_match(inner, re);
}

std::string field_value(std::vector<std::string> lines)
{
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    std::string value;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string l = lines[i];
        if (ends_with_mark(l))
            l.resize(l.size() - Pilcrow.size());
        value += (i == 0 ? "" : "\n") + l;
    }
    return value;
}

const Section* find_section(const Case& c, const std::string& kind)
{
    for (const Section& s : c.sections)
        if (s.kind == kind)
            return &s;
    return nullptr;
}

const std::string FrontEndBanner = "FRONT END PHASE COMPLETED";

// The length of the text up to and including the line after the first line
// that holds the front end's banner (its time line); none without a banner.
std::optional<size_t> front_end_length(const std::string& text)
{
    size_t at = text.find(FrontEndBanner);
    if (at == std::string::npos)
        return std::nullopt;
    size_t end = text.find('\n', at);
    if (end != std::string::npos)
        end = text.find('\n', end + 1);
    return end == std::string::npos ? text.size() : end + 1;
}

std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
        out.push_back(text.substr(from, nl - from));
    out.push_back(text.substr(from));
    return out;
}

// Reads a case file into its cases, filling each templated case from its
// template once the case is complete.
class CaseFileParser {
public:
    explicit CaseFileParser(std::string path) : path_(std::move(path)) {}

    std::vector<Case> parse()
    {
        std::ifstream in(path_, std::ios::binary);
        if (!in)
            die("cannot read " + path_);
        std::string line;
        while (std::getline(in, line)) {
            ++lineno_;
            if (line.rfind("=== ", 0) == 0)
                start_case(line.substr(4));
            else if (line.rfind("--- ", 0) == 0)
                start_section(line.substr(4));
            else if (open_ != Open::None)
                raw_.push_back(line);
            else if (!line.empty() && line[0] != '#')
                key_line(line);
        }
        finish_case();
        return std::move(cases_);
    }

private:
    enum class Open { None, Section, Field };

    [[noreturn]] void fail(int line, const std::string& msg) const
    {
        die(path_ + ":" + std::to_string(line) + ": " + msg);
    }

    Case& current()
    {
        if (!current_)
            fail(lineno_, "text outside a case");
        return *current_;
    }

    void start_case(const std::string& title)
    {
        finish_case();
        current_.emplace();
        current_->line = lineno_;
        is_template_ = title.rfind("template ", 0) == 0;
        current_->name = is_template_ ? title.substr(9) : title;
        if (is_template_ && !std::regex_match(current_->name, field_name_re))
            fail(lineno_, "bad template name " + current_->name);
    }

    void start_section(const std::string& header)
    {
        close_section();
        if (!current_)
            fail(lineno_, "section outside a case");
        Case& c = *current_;
        std::vector<std::string> w = split_words(header);
        if (w.empty())
            fail(lineno_, "section without a kind");
        Section s;
        s.kind = w[0];
        s.line = lineno_;
        size_t flags_from = 1;
        if (s.kind == "file" || s.kind == "expectfile" || s.kind == "nofile") {
            if (w.size() < 2)
                fail(lineno_, "section needs a file name");
            s.name = w[1];
            flags_from = 2;
        } else if (s.kind != "stdin" && s.kind != "stdout" && s.kind != "stderr" && s.kind != "run-stdout" &&
                   s.kind != "c-lines") {
            if (!std::regex_match(s.kind, field_name_re) || w.size() > 1)
                fail(lineno_, "unknown section " + header);
            add_field(s.kind, lineno_);
            open_ = Open::Field;
            return;
        }
        for (size_t i = flags_from; i < w.size(); ++i) {
            if (w[i] == "esc")
                s.esc = true;
            else if (w[i] == "noeol")
                s.noeol = true;
            else
                fail(lineno_, "unknown flag " + w[i]);
        }
        c.sections.push_back(s);
        open_ = Open::Section;
    }

    void close_section()
    {
        if (open_ == Open::Section)
            current_->sections.back().lines = std::move(raw_);
        else if (open_ == Open::Field)
            current_->fields.back().value = field_value(std::move(raw_));
        open_ = Open::None;
        raw_.clear();
    }

    // The settings, use: and NAME: value lines.  The run stage's keys hold
    // a '-', which field names cannot.
    void key_line(const std::string& line)
    {
        Case& c = current();
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            fail(lineno_, "unknown line: " + line);
        std::string key = line.substr(0, colon);
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        if (key == "args") {
            c.args = split_words(substitute(value, 0));
        } else if (key == "status") {
            c.status = status_value(key, value);
        } else if (key == "until") {
            c.until = until_value(value);
        } else if (key == "run-args") {
            c.run_args = split_words(substitute(value, 0));
        } else if (key == "run-status") {
            c.run_status = status_value(key, value);
        } else if (key == "c-file") {
            c.c_file = c_file_value(value);
        } else if (key == "probe") {
            c.probe = split_words(substitute(value, 0));
        } else if (!std::regex_match(key, field_name_re)) {
            fail(lineno_, "unknown line: " + line);
        } else if (key == "mask") {
            c.masks.push_back(value);
        } else if (key == "limit") {
            c.limit = parse_limit(value);
        } else if (key == "use") {
            if (is_template_)
                fail(lineno_, "a template cannot use another");
            if (templates_.count(value) == 0)
                fail(lineno_, "unknown template " + value);
            c.use = value;
            c.use_line = lineno_;
        } else {
            add_field(key, lineno_);
            c.fields.back().value = field_value({value});
        }
    }

    int status_value(const std::string& key, const std::string& value) const
    {
        static const std::regex number_re(R"(\d{1,3})");
        if (!std::regex_match(value, number_re) || std::stoi(value) > 255)
            fail(lineno_, key + ": needs an exit status from 0 to 255, not \"" + value + "\"");
        return std::stoi(value);
    }

    Until until_value(const std::string& value) const
    {
        if (value == "front-end")
            return Until::FrontEnd;
        if (value == "end")
            return Until::End;
        fail(lineno_, "until: needs front-end or end, not \"" + value + "\"");
    }

    // A plain file name in the case's directory, which cc can take as C.
    std::string c_file_value(const std::string& value) const
    {
        static const std::regex c_name_re(R"([A-Za-z0-9_][A-Za-z0-9_.]*\.c)");
        if (!std::regex_match(value, c_name_re))
            fail(lineno_, "c-file: needs a file name ending in .c, not \"" + value + "\"");
        return value;
    }

    // N, NK, NM or NG bytes.
    long long parse_limit(const std::string& value) const
    {
        static const std::regex re(R"((\d+)([KMG]?))");
        std::smatch m;
        if (!std::regex_match(value, m, re))
            fail(lineno_, "bad limit " + value);
        int shift = m[2] == "K" ? 10 : m[2] == "M" ? 20 : m[2] == "G" ? 30 : 0;
        return std::stoll(m[1]) << shift;
    }

    void add_field(const std::string& name, int line)
    {
        Case& c = current();
        if (is_line_placeholder(name))
            fail(line, "field name " + name + " is reserved");
        for (const Field& f : c.fields)
            if (f.name == name)
                fail(line, "field " + name + " given twice");
        c.fields.push_back(Field{name, "", line});
    }

    void finish_case()
    {
        close_section();
        if (!current_)
            return;
        Case c = std::move(*current_);
        current_.reset();
        if (is_template_) {
            check_template(c);
            std::string name = c.name;
            int line = c.line;
            if (!templates_.emplace(name, std::move(c)).second)
                fail(line, "template " + name + " defined twice");
            return;
        }
        if (!c.use.empty())
            fill_from_template(c, templates_.at(c.use));
        else if (!c.fields.empty())
            fail(c.fields.front().line, "field " + c.fields.front().name + " in a case that uses no template");
        for (Section& s : c.sections)
            s.text = finish_section(s.lines, s.esc, s.noeol);
        check_case(c);
        cases_.push_back(std::move(c));
    }

    // Every placeholder of a template is well formed and every default is used.
    void check_template(const Case& t) const
    {
        std::set<std::string> used;
        for (const Section& s : t.sections)
            for (size_t k = 0; k < s.lines.size(); ++k)
                fill_placeholders(s.lines[k], [&](const std::string& field, const std::string&) {
                    used.insert(field);
                    return std::string();
                }, s.line + 1 + static_cast<int>(k));
        for (const Field& f : t.fields)
            if (used.count(f.name) == 0)
                fail(f.line, "template " + t.name + " does not use its field " + f.name);
    }

    using FieldMap = std::map<std::string, const Field*>;

    // The case takes the template's args, status and masks unless it gives
    // its own (masks add up), and every template section that the case does
    // not give itself (same kind and file name), its fields filled in.
    void fill_from_template(Case& c, const Case& t) const
    {
        FieldMap fields;
        for (const Field& f : t.fields)
            fields[f.name] = &f;
        for (const Field& f : c.fields)
            fields[f.name] = &f;
        std::set<std::string> used;
        std::vector<Section> filled;
        for (const Section& s : t.sections) {
            bool overridden = std::any_of(c.sections.begin(), c.sections.end(), [&](const Section& o) {
                return o.kind == s.kind && o.name == s.name;
            });
            if (!overridden)
                filled.push_back(fill_section(s, fields, used, c, t));
        }
        for (const Field& f : c.fields)
            if (used.count(f.name) == 0)
                fail(f.line, "template " + t.name + " does not use field " + f.name);
        c.sections.insert(c.sections.begin(), filled.begin(), filled.end());
        inherit(c.args, t.args);
        inherit(c.status, t.status);
        inherit(c.until, t.until);
        inherit(c.run_args, t.run_args);
        inherit(c.run_status, t.run_status);
        inherit(c.c_file, t.c_file);
        inherit(c.probe, t.probe);
        if (c.limit == 0)
            c.limit = t.limit;
        c.masks.insert(c.masks.begin(), t.masks.begin(), t.masks.end());
    }

    template <class T>
    static void inherit(std::optional<T>& own, const std::optional<T>& from_template)
    {
        if (!own)
            own = from_template;
    }

    // Settings that a complete case cannot hold together.  An expected
    // stdout cut at the front end's lines must end there: more lines would
    // silently go uncompared.
    void check_case(const Case& c) const
    {
        auto fail_case = [&](const std::string& msg) { fail(c.line, "case " + c.name + ": " + msg); };
        if (c.until == Until::FrontEnd) {
            if (c.status)
                fail_case("status: is not compared with until: front-end");
            for (const Section& s : c.sections) {
                if (s.kind != "stdout")
                    continue;
                std::optional<size_t> cut = front_end_length(s.text);
                if (!cut)
                    fail_case("until: front-end, but the expected stdout has no line with \"" + FrontEndBanner +
                              "\"");
                if (*cut != s.text.size())
                    fail_case("until: front-end, but the expected stdout goes on past the line after \"" +
                              FrontEndBanner + "\"");
            }
        }
        bool runs = find_section(c, "run-stdout") != nullptr;
        if (!runs && (c.run_args || c.run_status || c.probe))
            fail_case("run-args:, run-status: and probe: need a --- run-stdout section");
        if (!runs && !find_section(c, "c-lines") && c.c_file)
            fail_case("c-file: needs a --- run-stdout or a --- c-lines section");
    }

    // A template section with the case's fields in place; a multi-line
    // value makes as many lines.
    Section fill_section(const Section& s, const FieldMap& fields, std::set<std::string>& used, const Case& c,
                         const Case& t) const
    {
        Section out = s;
        out.lines.clear();
        for (size_t k = 0; k < s.lines.size(); ++k) {
            int at = s.line + 1 + static_cast<int>(k);
            std::string text = fill_placeholders(s.lines[k], [&](const std::string& name, const std::string& helper) {
                auto f = fields.find(name);
                if (f == fields.end())
                    fail(c.line, "case " + c.name + ": template " + t.name + " line " + std::to_string(at) +
                                     " needs field " + name);
                used.insert(name);
                const std::string& v = f->second->value;
                if (helper == "len")
                    return std::to_string(v.size());
                if (helper == "count")
                    return std::to_string(split_words(v).size());
                return v;
            }, at);
            for (std::string& l : split_lines(text))
                out.lines.push_back(std::move(l));
        }
        return out;
    }

    // Replaces each {{NAME}}, {{len NAME}} and {{count NAME}} of a template
    // line by what value(NAME, helper) gives; the line placeholders stay.
    template <class ValueOf>
    std::string fill_placeholders(const std::string& line, ValueOf value, int at) const
    {
        static const std::regex any_re(R"(\{\{([^{}]*)\}\})");
        static const std::regex field_re(R"((?:(len|count) )?([A-Za-z_][A-Za-z0-9_]*))");
        std::string out;
        std::smatch m, f;
        std::string rest = line;
        while (std::regex_search(rest, m, any_re)) {
            out += m.prefix();
            std::string inner = m[1];
            if (is_line_placeholder(inner))
                out += m[0];
            else if (std::regex_match(inner, f, field_re))
                out += value(f[2].str(), f[1].str());
            else
                fail(at, "unknown placeholder " + m[0].str());
            rest = m.suffix();
        }
        return out + rest;
    }

    std::string path_;
    int lineno_ = 0;
    std::vector<Case> cases_;
    std::map<std::string, Case> templates_;
    std::optional<Case> current_;
    bool is_template_ = false;
    Open open_ = Open::None;
    std::vector<std::string> raw_;
};

void write_file(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << text;
    if (!out)
        die("cannot write " + p.string());
}

std::string read_file(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string apply_masks(std::string text, const std::vector<std::string>& masks)
{
    static const std::regex exec_re(R"(execution time is -?\d+ ms)");
    static const std::regex run_time_re(R"(execution time in ms -?\d+)");
    static const std::regex compile_re(R"(COMPILATION TIME WAS .* SECONDS)");
    text = std::regex_replace(text, exec_re, "execution time is # ms");
    text = std::regex_replace(text, run_time_re, "execution time in ms #");
    text = std::regex_replace(text, compile_re, "COMPILATION TIME WAS # SECONDS");
    for (const std::string& m : masks)
        text = std::regex_replace(text, std::regex(m), "#");
    return text;
}

// A program run's end: its exit status, or the signal that killed it.
struct Outcome {
    int status = 0;
    int signal = 0;

    std::string text() const
    {
        return signal != 0 ? "killed by signal " + std::to_string(signal) : "exit status " + std::to_string(status);
    }
};

// No program of a case may run longer than this; a generated loop that
// never ends is killed by SIGALRM.
constexpr unsigned RunSeconds = 120;

// Set by --sanitized: address-space limits are not applied.
bool sanitized_build = false;

// In the child: limits its address space to `bytes` (none for 0).
void apply_limit(long long bytes)
{
    if (bytes == 0 || sanitized_build)
        return;
    struct rlimit lim;
    lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(bytes);
    if (setrlimit(RLIMIT_AS, &lim) != 0)
        _exit(127);
}

// Runs the program in dir, found on PATH when its name has no '/'.
Outcome run(const std::string& program, const std::vector<std::string>& args, const fs::path& dir,
            const fs::path& in, const fs::path& out, const fs::path& err, long long limit = 0)
{
    pid_t pid = fork();
    if (pid < 0)
        die("fork failed");
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        int fi = open(in.c_str(), O_RDONLY);
        int fo = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int fe = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fi < 0 || fo < 0 || fe < 0)
            _exit(127);
        dup2(fi, 0);
        dup2(fo, 1);
        dup2(fe, 2);
        apply_limit(limit);
        std::vector<char*> argv;
        std::string shown = fs::path(program).filename().string();
        argv.push_back(shown.data());
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        alarm(RunSeconds);
        execvp(program.c_str(), argv.data());
        _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    if (WIFSIGNALED(st))
        return Outcome{128 + WTERMSIG(st), WTERMSIG(st)};
    return Outcome{WEXITSTATUS(st), 0};
}

void show_diff(const std::string& what, const std::string& want, const std::string& got)
{
    std::cout << "  " << what << " differs.\n  --- expected ---\n" << want << (want.empty() || want.back() != '\n' ? "<no line end>\n" : "")
              << "  --- actual ---\n" << got << (got.empty() || got.back() != '\n' ? "<no line end>\n" : "");
    std::istringstream a(want), b(got);
    std::string la, lb;
    for (int n = 1;; ++n) {
        bool ha = static_cast<bool>(std::getline(a, la));
        bool hb = static_cast<bool>(std::getline(b, lb));
        if (!ha && !hb)
            break;
        if (!ha || !hb || la != lb) {
            std::cout << "  first difference at line " << n << ":\n    want [" << (ha ? la : "<none>") << "]\n    got  ["
                      << (hb ? lb : "<none>") << "]\n";
            break;
        }
    }
}

// What the runner was given for the run stage: the C compiler, its flags,
// the runtime headers' directory and the runtime library.
struct Toolchain {
    std::string cc;
    std::vector<std::vector<std::string>> cflags;  // one set per build of a program
    std::string include;
    std::string runtime;
    std::string probe;  // the probe's C source

    bool complete() const { return !cc.empty() && !include.empty() && !runtime.empty(); }
};

std::set<fs::path> c_files_in(const fs::path& dir)
{
    std::set<fs::path> out;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".c")
            out.insert(e.path().filename());
    return out;
}

// One case's run: kavc, then the run stage if the case asks for it.  Each
// failure is reported under the case's FAIL line.
class CaseRun {
public:
    CaseRun(const Case& c, const std::string& kavc, const Toolchain& tools, const fs::path& work)
        : c_(c), kavc_(kavc), tools_(tools), dir_(work / c.name), io_(work / (c.name + ".io"))
    {
    }

    bool run_all()
    {
        fs::remove_all(dir_);
        fs::remove_all(io_);
        fs::create_directories(dir_);
        fs::create_directories(io_);
        std::string stdin_text;
        for (const Section& s : c_.sections) {
            if (s.kind == "file")
                write_file(dir_ / s.name, s.text);
            else if (s.kind == "stdin")
                stdin_text = s.text;
        }
        write_file(io_ / "stdin", stdin_text);
        std::set<fs::path> case_c_files = c_files_in(dir_);
        run_kavc();
        if (find_section(c_, "c-lines") || find_section(c_, "run-stdout")) {
            std::optional<fs::path> c_file = c_file_of(case_c_files);
            if (c_file) {
                check_c_lines(*c_file);
                build_and_run(*c_file);
            }
        }
        return ok_;
    }

private:
    void fail(const std::string& why)
    {
        if (ok_)
            std::cout << "FAIL " << c_.name << " (line " << c_.line << ")\n";
        ok_ = false;
        if (!why.empty())
            std::cout << "  " << why << "\n";
    }

    void compare(const std::string& what, const std::string& want, const std::string& got)
    {
        if (want != got) {
            fail("");
            show_diff(what, want, got);
        }
    }

    static std::string shown_stderr(const std::string& err)
    {
        return err.empty() ? "" : "; stderr:\n" + err;
    }

    // kavc's stdout and status, or with until: front-end its stdout up to
    // the front end's time line; then the files it must or must not leave.
    void run_kavc()
    {
        static const std::vector<std::string> default_args{"ws.vuk"};
        Outcome got = run(kavc_, c_.args.value_or(default_args), dir_, io_ / "stdin", io_ / "stdout", io_ / "stderr", c_.limit);
        std::string out = apply_masks(read_file(io_ / "stdout"), c_.masks);
        std::string err = read_file(io_ / "stderr");
        bool front_end_only = c_.until == Until::FrontEnd;
        if (front_end_only) {
            std::optional<size_t> cut = front_end_length(out);
            if (cut)
                out.resize(*cut);
            else
                fail("kavc: stdout has no line with \"" + FrontEndBanner + "\"");
        }
        bool stdout_given = false;
        for (const Section& s : c_.sections) {
            if (s.kind == "stdout") {
                stdout_given = true;
                compare("stdout", apply_masks(s.text, c_.masks), out);
            } else if (s.kind == "stderr") {
                compare("stderr", s.text, err);
            } else if (s.kind == "expectfile") {
                if (!fs::exists(dir_ / s.name))
                    fail("file " + s.name + " was not written");
                else
                    compare("file " + s.name, s.text, read_file(dir_ / s.name));
            } else if (s.kind == "nofile") {
                if (fs::exists(dir_ / s.name))
                    fail("file " + s.name + " must not exist");
            }
        }
        if (!stdout_given)
            fail("case gives no expected stdout");
        // Past the front end kavc may stop with any status, but it must not
        // crash, nor report through stderr (a sanitizer would).
        if (front_end_only) {
            if (got.signal != 0 || (!find_section(c_, "stderr") && !err.empty()))
                fail("kavc: " + got.text() + " past the front end" + shown_stderr(err));
        } else if (got.status != c_.status.value_or(0) || got.signal != 0) {
            fail(got.text() + ", expected " + std::to_string(c_.status.value_or(0)) + shown_stderr(err));
        }
    }

    // The C file named by c-file:, else the one that kavc's run wrote.
    std::optional<fs::path> c_file_of(const std::set<fs::path>& case_c_files)
    {
        if (c_.c_file) {
            if (fs::is_regular_file(dir_ / *c_.c_file))
                return fs::path(*c_.c_file);
            fail("c-file: " + *c_.c_file + " does not exist");
            return std::nullopt;
        }
        std::vector<std::string> written;
        for (const fs::path& p : c_files_in(dir_))
            if (case_c_files.count(p) == 0)
                written.push_back(p.string());
        if (written.size() == 1)
            return fs::path(written[0]);
        if (written.empty()) {
            fail("kavc wrote no C file, and the case checks one");
        } else {
            std::string names;
            for (const std::string& n : written)
                names += " " + n;
            fail("kavc wrote several C files (" + names.substr(1) + "); name one with c-file:");
        }
        return std::nullopt;
    }

    // Each line of the case's c-lines is a whole line of the C file, each
    // found after the one before.
    void check_c_lines(const fs::path& c_file)
    {
        const Section* want = find_section(c_, "c-lines");
        if (!want || want->text.empty())
            return;
        std::vector<std::string> have = split_lines(read_file(dir_ / c_file));
        size_t from = 0;  // the first line of the C file not yet matched
        std::vector<std::string> wanted = split_lines(want->text);
        if (!want->text.empty() && want->text.back() == '\n')
            wanted.pop_back();
        for (size_t k = 0; k < wanted.size(); ++k) {
            auto at = std::find(have.begin() + static_cast<std::ptrdiff_t>(from), have.end(), wanted[k]);
            if (at != have.end()) {
                from = static_cast<size_t>(at - have.begin()) + 1;
                continue;
            }
            bool earlier = std::find(have.begin(), have.begin() + static_cast<std::ptrdiff_t>(from), wanted[k]) !=
                           have.begin() + static_cast<std::ptrdiff_t>(from);
            fail("c-lines: line " + std::to_string(k + 1) + " [" + wanted[k] + "] is not in " + c_file.string() +
                 (k == 0 ? "" : " after its line " + std::to_string(from)) +
                 (earlier ? " (it stands before)" : ""));
            return;
        }
    }

    // Compiles the C file against the runtime with each set of flags, runs
    // each program on the case's files and compares its stdout and exit
    // status.
    void build_and_run(const fs::path& c_file)
    {
        const Section* want = find_section(c_, "run-stdout");
        if (!want)
            return;
        if (tools_.cflags.empty()) {
            build_and_run(c_file, *want, {}, "");
            return;
        }
        for (const std::vector<std::string>& flags : tools_.cflags) {
            std::string named;
            if (tools_.cflags.size() > 1)
                for (const std::string& f : flags)
                    named += (named.empty() ? " (cflags " : " ") + f;
            build_and_run(c_file, *want, flags, named.empty() ? "" : named + ")");
        }
    }

    // One build and run; `flags_named` tells the failure which build it is.
    void build_and_run(const fs::path& c_file, const Section& wanted, const std::vector<std::string>& flags,
                       const std::string& flags_named)
    {
        std::string program = c_file.stem().string();
        std::vector<std::string> cc_args = flags;
        for (const std::string& a : {"-I" + tools_.include, c_file.string(), tools_.runtime, std::string("-lm"),
                                     std::string("-o"), (io_ / program).string()})
            cc_args.push_back(a);
        if (c_.probe) {
            if (tools_.probe.empty()) {
                fail("probe: the runner was given no --probe");
                return;
            }
            std::string items;
            for (const std::string& w : *c_.probe)
                items += w;
            for (const std::string& a : {tools_.probe, "-DKAV_PROBE=" + items, std::string("-Wl,--wrap=free")})
                cc_args.push_back(a);
        }
        Outcome built = run(tools_.cc, cc_args, dir_, io_ / "stdin", io_ / "cc.stdout", io_ / "cc.stderr");
        if (built.status != 0 || built.signal != 0) {
            fail("cc" + flags_named + ": " + built.text() + " on " + c_file.string() + ":\n" + read_file(io_ / "cc.stdout") +
                 read_file(io_ / "cc.stderr"));
            return;
        }
        write_file(io_ / "run.stdin", "");
        Outcome got = run((io_ / program).string(), c_.run_args.value_or(std::vector<std::string>{}), dir_,
                          io_ / "run.stdin", io_ / "run.stdout", io_ / "run.stderr");
        std::string err = read_file(io_ / "run.stderr");
        compare("run stdout" + flags_named, apply_masks(wanted.text, c_.masks),
                apply_masks(read_file(io_ / "run.stdout"), c_.masks));
        int status = c_.run_status.value_or(0);
        if (got.status != status || got.signal != 0)
            fail("run" + flags_named + ": " + got.text() + ", expected " + std::to_string(status) + shown_stderr(err));
    }

    const Case& c_;
    const std::string& kavc_;
    const Toolchain& tools_;
    fs::path dir_, io_;
    bool ok_ = true;
};

}  // namespace

int main(int argc, char** argv)
{
    std::string kavc;
    fs::path work;
    Toolchain tools;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool has_value = i + 1 < argc;
        if (a == "--kavc" && has_value)
            kavc = fs::absolute(argv[++i]).string();
        else if (a == "--work" && has_value)
            work = fs::absolute(argv[++i]);
        else if (a == "--cc" && has_value)
            tools.cc = argv[++i];
        else if (a == "--cflags" && has_value)
            tools.cflags.push_back(split_words(argv[++i]));
        else if (a == "--include" && has_value)
            tools.include = fs::absolute(argv[++i]).string();
        else if (a == "--runtime" && has_value)
            tools.runtime = fs::absolute(argv[++i]).string();
        else if (a == "--probe" && has_value)
            tools.probe = fs::absolute(argv[++i]).string();
        else if (a == "--sanitized")
            sanitized_build = true;
        else
            files.push_back(a);
    }
    if (kavc.empty() || work.empty() || files.empty())
        die("usage: e2e_runner --kavc PROGRAM --work DIR [--cc CC --cflags FLAGS --include DIR --runtime LIB [--probe C]] [--sanitized] "
            "CASEFILE...");
    std::vector<std::pair<fs::path, std::vector<Case>>> tables;
    for (const std::string& f : files) {
        tables.emplace_back(work / fs::path(f).stem(), CaseFileParser(f).parse());
        for (const Case& c : tables.back().second)
            if (find_section(c, "run-stdout") && !tools.complete())
                die(f + ":" + std::to_string(c.line) + ": case " + c.name +
                    " has a run stage, and the runner was given no --cc, --include or --runtime");
    }
    int failed = 0, total = 0;
    for (const auto& [sub, cases] : tables)
        for (const Case& c : cases) {
            ++total;
            if (!CaseRun(c, kavc, tools, sub).run_all())
                ++failed;
        }
    std::cout << (total - failed) << " of " << total << " cases passed\n";
    return failed == 0 ? 0 : 1;
}
