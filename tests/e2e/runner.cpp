// End-to-end case runner.
//
// A case file holds a table of cases.  Each case names the files it needs
// (a workspace, argument files), the command line and standard input of
// kavc, and what must come out: standard output, optionally standard
// error, the exit status, and files that must or must not exist after the
// run.  The runner makes a fresh directory per case, runs kavc there and
// compares.  The elapsed-time figures are masked everywhere; a case may
// mask more with "mask:" lines (each with a reason beside it).  The
// program is started under its bare file name, as a user would type it.
//
// Case file syntax:
//   # comment                       (outside sections)
//   === NAME                        starts a case
//   args: WORD...                   kavc's arguments (default: ws.vuk)
//   status: N                       expected exit status (default 0)
//   mask: REGEX                     matches are replaced by '#'
//   --- file NAME [esc] [noeol]     a file written before the run
//   --- stdin [esc] [noeol]         standard input
//   --- stdout [esc] [noeol]        expected standard output
//   --- stderr [esc] [noeol]        expected standard error (checked if given)
//   --- expectfile NAME [esc] [noeol]  a file the run must leave, with content
//   --- nofile NAME                 a file the run must not leave
// Section text runs to the next "---" or "===" line, without the empty
// lines that end it.  A line ending in the character U+00B6 has it removed
// (it marks trailing blanks, or an empty line that counts).  With "esc",
// \t \r \n \\ are expanded and no line end is added after the last line;
// with "noeol" the last line end is dropped.  Lines "{{repeat N}}" and
// "{{end}}" repeat the lines between them with {{i}} (or {{i:W}}, right
// aligned in W columns) the repetition number from 0; {{chars N C}} stands
// for N copies of the character C.
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Section {
    std::string kind;  // file stdin stdout stderr expectfile nofile
    std::string name;
    std::string text;
};

