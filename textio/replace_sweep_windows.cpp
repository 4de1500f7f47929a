// On Windows the sweep and the birth of a temporary are the replacement's
// own (replace_windows.cpp, replace_batch_windows.cpp): a live run's open
// handle, which shares no deletion, is its lock from the create on.
