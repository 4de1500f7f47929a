// kolva-batch through the built binary where a unit's folder, the machine or
// the caller is not as a lab means it to be: names in another letter case,
// too few descriptors, a log that cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "batch_binary.hpp"

namespace {

using batch_test::run_batch;
using batch_test::summary_rows;
namespace fs = std::filesystem;

const fs::path example = fs::path(KOLVA_SOURCE_DIR) / "examples" / "DIPOLE";

// What a plain kolva run writes for a fresh copy of the example.
std::string plain_cmplxamp() {
    e2e::TempDir t;
    fs::copy(example, fs::path(t.path()) / "DIPOLE");
    e2e::run_kolva(t.path(), "DIPOLE\n");
    return e2e::read_file(t.path() + "/DIPOLE/CMPLXAMP.TXT");
}

// Copied from DOS media, a folder can hold the output file in two letter
// cases. kolva writes the first in byte order ('C' before 'c'), and the
// figures must come from that one, not from the stale other.
TEST(BatchUnit, ReadsTheCaseVariantKolvaWrote) {
    e2e::TempDir t;
    fs::create_directories(fs::path(t.path()) / "CV");
    fs::copy(example, fs::path(t.path()) / "CV" / "DIPOLE");
    t.write("CV/DIPOLE/cmplxamp.txt", "junk\r\n");
    t.write("CV/DIPOLE/CMPLXAMP.txt", "junk\r\n");
    const batch_test::Outcome o = run_batch(t.path(), {"CV/DIPOLE"});
    EXPECT_EQ(o.status, 0) << o.err;
    const auto rows = summary_rows(o.out);
    ASSERT_EQ(rows.size(), 5u) << o.out;
    for (const auto& row : rows) {
        EXPECT_EQ(row.at("status"), "ok");
        EXPECT_EQ(row.at("verdict"), "pass");
    }
    EXPECT_EQ(t.read("CV/DIPOLE/CMPLXAMP.txt"), plain_cmplxamp());
    EXPECT_EQ(t.read("CV/DIPOLE/cmplxamp.txt"), "junk\r\n");
    EXPECT_FALSE(t.exists("CV/DIPOLE/CMPLXAMP.TXT"));
}

} // namespace
