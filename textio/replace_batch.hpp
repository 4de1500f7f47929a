// A set of files that one run replaces together, such as a report's plots,
// its page and its tables: each file is replaced whole, and the set is
// replaced all at once or not at all. A reader of a folder sees each file
// old or new, never a part of one and never a name missing that was there.
//
// The new files go to a staging area beside the old ones: a hidden
// directory of the temporary's own form (temp_name.hpp) in each directory
// that receives a file, born and locked as a temporary file is
// (replace_sweep.hpp) and held locked by its open descriptor for the run, so
// that only the run itself, its signal handlers or the sweep of a later run
// once this one is gone ever remove it. Each new file in it is written and
// closed with its errors checked. The commit then exchanges each new file
// with the entry it replaces in one step (the old one moves into the staging
// area), with every termination signal held back: a failure exchanges the
// ones done back, so that the directories are as they were. (A file system
// that cannot exchange gets a rename over the old file instead, which
// cannot be taken back; on Windows each file is moved over its old one. A
// failure part way there leaves those done new, each whole.) Last, one sync
// of each directory for its entries, and the staging areas with the old
// files are removed. The files' own data are not synced: a report is made
// again from its CMPLXAMP.TXT, and a sync of every plot would cost more than
// the report, so that after a power cut a new file may be empty (the manual
// says so), while a reader of a running system never sees one part written.
//
// What stands under a name decides: nothing, a regular file (whose
// permission bits the new one takes) or a symbolic link (replaced as an
// entry, its target never opened) are replaced; a directory gives EISDIR,
// and a FIFO, a device or a socket ENXIO: never written, never waited on.
//
// One batch at a time per process. Its calls are made on one thread,
// except write_new, which any thread may make for the file it was given,
// so that a report's plots are written while the next ones are drawn.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace textio::replace {

// A file of the batch, opened by Batch::open_new and written once by
// Batch::write_new.
struct NewFile {
    int handle = -1; // the open file on POSIX hosts; unused on Windows
    int place = -1;  // its staging area
    int number = -1; // its name there
};

class Batch {
public:
    Batch() = default;
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Stages the new content of `name` (a plain name) in the directory
    // open as `dir_fd` (a descriptor on POSIX, kept by the caller), or at
    // the host path `directory` (ending in the separator, or empty for the
    // current directory). 0, or the cause.
    int add(int dir_fd, std::string_view name, std::string_view bytes);
    int add(std::string_view directory, std::string_view name, std::string_view bytes);

    // The two halves of add, for a run that writes on several threads.
    // open_new stages `name` as add does and opens its new file, which is
    // then part of the batch. write_new writes `bytes` into it and closes
    // it, on any thread, once; a thread other than the batch's own holds
    // the termination signals back (termination_signals.hpp), so that a
    // handler runs where no file is being begun. 0, or the cause; after a
    // failure of write_new the batch is to be discarded, not committed.
    int open_new(int dir_fd, std::string_view name, NewFile& file);
    int open_new(std::string_view directory, std::string_view name, NewFile& file);
    static int write_new(NewFile& file, std::string_view bytes) noexcept;
    // Lets go of a file that open_new began and that will not be written.
    static void abandon(NewFile& file) noexcept;

    // Stages the folder `name`, which does not exist yet, of the directory
    // open as `dir_fd`, whole: it is made under a hidden name of the
    // temporary's form, and `folder_fd` (the batch's own, valid until the
    // commit or the discard) is the directory to give add and open_new for
    // its files, which keep their own names there. The commit gives the
    // folder its name by one rename, so that it appears with every file in
    // it or not at all, at the cost of one rename for the whole folder
    // instead of one for each file. 0, or the cause: EEXIST when something
    // stands under the name, ENOSYS on a host that stages a folder's files
    // one by one.
    int add_folder(int dir_fd, std::string_view name, int& folder_fd);

    // Puts every staged file in its place. 0, or the cause with `failed`
    // the index (in the order added) of the file that could not be put in
    // place, all others then as they were; or, with `failed` -1, a sync that
    // failed after every new file was in place.
    int commit(int& failed);

    // Drops whatever is staged; the old files are untouched.
    void discard() noexcept;

private:
    struct Entry {
        int place;
        int number; // its name in the staging area
        std::string name;
        unsigned long long id = 0; // the new file, to know it again
        bool fresh = false;        // nothing stood under the name when staged
    };
    int place_for(int dir_fd, int& error);
    int open_in_folder(int slot, const std::string& name, NewFile& file);
    int put_all_in_place(std::vector<unsigned char>& how, int& failed);
    int first_entry_in(int place) const;
    int write_or_drop(NewFile& file, std::string_view bytes);
    void roll_back(std::size_t done, const std::vector<unsigned char>& how) noexcept;
    void remove_old_files(const std::vector<unsigned char>& how) noexcept;
    std::vector<Entry> entries_;
};

// For the handlers of termination signals: removes every staging area of
// the batch under way. Async-signal-safe.
void remove_staging_on_signal() noexcept;

} // namespace textio::replace
