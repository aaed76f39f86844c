// What a freshly forked child does to itself with calls that not every
// system has, each with the path taken where it is missing.
#pragma once

#include <cstddef>

namespace hv::system {

// Asks to be killed when the parent ends (PR_SET_PDEATHSIG). Where the
// system cannot (a BSD, macOS), nothing: the child learns of the end from
// its socket's end of file instead. Whether the system will kill it.
bool dieWithParent();

// Names the process for ps and top (PR_SET_NAME); nothing where the system cannot.
void nameProcess(const char* name);

// Closes every descriptor from `first` on: close_range, or closefrom, or
// one by one up to the limit of open files where neither is there (or fails).
void closeDescriptorsFrom(int first);

// The address space the process has mapped, in bytes; 0 where it cannot be
// read (no /proc/self/statm).
std::size_t mappedBytes();

}  // namespace hv::system
