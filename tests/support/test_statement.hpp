// The statement that a test's own calls of the console and file channels
// name: a run-time error report raised by one of them shows it.
#pragma once

#include "textio/statement.hpp"

namespace testing_support {

inline constexpr textio::Statement test_statement{"test.cpp", 1};

} // namespace testing_support
