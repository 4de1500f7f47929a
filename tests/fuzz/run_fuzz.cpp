// Whole runs on antenna directories unpacked from the fuzz input.
//
// The input is the text of ANTPAR.TXT, followed by any number of files, each
// introduced by a line "@@@NAME":
//
//     PATHLEN       0   0.2500000000
//     HEIGHT        5   2.0000000000
//     @@@0000.DAT
//     140.0 0 -20.672 dB 93.09 deg
//     @@@000h005m.dat
//     ...
//
// An input that begins with "@@@" has no ANTPAR.TXT. A name is 1 to 12
// characters of letters, digits and ".:;<=>?_-"; a first "/" makes it a
// directory, "|" a FIFO, "!" a file without write permission (a read-only
// CMPLXAMP.TXT, say). Each input runs in-process in a fresh folder, with "ANT"
// and some Enter keys on the console. After the run:
//   - the console ends with "OK" or with one of the program's messages or
//     run-time error reports;
//   - every file that was there has its bytes and its modification time;
//   - CMPLXAMP.TXT is written only by a run that ends with "OK", and is then
//     well formed by columns, with the counts of the console's SAVING line;
//   - nothing else appeared, in the antenna directory or around it.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fuzz_support.hpp"
#include "kolva/driver.hpp"
#include "textio/console.hpp"

namespace {

namespace fs = std::filesystem;

enum class Kind { file, read_only_file, directory, fifo };

struct Entry {
    std::string name;
    Kind kind = Kind::file;
    std::string bytes;
};

bool name_character(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c != '\0' && std::strchr(".:;<=>?_-", c) != nullptr);
}

std::vector<Entry> unpack(std::string_view input) {
    std::vector<Entry> entries;
    std::set<std::string> names;
    auto add = [&](Entry e) {
        if (entries.size() < 12 && names.insert(e.name).second) entries.push_back(std::move(e));
    };
    const std::string_view marker = "@@@";
    // The sections: [start of a line holding the marker, next such line).
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < input.size(); ++at) {
        if ((at == 0 || input[at - 1] == '\n') && input.substr(at, 3) == marker)
            starts.push_back(at);
    }
    const std::size_t first = starts.empty() ? input.size() : starts.front();
    if (first > 0) add({"ANTPAR.TXT", Kind::file, std::string(input.substr(0, first))});
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : input.size();
        std::string_view section = input.substr(starts[i] + 3, end - starts[i] - 3);
        const std::size_t lf = section.find('\n');
        std::string_view name = section.substr(0, lf);
        section = lf == std::string_view::npos ? std::string_view{} : section.substr(lf + 1);
        if (!name.empty() && name.back() == '\r') name.remove_suffix(1);
        Kind kind = Kind::file;
        if (!name.empty() && (name[0] == '/' || name[0] == '|' || name[0] == '!')) {
            kind = name[0] == '/'   ? Kind::directory
                   : name[0] == '|' ? Kind::fifo
                                    : Kind::read_only_file;
            name.remove_prefix(1);
        }
        if (name.empty() || name.size() > 12 || name == "." || name == "..") continue;
        if (!std::all_of(name.begin(), name.end(), name_character)) continue;
        add({std::string(name), kind, std::string(section)});
    }
    return entries;
}

struct Stamp {
    std::string bytes;
    struct timespec modified {};
};

Stamp stamp(const std::string& path) {
    Stamp s;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) fuzz::fail("an input file is gone", path);
    s.modified = st.st_mtim;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) fuzz::fail("an input file cannot be read", path);
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.bytes.append(buf, n);
    std::fclose(f);
    return s;
}

std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) fuzz::fail("a folder of the run is gone", dir);
    while (const dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.insert(n);
    }
    ::closedir(d);
    return names;
}

std::vector<std::string> split_records(std::string_view text, const char* what) {
    std::vector<std::string> out;
    while (!text.empty()) {
        const auto lf = text.find('\n');
        if (lf == std::string_view::npos || lf == 0 || text[lf - 1] != '\r')
            fuzz::fail(what, "a record without CR LF");
        out.emplace_back(text.substr(0, lf - 1));
        text.remove_prefix(lf + 1);
    }
    return out;
}

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

