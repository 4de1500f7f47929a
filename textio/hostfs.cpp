#include "textio/hostfs.hpp"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "textio/hostfile.hpp"

namespace textio::hostfs {
namespace {

using hostfile::Kind;
using hostfile::max_name;

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

bool is_dot_name(const char* name, std::size_t n) {
    return name[0] == '.' && (n == 1 || (n == 2 && name[1] == '.'));
}

// Only a-z pair with A-Z: the national letters of the DOS code page, above
// 127, have no case partner we could trust and must match exactly.
char fold(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// ---------------------------------------------------------------------------
// Names eight bytes at a time: discovery's names are 8 and 12 bytes long.

constexpr std::uint64_t ones = 0x0101010101010101ull;
constexpr std::uint64_t high = 0x8080808080808080ull;

std::uint64_t load8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// The n (0 to 8) bytes at p, zero-filled, in the byte order of load8.
std::uint64_t load_tail(const char* p, std::size_t n) {
    if constexpr (std::endian::native == std::endian::little) {
        if (n >= 4) {
            std::uint32_t a, b;
            std::memcpy(&a, p, 4);
            std::memcpy(&b, p + n - 4, 4);
            return a | (std::uint64_t{b} << (8 * (n - 4)));
        }
        if (n == 0) return 0;
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        return std::uint64_t{u[0]} | (std::uint64_t{u[n / 2]} << (8 * (n / 2))) |
               (std::uint64_t{u[n - 1]} << (8 * (n - 1)));
    } else {
        std::uint64_t w = 0;
        std::memcpy(&w, p, n);
        return w;
    }
}

// Whether a[0..n) and b[0..n) are equal; neither is read outside that range.
bool same_bytes(const char* a, const char* b, std::size_t n) {
    if (n < 8) return load_tail(a, n) == load_tail(b, n);
    std::uint64_t diff = load8(a + n - 8) ^ load8(b + n - 8);
    for (std::size_t i = 0; i + 8 < n; i += 8) diff |= load8(a + i) ^ load8(b + i);
    return diff == 0;
}

// The bytes of x that are a backslash or a slash, as high bits (exact as to
// whether there is any).
std::uint64_t separators(std::uint64_t x) {
    const std::uint64_t b = x ^ (ones * '\\');
    const std::uint64_t s = x ^ (ones * '/');
    return (((b - ones) & ~b) | ((s - ones) & ~s)) & high;
}

// Every byte with its 32 bit set: a-z and A-Z meet (and a few other pairs,
// which the comparison after a hash match tells apart), so a name is hashed
// without folding its case first.
std::uint64_t caseless(std::uint64_t x) {
    return x | (ones * 0x20);
}

struct Key {
    std::uint32_t hash; // alike for all case variants
    bool has_separator;
};

// The words are multiplied independently and only rotated into the sum, and
// the well-mixed high half is folded onto the low half that indexes the
// table: the hash sits on the path of every miss, so it is kept short.
// Discovery's names (8 and 12 bytes) take the two-word form.
[[gnu::always_inline]] inline Key key(const char* name, std::size_t n) {
    constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
    std::uint64_t h;
    std::uint64_t seps;
    if (n <= 16) {
        const std::uint64_t lo = n >= 8 ? load8(name) : load_tail(name, n);
        const std::uint64_t hi = n > 8 ? load_tail(name + 8, n - 8) : 0;
        seps = separators(lo) | separators(hi);
        h = (std::rotl(n, 54) ^ (caseless(lo) * k)) ^ std::rotl(caseless(hi) * k, 27);
    } else {
        h = n;
        seps = 0;
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            const std::uint64_t raw = load8(name + i);
            seps |= separators(raw);
            h = std::rotl(h, 27) ^ (caseless(raw) * k);
        }
        const std::uint64_t raw = load_tail(name + i, n - i);
        seps |= separators(raw);
        h = std::rotl(h, 27) ^ (caseless(raw) * k);
    }
    h ^= h >> 32;
    return Key{static_cast<std::uint32_t>(h), seps != 0};
}

// A name the listing lacks that the host's own case rule may still find.
bool ask_host(std::string_view name) {
    if constexpr (!hostfile::folds_national_letters) {
        return false;
    } else {
        for (const char ch : name) {
            if (static_cast<unsigned char>(ch) > 127) return true;
        }
        return false;
    }
}

// ---------------------------------------------------------------------------
// The directories seen in this run.

struct Dir;

struct Entry {
    std::uint32_t offset; // of the name in Dir::names and Dir::folded
    std::uint16_t length;
    Kind type;            // as the listing says
    Dir* child = nullptr; // this entry as a directory, once a path went through it
};

// One case group (all names equal but for the case of a-z) per used slot.
struct Slot {
    std::uint32_t hash;
    std::uint32_t group; // index + 1 of the group's first entry; 0: empty
};

struct Dir {
    enum class State : unsigned char { listed, unlisted, missing };

