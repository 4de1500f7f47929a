// Which measurement-file names an antenna directory holds.
//
// Discovery tries every name a measurement file may have: 3600 angle names
// and 360 per height sweep, up to about 350,000 in one run. Almost none of
// them exist. The directory is listed once anyway (names are matched without
// regard to case), so the names it holds are put into tables indexed by the
// fields of the name, and a name that is surely missing is passed over with
// one look-up, a sweep without any file with one look-up for all its 360
// names. A name the tables may hold is opened as always, so what is found,
// and in which order, does not change. This is discovery's one fast path: the
// host file system behind it is plain.
//
// Names are matched as the host file system matches them, ignoring the case
// of a-z only (kolva::upper_ascii): "0450.dat" is the angle file 0450.DAT,
// and the height field's first character, a letter from 1700 decimetres on,
// is taken without regard to its case too.
#pragma once

#include <bitset>
#include <cstdint>
#include <string_view>
#include <vector>

#include "textio/hostfs.hpp"

namespace kolva {

// The value of a field of a measurement-file name, digit by digit: each
// character's code less 48, times its place. Discovery forms the height
// field so, with a first character of ":" or later for 1000 decimetres and
// more; the same rule reads it back.
inline int field_value(const char* field, int width) {
    int value = 0;
    int place = 1;
    for (int i = width - 1; i >= 0; --i) {
        value += (static_cast<unsigned char>(field[i]) - 48) * place;
        place *= 10;
    }
    return value;
}

class NameIndex {
public:
    // Takes the names of the directory that holds the last component of the
    // DOS path. When the directory may not be listed, every name may exist.
    void build(textio::HostFs& host, std::string_view dos_path);

    // name: the 8 characters of an angle-file name as formed, "NNNN.DAT".
    bool may_hold_angle(const char* name) const;
    // name: the 12 characters of a height-file name as formed, "AAAHYYYM.DAT";
    // whether any name of its height field may exist, and whether this one.
    bool may_hold_sweep(const char* name) const;
    bool may_hold_height(const char* name) const;

    void add(std::string_view name); // one name of the listing

private:
    static constexpr int height_keys = 20800;
    static constexpr std::uint16_t no_slot = 0xffff;

    bool unlisted_ = false; // the directory may not be listed: every name may exist
    std::bitset<10000> angles_;
    std::vector<std::uint16_t> slot_of_height_;
    std::vector<std::bitset<1000>> sweeps_;
};

} // namespace kolva