int count_field(std::string_view text) {
    // I5 or I4: blanks, then digits.
    const auto digits = text.find_first_not_of(' ');
    if (digits == std::string_view::npos) return -1;
    int n = 0;
    for (const char c : text.substr(digits)) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// F15.10: blanks, an optional minus, digits (none for a value below 1 that
// lost its zero), the point and ten digits; or fifteen asterisks.
bool is_f15_10(std::string_view f) {
    if (f.size() != 15) return false;
    if (f == "***************") return true;
    std::size_t i = f.find_first_not_of(' ');
    if (i == std::string_view::npos) return false;
    if (f[i] == '-') ++i;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i;
    if (i != 4 || f[i] != '.') return false;
    for (std::size_t k = 5; k < 15; ++k)
        if (f[k] < '0' || f[k] > '9') return false;
    return true;
}

// Five F15.10 fields per record, `values` of them in all.
void check_numbers(const std::vector<std::string>& recs, std::size_t& r, int values,
                   const char* what) {
    if (values == 0) {
        fuzz::require(recs[r++].empty(), what, "an empty list is one empty record");
        return;
    }
    for (int left = values; left > 0; left -= 5) {
        const std::string& rec = recs[r++];
        const auto fields = static_cast<std::size_t>(std::min(left, 5));
        fuzz::require(rec.size() == 15 * fields, what, rec);
        for (std::size_t k = 0; k < fields; ++k)
            fuzz::require(is_f15_10(std::string_view(rec).substr(15 * k, 15)), what, rec);
    }
}

void check_output_file(const std::string& text, int series, int frequencies) {
    fuzz::require(text.find("nan") == std::string::npos && text.find("inf") == std::string::npos,
                  "CMPLXAMP.TXT holds nan or inf");
    const auto recs = split_records(text, "CMPLXAMP.TXT: record ends");
    const auto S = static_cast<std::size_t>(series);
    const auto F = static_cast<std::size_t>(frequencies);
    const std::size_t expected =
        2 + F * (1 + (2 * S + 4) / 5) + 2 + 2 * std::max<std::size_t>(1, (S + 4) / 5);
    fuzz::require(recs.size() == expected, "CMPLXAMP.TXT: number of records");
    char counts[16];
    std::snprintf(counts, sizeof counts, "%5d%5d%5d", series, frequencies, 3);
    fuzz::require(recs[0] == counts, "CMPLXAMP.TXT: counts record", recs[0]);
    fuzz::require(recs[1] == "ANT", "CMPLXAMP.TXT: directory name record", recs[1]);
    std::size_t r = 2;
    for (int j = 0; j < frequencies; ++j) {
        const std::string& head = recs[r++];
        fuzz::require(head.size() == 20 && is_f15_10(std::string_view(head).substr(0, 15)) &&
                          head.substr(15) == "  MHz",
                      "CMPLXAMP.TXT: frequency record", head);
        check_numbers(recs, r, 2 * series, "CMPLXAMP.TXT: amplitudes");
    }
    fuzz::require(recs[r++] == "ANGLE VALUES:", "CMPLXAMP.TXT: ANGLE VALUES:");
    check_numbers(recs, r, series, "CMPLXAMP.TXT: angles");
    fuzz::require(recs[r++] == "HEIGHT VALUES:", "CMPLXAMP.TXT: HEIGHT VALUES:");
    check_numbers(recs, r, series, "CMPLXAMP.TXT: heights");
}

// How the console says the run ended: true for "OK". Fails unless the last
// record is the end of a complete run, one of the program's messages, or a
// run-time error report of a kind that these directories can cause.
bool ended_ok(const std::vector<std::string>& recs, int& series, int& frequencies) {
    fuzz::require(recs.size() >= 26, "the console lacks the help text");
    fuzz::require(recs[24] == " ENTER NAME OF DIRECTORY TO PROCESS:", "the prompt", recs[24]);
    const std::string& last = recs.back();
    if (last == "OK") {
        fuzz::require(recs.size() >= 29, "OK without the SAVING lines");
        const std::string& saving = recs[recs.size() - 2];
        fuzz::require(saving.size() == 46 && starts_with(saving, " SAVING") &&
                          saving.substr(11, 19) == " SERIES MEASURED AT" &&
                          saving.substr(34) == " FREQUENCIES",
                      "the SAVING line", saving);
        series = count_field(std::string_view(saving).substr(7, 4));
        frequencies = count_field(std::string_view(saving).substr(30, 4));
        fuzz::require(series >= 0 && series <= 100 && frequencies >= 0 && frequencies <= 100 &&
                          (frequencies == 0 || series > 0),
                      "the counts of the SAVING line", saving);
        // The blank line follows the pause text when a pause came last.
        const std::string& blank = recs[recs.size() - 4];
        fuzz::require(recs[recs.size() - 3] == "ANT" &&
                          (blank == " " || blank == "Press enter to continue "),
                      "the lines in front of SAVING");
        return true;
    }
    for (const char* message :
         {"COULD NOT FIND FILE:", "PATHLEN parameter missing in ", "HEIGHT parameter missing in ",
          "HEIGHT step is negative in ", "Too many files (angles) MAXAZ=",
          "Too many frequencies MAXFRQ=", "List of frequencies differs in: ", "LINE NUMBER IS ",
          "No reference for angle"}) {
        if (starts_with(last, message)) return false;
    }
    // A run-time error report: its line, then the statement trace.
    std::size_t at = recs.size() - 1;
    while (at > 0 && (starts_with(recs[at], " - Called from line ") ||
                      starts_with(recs[at], " - Executing line ")))
        --at;
    fuzz::require(at < recs.size() - 1 && starts_with(recs[at + 1], " - Executing line "),
                  "the run ends with neither OK, a message nor a report", last);
    // After a pause the report follows the pause text on its line.
    std::string_view report = recs[at];
    if (starts_with(report, "Press enter to continue")) report.remove_prefix(23);
    for (const char* kind :
         {"*ERR* IO-09 system file error - ",
          "*ERR* IO-30 i/o operation not consistent with file attributes",
          "*ERR* KO-01 floating-point divide by zero", "*ERR* KO-02 floating-point overflow",
          "*ERR* LI-05 argument of CHAR must be in the range zero to 255"}) {
        if (starts_with(report, kind)) return false;
    }
    fuzz::fail("a run-time error report of an unexpected kind", report);
}

struct Setup {
    int home = -1;    // the current directory of the fuzzer, returned to after each run
    std::string base; // holds nothing but the folder of the current run
    std::string run;
    fuzz::MemoryFile console_input;
    fuzz::MemoryFile console_output;
};

Setup& setup() {
    static Setup* s = [] {
        auto* n = new Setup;
        n->base = fuzz::make_work_folder("kolva-fuzz-run");
        n->run = n->base + "/run";
        n->home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (n->home < 0) fuzz::fail("cannot open the current directory");
        return n;
    }();
    return *s;
}

// The unpacked entries made in the antenna directory; the names made, and
// the stamp of each file among them in `files`.
std::set<std::string> make_entries(const std::string& ant, const std::vector<Entry>& entries,
                                   std::map<std::string, Stamp>& files) {
    std::set<std::string> present;
    for (const Entry& e : entries) {
        const std::string path = ant + "/" + e.name;
        if (e.kind == Kind::directory) {
            ::mkdir(path.c_str(), 0777);
        } else if (e.kind == Kind::fifo) {
            ::mkfifo(path.c_str(), 0666);
        } else {
            FILE* f = std::fopen(path.c_str(), "wb");
            if (f == nullptr) fuzz::fail("cannot write an input file", path);
            std::fwrite(e.bytes.data(), 1, e.bytes.size(), f);
            std::fclose(f);
            if (e.kind == Kind::read_only_file) ::chmod(path.c_str(), 0444);
            files[e.name] = stamp(path);
        }
        present.insert(e.name);
    }
    return present;
}

// The file that a complete run writes: the exact name, else the first case
// variant in byte order, else a new CMPLXAMP.TXT.
std::string output_name(const std::set<std::string>& present) {
    const std::string output = "CMPLXAMP.TXT";
    if (present.count(output)) return output;
    for (const std::string& n : present) {
        std::string upper = n;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (upper == output) return n;
    }
    return output;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Setup& s = setup();
    const std::vector<Entry> entries =
        unpack(std::string_view(reinterpret_cast<const char*>(data), size));

    std::error_code ec;
    fs::remove_all(s.run, ec);
    const std::string ant = s.run + "/ANT";
    if (::mkdir(s.run.c_str(), 0777) != 0 || ::mkdir(ant.c_str(), 0777) != 0)
        fuzz::fail("cannot make the antenna directory");
    std::map<std::string, Stamp> files;
    const std::set<std::string> present = make_entries(ant, entries, files);
    const std::string output = output_name(present);

    if (::chdir(s.run.c_str()) != 0) fuzz::fail("chdir failed");
    s.console_input.reset("ANT\n\n\n\n\n\n\n");
    s.console_output.reset();
    {
        textio::Console console(s.console_input.fd(), s.console_output.fd());
        const int status = kolva::run_on(console);
        fuzz::require(status == 0, "exit status is not 0");
    }
    if (::fchdir(s.home) != 0) fuzz::fail("chdir back failed");

    const std::string console = s.console_output.contents();
    const auto recs = split_records(console, "console: record ends");
    int series = -1, frequencies = -1;
    const bool ok = ended_ok(recs, series, frequencies);
    if (std::getenv("KOLVA_FUZZ_SHOW") != nullptr) // to see where the corpus leads
        std::fprintf(stderr, "%s",
                     console.substr(std::min<std::size_t>(console.size(), 1000)).c_str());

    for (const auto& [name, before] : files) {
        const Stamp after = stamp(ant + "/" + name);
        if (ok && name == output) continue;
        fuzz::require(after.bytes == before.bytes, "a file changed", name);
        fuzz::require(after.modified.tv_sec == before.modified.tv_sec &&
                          after.modified.tv_nsec == before.modified.tv_nsec,
                      "a file was written to", name);
    }
    std::set<std::string> expected = present;
    if (ok) {
        expected.insert(output);
        check_output_file(stamp(ant + "/" + output).bytes, series, frequencies);
    }
    fuzz::require(names_in(ant) == expected, "files appeared or vanished in the antenna directory");
    fuzz::require(names_in(s.run) == std::set<std::string>{"ANT"},
                  "a file appeared beside the antenna directory");
    fuzz::require(names_in(s.base) == std::set<std::string>{"run"},
                  "a file appeared outside the folder of the run");
    fs::remove_all(s.run, ec);
    return 0;
}