struct Case {
    std::string name;
    int line = 0;
    std::vector<std::string> args{"ws.vuk"};
    int status = 0;
    std::vector<std::string> masks;
    std::vector<Section> sections;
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

std::string finish_section(const std::vector<std::string>& raw_lines, bool esc, bool noeol)
{
    std::vector<std::string> lines = expand_lines(raw_lines);
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();  // blank lines between cases; write a lone mark to keep one
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string l = lines[i];
        if (l.size() >= Pilcrow.size() && l.compare(l.size() - Pilcrow.size(), Pilcrow.size(), Pilcrow) == 0)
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

std::vector<Case> parse_cases(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        die("cannot read " + path);
    std::vector<Case> cases;
    std::string line;
    int lineno = 0;
    Section* open = nullptr;
    std::vector<std::string> body;
    bool esc = false, noeol = false;

    auto close_section = [&]() {
        if (open != nullptr)
            open->text = finish_section(body, esc, noeol);
        open = nullptr;
        body.clear();
    };

    while (std::getline(in, line)) {
        ++lineno;
        if (line.rfind("=== ", 0) == 0) {
            close_section();
            Case c;
            c.name = line.substr(4);
            c.line = lineno;
            cases.push_back(c);
            continue;
        }
        if (line.rfind("--- ", 0) == 0) {
            close_section();
            if (cases.empty())
                die(path + ":" + std::to_string(lineno) + ": section outside a case");
            std::vector<std::string> w = split_words(line.substr(4));
            Section s;
            s.kind = w.at(0);
            size_t flags_from = 1;
            if (s.kind == "file" || s.kind == "expectfile" || s.kind == "nofile") {
                if (w.size() < 2)
                    die(path + ":" + std::to_string(lineno) + ": section needs a file name");
                s.name = w[1];
                flags_from = 2;
            } else if (s.kind != "stdin" && s.kind != "stdout" && s.kind != "stderr") {
                die(path + ":" + std::to_string(lineno) + ": unknown section " + s.kind);
            }
            esc = noeol = false;
            for (size_t i = flags_from; i < w.size(); ++i) {
                if (w[i] == "esc")
                    esc = true;
                else if (w[i] == "noeol")
                    noeol = true;
                else
                    die(path + ":" + std::to_string(lineno) + ": unknown flag " + w[i]);
            }
            cases.back().sections.push_back(s);
            open = &cases.back().sections.back();
            continue;
        }
        if (open != nullptr) {
            body.push_back(line);
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        if (cases.empty())
            die(path + ":" + std::to_string(lineno) + ": text outside a case");
        Case& c = cases.back();
        if (line.rfind("args:", 0) == 0)
            c.args = split_words(substitute(line.substr(5), 0));
        else if (line.rfind("status:", 0) == 0)
            c.status = std::atoi(line.c_str() + 7);
        else if (line.rfind("mask:", 0) == 0) {
            std::string re = line.substr(5);
            size_t b = re.find_first_not_of(' ');
            c.masks.push_back(b == std::string::npos ? "" : re.substr(b));
        } else
            die(path + ":" + std::to_string(lineno) + ": unknown line: " + line);
    }
    close_section();
    return cases;
}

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
    static const std::regex compile_re(R"(COMPILATION TIME WAS .* SECONDS)");
    text = std::regex_replace(text, exec_re, "execution time is # ms");
    text = std::regex_replace(text, compile_re, "COMPILATION TIME WAS # SECONDS");
    for (const std::string& m : masks)
        text = std::regex_replace(text, std::regex(m), "#");
    return text;
}

// Runs the program in dir; returns the exit status (128 + signal if killed).
int run(const std::string& program, const std::vector<std::string>& args, const fs::path& dir,
        const fs::path& in, const fs::path& out, const fs::path& err)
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
        std::vector<char*> argv;
        std::string shown = fs::path(program).filename().string();
        argv.push_back(shown.data());
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    if (WIFEXITED(st))
        return WEXITSTATUS(st);
    return 128 + WTERMSIG(st);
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

bool run_case(const Case& c, const std::string& kavc, const fs::path& work)
{
    fs::path dir = work / c.name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string stdin_text;
    for (const Section& s : c.sections) {
        if (s.kind == "file")
            write_file(dir / s.name, s.text);
        else if (s.kind == "stdin")
            stdin_text = s.text;
    }
    fs::path io = work / (c.name + ".io");
    fs::create_directories(io);
    write_file(io / "stdin", stdin_text);
    int status = run(kavc, c.args, dir, io / "stdin", io / "stdout", io / "stderr");
    std::string out = apply_masks(read_file(io / "stdout"), c.masks);
    std::string err = read_file(io / "stderr");

    bool ok = true;
    auto fail = [&](const std::string& why) {
        if (ok)
            std::cout << "FAIL " << c.name << " (line " << c.line << ")\n";
        ok = false;
        if (!why.empty())
            std::cout << "  " << why << "\n";
    };
    bool stdout_given = false;
    for (const Section& s : c.sections) {
        if (s.kind == "stdout") {
            stdout_given = true;
            std::string want = apply_masks(s.text, c.masks);
            if (want != out) {
                fail("");
                show_diff("stdout", want, out);
            }
        } else if (s.kind == "stderr") {
            if (s.text != err) {
                fail("");
                show_diff("stderr", s.text, err);
            }
        } else if (s.kind == "expectfile") {
            if (!fs::exists(dir / s.name)) {
                fail("file " + s.name + " was not written");
            } else {
                std::string got = read_file(dir / s.name);
                if (got != s.text) {
                    fail("");
                    show_diff("file " + s.name, s.text, got);
                }
            }
        } else if (s.kind == "nofile") {
            if (fs::exists(dir / s.name))
                fail("file " + s.name + " must not exist");
        }
    }
    if (!stdout_given)
        fail("case gives no expected stdout");
    if (status != c.status)
        fail("exit status " + std::to_string(status) + ", expected " + std::to_string(c.status) +
             (err.empty() ? "" : "; stderr:\n" + err));
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string kavc;
    fs::path work;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--kavc" && i + 1 < argc)
            kavc = fs::absolute(argv[++i]).string();
        else if (a == "--work" && i + 1 < argc)
            work = fs::absolute(argv[++i]);
        else
            files.push_back(a);
    }
    if (kavc.empty() || work.empty() || files.empty())
        die("usage: e2e_runner --kavc PROGRAM --work DIR CASEFILE...");
    int failed = 0, total = 0;
    for (const std::string& f : files) {
        fs::path sub = work / fs::path(f).stem();
        for (const Case& c : parse_cases(f)) {
            ++total;
            if (!run_case(c, kavc, sub))
                ++failed;
        }
    }
    std::cout << (total - failed) << " of " << total << " cases passed\n";
    return failed == 0 ? 0 : 1;
}