    // host path with a trailing '/', empty for the current directory; the
    // first spelling by which the directory was reached
    std::string host;
    State state = State::missing;
    int error = 0; // missing: why

    // listed: the names as found and upper-cased, each case group contiguous
    // and in byte order, and the hash table over the groups
    std::string names;
    std::string folded;
    std::vector<Entry> entries;
    std::vector<Slot> slots;
    std::size_t mask = 0; // slots.size() - 1
    std::uint32_t groups = 0;

    Dir* dot = nullptr;
    Dir* dotdot = nullptr;
    std::vector<std::pair<std::string, Dir*>> as_written; // unlisted: children by name
};

struct Cache {
    std::vector<std::unique_ptr<Dir>> dirs;
    // A directory reached by another spelling of its path (".\ANT1",
    // "ANT1\SUB\..", a link) is the same one, listed once.
    std::map<hostfile::Identity, Dir*> by_identity;
    // The directories paths start from, by host spelling ("" the current
    // directory, the root, a drive), each made when first used.
    std::vector<std::pair<std::string, Dir*>> starts;

    // The directory part of the last path, up to its last separator:
    // discovery keeps it and changes only the file name, hundreds of
    // thousands of times.
    bool last_valid = false;
    bool last_listed = false; // and a listed directory: misses need no host call
    std::size_t last_length = 0;
    Dir* last_dir = nullptr;
    int last_error = 0;
    char last_prefix[PATH_MAX];

    char path[PATH_MAX]; // the host path of the file being opened

