// The text of a system error in the run-time error report ("system file
// error - No such file or directory"). The report shows the texts of the
// GNU C library on every host, so that a Windows run reports a failure in
// the same words, byte for byte, as a Linux run.
#pragma once

namespace textio {

// The text for an errno value.
const char* system_error_text(int cause);

// The texts for the causes the host calls can give, in the GNU C library's
// words; nullptr for a cause not in the table. (On Windows the C run-time's
// own texts differ for some.)
const char* gnu_error_text(int cause);

} // namespace textio
