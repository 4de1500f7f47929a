// Records written to memory, for the tests of the formatted writes. A
// MemorySink takes each record whole (put_record); a FormingSink offers room
// in a buffer of its own, as the console and the output file do, so that a
// writer forms each record where it is sent from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/test_statement.hpp"
#include "textio/record.hpp"

namespace testing_support {

using Records = std::vector<std::string>;

struct MemorySink final : textio::RecordSink {
    Records records;
    void put_record(std::string_view text, const textio::Statement&) override {
        records.emplace_back(text);
    }
};

struct FormingSink final : textio::RecordSink {
    Records records;
    char room[textio::record_length];
    void put_record(std::string_view text, const textio::Statement&) override {
        records.emplace_back(text);
    }
    char* room_for_record(std::size_t, const textio::Statement&) override { return room; }
    void put_formed(std::size_t width, const textio::Statement&) override {
        records.emplace_back(room, width);
    }
};

} // namespace testing_support
