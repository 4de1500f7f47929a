#include "kolva/name_index.hpp"

#include "str/ascii.hpp"

namespace kolva {

namespace {

// The code of the character as the host file system compares it: a-z as A-Z,
// the code page's letters above 127 as they are (codes 128 to 255).
int folded_code(char c) {
    return static_cast<unsigned char>(upper_ascii(c));
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}

bool folds_to(const char* s, std::string_view upper) {
    for (std::size_t i = 0; i < upper.size(); ++i) {
        if (upper_ascii(s[i]) != upper[i]) return false;
    }
    return true;
}

// The height field: a first character of code 48 and up (":" and beyond for
// 1000 decimetres and more, a letter in either case), then two digits.
int height_key(const char* field) {
    const int first = folded_code(field[0]);
    if (first < 48 || !digit(field[1]) || !digit(field[2])) return -1;
    // The field's value, its first character taken as folded.
    return field_value(field, 3) + (first - static_cast<unsigned char>(field[0])) * 100;
}

} // namespace

void NameIndex::add(std::string_view name) {
    const char* s = name.data();
    if (name.size() == 8 && digit(s[0]) && digit(s[1]) && digit(s[2]) && digit(s[3]) &&
        folds_to(s + 4, ".DAT")) {
        angles_.set(static_cast<std::size_t>(field_value(s, 4)));
        return;
    }
    if (name.size() == 12 && digit(s[0]) && digit(s[1]) && digit(s[2]) &&
        upper_ascii(s[3]) == 'H' && folds_to(s + 7, "M.DAT")) {
        const int key = height_key(s + 4);
        if (key < 0 || key >= height_keys) return;
        if (slot_of_height_.empty()) slot_of_height_.assign(height_keys, no_slot);
        std::uint16_t& slot = slot_of_height_[static_cast<std::size_t>(key)];
        if (slot == no_slot) {
            slot = static_cast<std::uint16_t>(sweeps_.size());
            sweeps_.emplace_back();
        }
        sweeps_[slot].set(static_cast<std::size_t>(field_value(s, 3)));
    }
}

void NameIndex::build(textio::HostFs& host, std::string_view dos_path) {
    unlisted_ = false;
    angles_.reset();
    slot_of_height_.clear();
    sweeps_.clear();
    const bool listed = host.for_each_name(dos_path, [this](std::string_view name) { add(name); });
    unlisted_ = !listed;
}

bool NameIndex::may_hold_angle(const char* name) const {
    if (unlisted_) return true;
    return angles_.test(static_cast<std::size_t>(field_value(name, 4)));
}

bool NameIndex::may_hold_sweep(const char* name) const {
    if (unlisted_) return true;
    if (slot_of_height_.empty()) return false;
    const int key = height_key(name + 4);
    return key >= 0 && key < height_keys &&
           slot_of_height_[static_cast<std::size_t>(key)] != no_slot;
}

bool NameIndex::may_hold_height(const char* name) const {
    if (unlisted_) return true;
    if (!may_hold_sweep(name)) return false;
    const std::uint16_t slot = slot_of_height_[static_cast<std::size_t>(height_key(name + 4))];
    return sweeps_[slot].test(static_cast<std::size_t>(field_value(name, 3)));
}

} // namespace kolva
