#include "plot/antenna_parameters.hpp"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "kolva/run.hpp"
#include "textio/quiet_console.hpp"
#include "textio/runctl.hpp"

namespace kolva_plot {

namespace {

// The longest directory name kolva's dialogue takes; its paths fit the
// path field.
constexpr std::size_t longest_name = 68;

// The name as kolva would be given it, or empty when it cannot take it.
std::string kolva_name(const std::string& directory) {
    const auto fits = [](const std::string& n) {
        return !n.empty() && n.size() <= longest_name && n.find(' ') == std::string::npos;
    };
    if (fits(directory)) return directory;
    std::error_code ec;
    const std::string relative = std::filesystem::relative(directory, ec).string();
    return !ec && fits(relative) ? relative : std::string();
}

// What kolva wrote on its console: one message, without its line end.
std::string message_of(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
}

} // namespace

AntennaParameters read_antenna_parameters(const std::string& directory) {
    AntennaParameters p;
    const std::string name = kolva_name(directory);
    if (name.empty()) {
        p.problem = "the directory name has a blank or more than 68 characters, which kolva "
                    "cannot take";
        return p;
    }
    // kolva's messages go to a console of their own, to be quoted.
    textio::QuietConsole quiet;
    if (!quiet.console()) {
        p.problem = "no room for kolva's messages";
        return p;
    }
    const auto run = std::make_unique<kolva::Run>(*quiet.console());
    run->DIRBUF.put(1, name);
    run->NDIR = static_cast<std::int32_t>(name.size());
    try {
        kolva::read_parameters(*run);
        p.pathlen_m = run->PLEN;
        p.height_m = run->HPAR;
        p.height_step_dm = run->HSTEP;
    } catch (const textio::Stop&) {
        p.problem = message_of(quiet.text());
    } catch (const textio::RunReport& report) {
        char code[16];
        std::snprintf(code, sizeof code, "%.2s-%02d ", report.group, report.number);
        p.problem = "*ERR* " + std::string(code) + std::string(report.message());
    }
    run->input.close_quietly();
    if (!p.pathlen_m && p.problem.empty()) p.problem = "ANTPAR.TXT could not be read";
    return p;
}

} // namespace kolva_plot
