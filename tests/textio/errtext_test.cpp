#include "textio/errtext.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// The Windows build reports a failure with these texts: each must be the
// Linux build's own word for word, which the GNU C library gives here.
TEST(ErrorText, TableHoldsTheGnuLibraryTexts) {
    for (int cause = 1; cause < 200; ++cause) {
        const char* text = textio::gnu_error_text(cause);
        if (text == nullptr) continue;
        EXPECT_EQ(std::string(text), std::strerror(cause)) << "errno " << cause;
    }
    // Every cause the Windows host calls give is in the table.
    for (const int cause : {ENOENT, ENOTDIR, EISDIR, ENXIO, EACCES, EROFS, ENOSPC, EFBIG, EIO,
                            EMFILE, ENAMETOOLONG, EBADF, EPIPE, EINVAL}) {
        EXPECT_NE(textio::gnu_error_text(cause), nullptr) << "errno " << cause;
    }
}

TEST(ErrorText, ReportShowsTheLibraryText) {
    EXPECT_STREQ(textio::system_error_text(ENOENT), "No such file or directory");
    EXPECT_STREQ(textio::system_error_text(ENOSPC), "No space left on device");
}

} // namespace