    void reset() {
        dirs.clear();
        by_identity.clear();
        starts.clear();
        last_valid = false;
        last_listed = false;
    }
};

Cache& cache() {
    static Cache c;
    return c;
}

bool folded_less(const Dir& d, const Entry& a, const Entry& b) {
    const std::string_view fa(d.folded.data() + a.offset, a.length);
    const std::string_view fb(d.folded.data() + b.offset, b.length);
    if (fa != fb) return fa < fb;
    return std::string_view(d.names.data() + a.offset, a.length) <
           std::string_view(d.names.data() + b.offset, b.length);
}

bool same_group(const Dir& d, const Entry& a, const Entry& b) {
    return a.length == b.length &&
           std::memcmp(d.folded.data() + a.offset, d.folded.data() + b.offset, a.length) == 0;
}

void place(std::vector<Slot>& slots, Slot s) {
    const std::size_t mask = slots.size() - 1;
    std::size_t i = s.hash & mask;
    while (slots[i].group != 0) i = (i + 1) & mask;
    slots[i] = s;
}

// At most an eighth of the slots in use, so that nearly every name that is
// not there meets an empty slot at once.
std::size_t table_size(std::uint32_t groups) {
    return std::max<std::size_t>(16, std::bit_ceil(std::size_t{groups} * 8));
}

std::uint32_t entry_hash(const Dir& d, const Entry& e) {
    return key(d.names.data() + e.offset, e.length).hash;
}

void build_table(Dir& d) {
    d.slots.assign(table_size(d.groups), Slot{0, 0});
    d.mask = d.slots.size() - 1;
    for (std::size_t i = 0; i < d.entries.size(); ++i) {
        if (i > 0 && same_group(d, d.entries[i - 1], d.entries[i])) continue;
        place(d.slots, Slot{entry_hash(d, d.entries[i]), static_cast<std::uint32_t>(i + 1)});
    }
}

// Sorts the names the host listed into case groups and builds their table.
void index_listing(Dir& d) {
    d.folded.resize(d.names.size());
    std::transform(d.names.begin(), d.names.end(), d.folded.begin(), fold);
    std::sort(d.entries.begin(), d.entries.end(),
              [&d](const Entry& a, const Entry& b) { return folded_less(d, a, b); });
    d.groups = 0;
    for (std::size_t i = 0; i < d.entries.size(); ++i) {
        if (i == 0 || !same_group(d, d.entries[i - 1], d.entries[i])) ++d.groups;
    }
    build_table(d);
    d.state = Dir::State::listed;
}

// The entry for name in the case group that starts at first: the exact name,
// else the group's first (in byte order); -1 when name is not of this group.
[[gnu::noinline]] long match(const Dir& d, std::size_t first, const char* name, std::size_t n) {
    const Entry& e = d.entries[first];
    if (e.length != n) return -1;
    const char* upper = d.folded.data() + e.offset;
    for (std::size_t i = 0; i < n; ++i) {
        if (fold(name[i]) != upper[i]) return -1;
    }
    for (std::size_t j = first; j < d.entries.size(); ++j) {
        const Entry& v = d.entries[j];
        if (j > first && !same_group(d, e, v)) break;
        if (std::memcmp(d.names.data() + v.offset, name, n) == 0) return static_cast<long>(j);
    }
    return static_cast<long>(first);
}

// The entry of a listed directory for name (hashed in hash); -1 when there
// is none.
[[gnu::always_inline]] inline long find(const Dir& d, const char* name, std::size_t n,
                                        std::uint32_t hash) {
    const Slot* slots = d.slots.data();
    for (std::size_t i = hash & d.mask;; i = (i + 1) & d.mask) {
        const Slot s = slots[i];
        if (s.group == 0) return -1;
        if (s.hash != hash) continue;
        const long k = match(d, s.group - 1, name, n);
        if (k >= 0) return k;
    }
}

long find(const Dir& d, std::string_view name) {
    if (name.empty() || name.size() > max_name) return -1;
    return find(d, name.data(), name.size(), key(name.data(), name.size()).hash);
}

// A name the run itself created joins the listing as a case group of its own
// (it was created only because no case variant was there).
void add(Dir& d, std::string_view name, Kind type) {
    const auto index = static_cast<std::uint32_t>(d.entries.size());
    d.entries.push_back(Entry{static_cast<std::uint32_t>(d.names.size()),
                              static_cast<std::uint16_t>(name.size()), type});
    d.names.append(name);
    for (const char c : name) d.folded.push_back(fold(c));
    ++d.groups;
    if (table_size(d.groups) > d.slots.size()) {
        std::vector<Slot> grown(table_size(d.groups), Slot{0, 0});
        for (const Slot s : d.slots) {
            if (s.group != 0) place(grown, s);
        }
        d.slots.swap(grown);
        d.mask = d.slots.size() - 1;
    }
    place(d.slots, Slot{entry_hash(d, d.entries[index]), index + 1});
}

std::string_view entry_name(const Dir& d, long k) {
    const Entry& e = d.entries[static_cast<std::size_t>(k)];
    return std::string_view(d.names.data() + e.offset, e.length);
}

bool may_be_directory(Kind type) {
    return type == Kind::directory || type == Kind::link || type == Kind::unknown;
}

// Takes a directory's names from the host, unless the run listed the same
// directory before under another spelling.
struct Lister final : hostfile::ListingSink {
    Lister(Cache& cache, Dir& dir) : c(cache), d(dir) {}
    bool seen(const hostfile::Identity& id) override {
        const auto same = c.by_identity.find(id);
        if (same == c.by_identity.end()) return false;
        earlier = same->second;
        return true;
    }
    void add(std::string_view name, Kind kind) override {
        if (name.size() > max_name) return;
        d.entries.push_back(Entry{static_cast<std::uint32_t>(d.names.size()),
                                  static_cast<std::uint16_t>(name.size()), kind});
        d.names.append(name);
    }
    Cache& c;
    Dir& d;
    Dir* earlier = nullptr;
};

// The directory at host path, listed when the run has not seen it before.
Dir* enter(Cache& c, std::string host) {
    auto fresh = std::make_unique<Dir>();
    fresh->host = std::move(host);
    Dir& d = *fresh;
    Lister lister(c, d);
    hostfile::Identity id;
    bool identified = false;
    int error = 0;
    switch (hostfile::list(d.host, lister, id, identified, error)) {
    case hostfile::Listing::seen:
        return lister.earlier;
    case hostfile::Listing::listed:
        index_listing(d);
        if (identified) c.by_identity.emplace(id, &d);
        break;
    case hostfile::Listing::unlisted:
        d.names.clear();
        d.entries.clear();
        d.state = Dir::State::unlisted;
        if (identified) c.by_identity.emplace(id, &d);
        break;
    case hostfile::Listing::missing:
        d.error = error;
        break;
    }
    c.dirs.push_back(std::move(fresh));
    return &d;
}

Dir* enter(Cache& c, const Dir& parent, std::string_view name) {
    std::string host;
    host.reserve(parent.host.size() + name.size() + 1);
    host.append(parent.host).append(name).push_back(hostfile::separator);
    return enter(c, std::move(host));
}

// The directory named by the components of prefix; nullptr with error set
// when it is not there.
Dir* resolve(Cache& c, std::string_view prefix, int& error) {
    hostfile::Start from = hostfile::start_of(prefix);
    Dir* d = nullptr;
    for (const auto& [host, dir] : c.starts) {
        if (host == from.host) d = dir;
    }
    if (d == nullptr) {
        d = enter(c, from.host);
        c.starts.emplace_back(std::move(from.host), d);
    }
    std::size_t i = from.length;
    for (;;) {
        if (d->state == Dir::State::missing) {
            error = d->error;
            return nullptr;
        }
        while (i < prefix.size() && is_separator(prefix[i])) ++i;
        if (i == prefix.size()) return d;
        std::size_t end = i;
        while (end < prefix.size() && !is_separator(prefix[end])) ++end;
        const std::string_view name = prefix.substr(i, end - i);
        i = end;

        if (is_dot_name(name.data(), name.size())) {
            Dir*& next = name.size() == 1 ? d->dot : d->dotdot;
            if (next == nullptr) next = enter(c, *d, name);
            d = next;
        } else if (const long k = d->state == Dir::State::listed ? find(*d, name) : -1; k >= 0) {
            Entry& e = d->entries[static_cast<std::size_t>(k)];
            if (!may_be_directory(e.type)) {
                error = ENOTDIR;
                return nullptr;
            }
            if (e.child == nullptr) e.child = enter(c, *d, entry_name(*d, k));
            d = e.child;
        } else if (d->state == Dir::State::listed && !ask_host(name)) {
            error = name.size() > max_name ? ENAMETOOLONG : ENOENT;
            return nullptr;
        } else {
            Dir* next = nullptr;
            for (const auto& [n, sub] : d->as_written) {
                if (n == name) next = sub;
            }
            if (next == nullptr) {
                next = enter(c, *d, name);
                d->as_written.emplace_back(std::string(name), next);
            }
            d = next;
        }
    }
}

// The path split into its directory part and its last name, the directory
// found and remembered for the next path. Fails with error set, also for a
// path that names a directory.
struct Target {
    Dir* dir = nullptr;
    std::string_view name;
    int error = 0;
};

Target locate(Cache& c, std::string_view path) {
    Target t;
    // No DOS name holds a NUL; the host would take it for the end of the path.
    if (path.empty() || std::memchr(path.data(), '\0', path.size()) != nullptr) {
        t.error = ENOENT;
        return t;
    }
    std::size_t k = path.size();
    while (k > 0 && !is_separator(path[k - 1])) --k;
    const std::string_view prefix = path.substr(0, k);
    t.name = path.substr(k);
    if (c.last_valid && k == c.last_length && std::memcmp(path.data(), c.last_prefix, k) == 0) {
        t.dir = c.last_dir;
        t.error = c.last_error;
    } else {
        t.dir = resolve(c, prefix, t.error);
        c.last_valid = k <= sizeof c.last_prefix;
        c.last_listed = false;
        if (c.last_valid) {
            std::memcpy(c.last_prefix, path.data(), k);
            c.last_length = k;
            c.last_dir = t.dir;
            c.last_error = t.error;
            c.last_listed = t.dir != nullptr && t.dir->state == Dir::State::listed;
        }
    }
    if (t.dir != nullptr && (t.name.empty() || is_dot_name(t.name.data(), t.name.size()))) {
        // a path that ends in a separator, "." or "..": a directory
        t.dir = nullptr;
        t.error = EISDIR;
    }
    return t;
}

// ---------------------------------------------------------------------------
// Opening.

// The host path of name in d, in the cache's buffer.
const char* host_path(Cache& c, const Dir& d, std::string_view name, int& error) {
    if (d.host.size() + name.size() >= sizeof c.path) {
        error = ENAMETOOLONG;
        return nullptr;
    }
    std::memcpy(c.path, d.host.data(), d.host.size());
    std::memcpy(c.path + d.host.size(), name.data(), name.size());
    c.path[d.host.size() + name.size()] = '\0';
    return c.path;
}

Opened open_for_reading(Cache& c, const Dir& d, std::string_view name) {
    int error = 0;
    const char* path = host_path(c, d, name, error);
    if (path == nullptr) return Opened{-1, error, false};
    return hostfile::open_reading(path);
}

// A name found in a listing: its type there spares opening what is plainly
// not a file.
[[gnu::noinline]] Opened open_listed(Cache& c, const Dir& d, long k) {
    switch (d.entries[static_cast<std::size_t>(k)].type) {
    case Kind::directory:
        return Opened{-1, EISDIR, false};
    case Kind::special:
        return Opened{-1, ENXIO, false};
    default:
        return open_for_reading(c, d, entry_name(d, k));
    }
}

[[gnu::noinline]] Opened open_existing_slow(Cache& c, std::string_view dos_path) {
    const Target t = locate(c, dos_path);
    if (t.dir == nullptr) return Opened{-1, t.error, false};
    if (t.dir->state != Dir::State::listed) return open_for_reading(c, *t.dir, t.name);
    const long k = find(*t.dir, t.name);
    if (k >= 0) return open_listed(c, *t.dir, k);
    if (ask_host(t.name)) return open_for_reading(c, *t.dir, t.name);
    return Opened{-1, t.name.size() > max_name ? ENAMETOOLONG : ENOENT, false};
}

} // namespace

Opened open_existing(std::string_view dos_path) {
    Cache& c = cache();
    // Discovery's case: the same listed directory as last time, another name.
    const std::size_t n = dos_path.size() - c.last_length;
    if (c.last_listed && dos_path.size() > c.last_length && n <= max_name &&
        same_bytes(dos_path.data(), c.last_prefix, c.last_length)) {
        const char* name = dos_path.data() + c.last_length;
        const Key kn = key(name, n);
        if (!kn.has_separator && !is_dot_name(name, n)) {
            const long k = find(*c.last_dir, name, n, kn.hash);
            if (k >= 0) return open_listed(c, *c.last_dir, k);
            if (!ask_host({name, n})) return Opened{-1, ENOENT, false};
        }
    }
    return open_existing_slow(c, dos_path);
}

Opened open_for_writing(std::string_view dos_path) {
    Cache& c = cache();
    const Target t = locate(c, dos_path);
    if (t.dir == nullptr) return Opened{-1, t.error, false};
    if (t.name.size() > max_name) return Opened{-1, ENAMETOOLONG, false};
    Dir& d = *t.dir;
    const bool listed = d.state == Dir::State::listed;
    const long k = listed ? find(d, t.name) : -1;
    int error = 0;
    const char* path = host_path(c, d, k >= 0 ? entry_name(d, k) : t.name, error);
    if (path == nullptr) return Opened{-1, error, false};

    const Opened o = hostfile::open_writing(path);
    if (o.fd >= 0 && listed && k < 0) add(d, t.name, Kind::file);
    return o;
}

bool for_each_name(std::string_view dos_path, void (*visit)(void*, std::string_view),
                   void* context) {
    Cache& c = cache();
    std::size_t k = dos_path.size();
    while (k > 0 && !is_separator(dos_path[k - 1])) --k;
    int error = 0;
    Dir* d = resolve(c, dos_path.substr(0, k), error);
    if (d == nullptr || d->state == Dir::State::missing) return true;
    if (d->state != Dir::State::listed) return false;
    for (long i = 0; i < static_cast<long>(d->entries.size()); ++i)
        visit(context, entry_name(*d, i));
    return true;
}

void forget_listings() {
    cache().reset();
}

} // namespace textio::hostfs
