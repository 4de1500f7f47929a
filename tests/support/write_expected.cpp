// Writes what a run on an antenna directory must show and write, worked out
// by the independent model, never by the program:
//
//   write_expected ANTENNA_DIR OUT_DIR
//
// writes OUT_DIR/NAME.console (everything the console shows when the operator
// types NAME, the last part of ANTENNA_DIR) and OUT_DIR/NAME-CMPLXAMP.TXT.
// The shipped example's expected results come from here:
//
//   build/tests/write_expected examples/DIPOLE examples/expected
//
// (from the top of the checkout, in a build with the tests).
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/antenna_files.hpp"

namespace {

bool write(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) std::fprintf(stderr, "write_expected: cannot write %s\n", file.c_str());
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_expected ANTENNA_DIR OUT_DIR\n");
        return 2;
    }
    const std::filesystem::path antenna = std::filesystem::path(argv[1]).lexically_normal();
    const std::string name =
        (antenna.has_filename() ? antenna : antenna.parent_path()).filename().string();
    const std::filesystem::path out = argv[2];
    try {
        const e2e::Expected e = e2e::expect_antenna_run(antenna.string(), name);
        const bool ok = write(out / (name + ".console"), e.console(name)) &&
                        write(out / (name + "-CMPLXAMP.TXT"), e.cmplxamp);
        return ok ? 0 : 1;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "write_expected: %s\n", failure.what());
        return 1;
    }
}
