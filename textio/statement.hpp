// A statement that a run-time error report can name: the source unit it was
// written in and a number of its own, both fixed when the statement is
// written, so that moving code about changes nothing an operator sees. Every
// call that can end the run with the report takes the statement that makes
// it; docs/architecture.md tells how a new statement gets its number.
#pragma once

#include <cstdint>

namespace textio {

struct Statement {
    const char* unit = "";
    std::uint_least32_t number = 0;
};

} // namespace textio
