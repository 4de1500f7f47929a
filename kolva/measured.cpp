/*
 * Reads an antenna directory without the dialogue, by running the parameter and discovery phases
 * on a fresh Run whose console is a quiet one. read_measured splits the path and enters the parent
 * folder, and read_from_here checks the name, runs the phases and turns a Stop or a RunReport into
 * the message. The levels are copied out before the Run and its store are destroyed.
 */
#include "kolva/measured.hpp"

#include <cmath>
#include <cstdio>
#include <memory>

#include "kolva/pathfield.hpp"
#include "kolva/run.hpp"
#include "kolva/run_ending.hpp"
#include "textio/quiet_console.hpp"

namespace kolva {

namespace {

// The prompt's limit: the paths of every file a run opens must fit the field.
constexpr auto longest_name = static_cast<std::size_t>(PathField::max_name);

// The store counts from 1 and the result from 0: with NFRQ = 3, FRQ[1] to FRQ[3] become
// frequency_mhz[0] to [2].
MeasuredLevels levels_of(const Store& s) {
    MeasuredLevels m;
    const auto series = static_cast<std::size_t>(s.NSER);
    m.angle_series = static_cast<std::size_t>(s.NANG);
    m.frequency_mhz.assign(s.FRQ + 1, s.FRQ + 1 + s.NFRQ);
    m.angle_deg.assign(s.ANG + 1, s.ANG + 1 + series);
    m.height_m.assign(s.HGT + 1, s.HGT + 1 + series);
    for (std::int32_t j = 1; j <= s.NFRQ; ++j) {
        m.received.emplace_back(&s.CAMP[j][1], &s.CAMP[j][1] + series);
    }
    return m;
}

std::string name_problem(std::string_view directory) {
    if (directory.empty() || directory == "." || directory == "..") return "no directory name";
    if (directory.size() > longest_name) return "Directory name too long";
    if (directory.find(' ') != std::string_view::npos) return "a directory name ends at a blank";
    return {};
}

// The folder that holds the directory is the current one while it lives.
class InFolder {
public:
    // An empty folder, from a path that is a bare name, leaves the current directory alone and
    // error_ clear. moved_ is set only when both calls succeed, so the destructor goes back only
    // after a real move.
    explicit InFolder(const std::filesystem::path& folder) {
        if (folder.empty()) return;
        here_ = std::filesystem::current_path(error_);
        if (!error_) std::filesystem::current_path(folder, error_);
        moved_ = !error_;
    }
    ~InFolder() {
        std::error_code ignored;
        if (moved_) std::filesystem::current_path(here_, ignored);
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    const std::error_code& error() const { return error_; }

private:
    std::filesystem::path here_;
    std::error_code error_;
    bool moved_ = false;
};

MeasuredReading read_from_here(std::string_view directory) {
    MeasuredReading reading;
    reading.message = name_problem(directory);
    if (!reading.message.empty()) return reading;
    textio::QuietConsole quiet;
    if (!quiet.console()) {
        reading.message = "no temporary file for the echo";
        return reading;
    }
    const auto run = std::make_unique<Run>(*quiet.console());
    // Takes the place of the prompt; NDIR must be set before the phases, as discover forms its
    // file names from column NDIR + 2.
    run->DIRBUF.put(1, directory);
    run->NDIR = static_cast<std::int32_t>(directory.size());
    RunEnding ending;
    try {
        read_parameters(*run);
        discover(*run);
        // Reached only if neither phase threw, so an absent levels marks a stopped run below.
        reading.levels = levels_of(run->store);
    } catch (const textio::Stop&) {
        ending.kind = RunEnding::Kind::stopped;
    } catch (const textio::RunReport& report) {
        ending.kind = RunEnding::Kind::reported;
        ending.report = report;
    }
    run->input.close_quietly();
    const Store& s = run->store;
    reading.frequencies_seen.assign(s.FRQ + 1, s.FRQ + 1 + s.NFRQ);
    if (!reading.levels) reading.message = ending_words(ending, quiet.text());
    return reading;
}

} // namespace

double MeasuredLevels::level_db(std::size_t j, std::size_t k) const {
    const std::complex<double> c = received[j][k];
    // Undoes loading's 10^(dB/20): a magnitude of 10 gives 20 dB, and zero gives minus infinity.
    return 20.0 * std::log10(std::sqrt(c.real() * c.real() + c.imag() * c.imag()));
}

MeasuredReading read_measured(const std::filesystem::path& path) {
    std::filesystem::path p = path.lexically_normal();
    // "data/ant1/" has an empty filename; its parent path "data/ant1" yields the name "ant1".
    if (p.filename().empty()) p = p.parent_path();
    const InFolder folder(p.parent_path());
    if (folder.error()) {
        MeasuredReading reading;
        reading.message =
            "cannot enter " + p.parent_path().string() + ": " + folder.error().message();
        return reading;
    }
    return read_from_here(p.filename().string());
}

} // namespace kolva
