// The causes a run reports on Windows, in the numbering of the C library's
// errno, so that a failure reads the same whichever of the programs' host
// calls met it, and the same as on POSIX hosts (errtext.hpp gives the words).
// Windows builds only (windows_error_windows.cpp).
#pragma once

namespace textio {

// The errno value for a Win32 error code (GetLastError): EIO for a code the
// map does not know.
int errno_of_windows_error(unsigned long error) noexcept;

// errno_of_windows_error(GetLastError()), read at once, before any other
// call can change the thread's last error.
int errno_of_last_windows_error() noexcept;

} // namespace textio
