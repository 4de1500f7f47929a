#include "textio/hostfs.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "str/ascii.hpp"
#include "textio/hostfile.hpp"

namespace textio {
namespace {

using Opened = HostFs::Opened;
using hostfile::Kind;
using hostfile::max_name;

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

bool is_dot_name(std::string_view name) {
    return name == "." || name == "..";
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
// The directories seen.

struct Dir;

struct Entry {
    std::uint32_t offset; // of the name in Dir::names and Dir::folded
    std::uint16_t length;
    Kind type;            // as the listing says
    Dir* child = nullptr; // this entry as a directory, once a path went through it
};

struct Dir {
    enum class State : unsigned char { listed, unlisted, missing };

    // host path with a trailing separator, empty for the current directory; the
    // first spelling by which the directory was reached
    std::string host;
    State state = State::missing;
    int error = 0; // missing: why

    // listed: the names as found and upper-cased, at the same offsets, and
    // the entries in order of the upper-cased name, then of the name, so that
    // all case variants of a name stand together, in byte order
    std::string names;
    std::string folded;
    std::vector<Entry> entries;

    Dir* dot = nullptr;
    Dir* dotdot = nullptr;
    std::vector<std::pair<std::string, Dir*>> as_written; // unlisted: children by name

    std::string_view name_of(const Entry& e) const { return {names.data() + e.offset, e.length}; }
    std::string_view folded_of(const Entry& e) const {
        return {folded.data() + e.offset, e.length};
    }
};

// A name and its upper-cased form, as the listing orders them.
struct Key {
    std::string_view folded;
    std::string_view name;
};

bool before(const Dir& d, const Entry& e, const Key& k) {
    const int c = d.folded_of(e).compare(k.folded);
    return c < 0 || (c == 0 && d.name_of(e) < k.name);
}

void sort_entries(Dir& d) {
    std::sort(d.entries.begin(), d.entries.end(), [&d](const Entry& a, const Entry& b) {
        return before(d, a, Key{d.folded_of(b), d.name_of(b)});
    });
}

// The entry of a listed directory for name: the exact name, else the first
// of its case variants in byte order; -1 when there is none.
long find(const Dir& d, std::string_view name) {
    if (name.empty() || name.size() > max_name) return -1;
    char upper[max_name];
    std::transform(name.begin(), name.end(), upper, kolva::upper_ascii);
    const Key key{std::string_view(upper, name.size()), name};
    const auto begin = d.entries.begin();
    const auto end = d.entries.end();
    // The first entry not before the name itself: the name when it is there.
    const auto at =
        std::partition_point(begin, end, [&](const Entry& e) { return before(d, e, key); });
    if (at != end && d.name_of(*at) == name) return static_cast<long>(at - begin);
    // Else the first of the case group, if any.
    const auto first = std::partition_point(
        begin, end, [&](const Entry& e) { return d.folded_of(e) < key.folded; });
    if (first == end || d.folded_of(*first) != key.folded) return -1;
    return static_cast<long>(first - begin);
}

void append_name(Dir& d, std::string_view name, Kind type) {
    d.entries.push_back(Entry{static_cast<std::uint32_t>(d.names.size()),
                              static_cast<std::uint16_t>(name.size()), type});
    d.names.append(name);
    for (const char c : name) d.folded.push_back(kolva::upper_ascii(c));
}

// A name the owner itself created joins the listing in its place (it was
// created only because no case variant was there).
void add(Dir& d, std::string_view name, Kind type) {
    append_name(d, name, type);
    const Entry e = d.entries.back();
    d.entries.pop_back();
    const Key key{d.folded_of(e), d.name_of(e)};
    const auto at = std::partition_point(d.entries.begin(), d.entries.end(),
                                         [&](const Entry& x) { return before(d, x, key); });
    d.entries.insert(at, e);
}

std::string_view entry_name(const Dir& d, long k) {
    return d.name_of(d.entries[static_cast<std::size_t>(k)]);
}

bool may_be_directory(Kind type) {
    return type == Kind::directory || type == Kind::link || type == Kind::unknown;
}

// Every directory seen, and how paths reach them: the host file system's
// state for one run.
struct Directories {
    std::vector<std::unique_ptr<Dir>> dirs;
    // A directory reached by another spelling of its path (".\ANT1",
    // "ANT1\SUB\..", a link) is the same one, listed once.
    std::map<hostfile::Identity, Dir*> by_identity;
    // The directories paths start from, by host spelling ("" the current
    // directory, the root, a drive), each made when first used.
    std::vector<std::pair<std::string, Dir*>> starts;

    std::string path; // the host path of the file being opened
};

// Takes a directory's names from the host, unless it was listed before
// under another spelling.
struct Lister final : hostfile::ListingSink {
    Lister(Directories& all, Dir& dir) : t(all), d(dir) {}
    bool seen(const hostfile::Identity& id) override {
        const auto same = t.by_identity.find(id);
        if (same == t.by_identity.end()) return false;
        earlier = same->second;
        return true;
    }
    void add(std::string_view name, Kind kind) override {
        if (name.size() <= max_name) append_name(d, name, kind);
    }
    Directories& t;
    Dir& d;
    Dir* earlier = nullptr;
};

// The directory at host path, listed when it was not seen before.
Dir* enter(Directories& t, std::string host) {
    auto fresh = std::make_unique<Dir>();
    fresh->host = std::move(host);
    Dir& d = *fresh;
    Lister lister(t, d);
    hostfile::Identity id;
    bool identified = false;
    int error = 0;
    switch (hostfile::list(d.host, lister, id, identified, error)) {
    case hostfile::Listing::seen:
        return lister.earlier;
    case hostfile::Listing::listed:
        sort_entries(d);
        d.state = Dir::State::listed;
        if (identified) t.by_identity.emplace(id, &d);
        break;
    case hostfile::Listing::unlisted:
        d.names.clear();
        d.folded.clear();
        d.entries.clear();
        d.state = Dir::State::unlisted;
        if (identified) t.by_identity.emplace(id, &d);
        break;
    case hostfile::Listing::missing:
        d.error = error;
        break;
    }
    t.dirs.push_back(std::move(fresh));
    return &d;
}

Dir* enter(Directories& t, const Dir& parent, std::string_view name) {
    std::string host;
    host.reserve(parent.host.size() + name.size() + 1);
    host.append(parent.host).append(name).push_back(hostfile::separator);
    return enter(t, std::move(host));
}

// The directory named by the components of prefix; nullptr with error set
// when it is not there.
Dir* resolve(Directories& t, std::string_view prefix, int& error) {
    hostfile::Start from = hostfile::start_of(prefix);
    Dir* d = nullptr;
    for (const auto& [host, dir] : t.starts) {
        if (host == from.host) d = dir;
    }
    if (d == nullptr) {
        d = enter(t, from.host);
        t.starts.emplace_back(std::move(from.host), d);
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

        if (is_dot_name(name)) {
            Dir*& next = name.size() == 1 ? d->dot : d->dotdot;
            if (next == nullptr) next = enter(t, *d, name);
            d = next;
        } else if (const long k = d->state == Dir::State::listed ? find(*d, name) : -1; k >= 0) {
            Entry& e = d->entries[static_cast<std::size_t>(k)];
            if (!may_be_directory(e.type)) {
                error = ENOTDIR;
                return nullptr;
            }
            if (e.child == nullptr) e.child = enter(t, *d, entry_name(*d, k));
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
                next = enter(t, *d, name);
                d->as_written.emplace_back(std::string(name), next);
            }
            d = next;
        }
    }
}

// The position behind the last separator of path: where its last name begins.
std::size_t last_name_at(std::string_view path) {
    std::size_t k = path.size();
    while (k > 0 && !is_separator(path[k - 1])) --k;
    return k;
}

// The path split into its directory, found, and its last name. Fails with
// error set, also for a path that names a directory.
struct Located {
    Dir* dir = nullptr;
    std::string_view name;
    int error = 0;
};

Located locate(Directories& t, std::string_view path) {
    Located target;
    // No DOS name holds a NUL; the host would take it for the end of the path.
    if (path.empty() || path.find('\0') != std::string_view::npos) {
        target.error = ENOENT;
        return target;
    }
    const std::size_t k = last_name_at(path);
    target.name = path.substr(k);
    target.dir = resolve(t, path.substr(0, k), target.error);
    if (target.dir != nullptr && (target.name.empty() || is_dot_name(target.name))) {
        // a path that ends in a separator, "." or "..": a directory
        target.dir = nullptr;
        target.error = EISDIR;
    }
    return target;
}

// ---------------------------------------------------------------------------
// Opening.

// The host path of name in d, in the tree's buffer.
const char* host_path(Directories& t, const Dir& d, std::string_view name, int& error) {
    if (d.host.size() + name.size() >= PATH_MAX) {
        error = ENAMETOOLONG;
        return nullptr;
    }
    t.path.assign(d.host).append(name);
    return t.path.c_str();
}

Opened open_for_reading(Directories& t, const Dir& d, std::string_view name) {
    int error = 0;
    const char* path = host_path(t, d, name, error);
    if (path == nullptr) return Opened{-1, error};
    return hostfile::open_reading(path);
}

// A name found in a listing: its type there spares opening what is plainly
// not a file.
Opened open_listed(Directories& t, const Dir& d, long k) {
    switch (d.entries[static_cast<std::size_t>(k)].type) {
    case Kind::directory:
        return Opened{-1, EISDIR};
    case Kind::special:
        return Opened{-1, ENXIO};
    default:
        return open_for_reading(t, d, entry_name(d, k));
    }
}

} // namespace

struct HostFs::Directories : textio::Directories {};

HostFs::HostFs() : directories_(std::make_unique<Directories>()) {}

HostFs::~HostFs() = default;

HostFs::Opened HostFs::open_existing(std::string_view dos_path) {
    Directories& t = *directories_;
    const Located target = locate(t, dos_path);
    if (target.dir == nullptr) return Opened{-1, target.error};
    if (target.dir->state != Dir::State::listed)
        return open_for_reading(t, *target.dir, target.name);
    const long k = find(*target.dir, target.name);
    if (k >= 0) return open_listed(t, *target.dir, k);
    if (ask_host(target.name)) return open_for_reading(t, *target.dir, target.name);
    return Opened{-1, target.name.size() > max_name ? ENAMETOOLONG : ENOENT};
}

HostFs::Place HostFs::place_for_writing(std::string_view dos_path) {
    Directories& t = *directories_;
    const Located target = locate(t, dos_path);
    if (target.dir == nullptr) return Place{{}, {}, target.error};
    if (target.name.size() > max_name) return Place{{}, {}, ENAMETOOLONG};
    Dir& d = *target.dir;
    if (d.state != Dir::State::listed) return Place{d.host, target.name, 0};
    long k = find(d, target.name);
    if (k < 0) {
        add(d, target.name, Kind::file);
        k = find(d, target.name);
    }
    return Place{d.host, entry_name(d, k), 0};
}

bool HostFs::for_each_name(std::string_view dos_path,
                           const std::function<void(std::string_view)>& visit) {
    int error = 0;
    const Dir* d = resolve(*directories_, dos_path.substr(0, last_name_at(dos_path)), error);
    if (d == nullptr || d->state == Dir::State::missing) return true;
    if (d->state != Dir::State::listed) return false;
    for (const Entry& e : d->entries) visit(d->name_of(e));
    return true;
}

} // namespace textio
