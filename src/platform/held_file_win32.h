#pragma once
// For the Windows layer only: whether a call on a file failed because
// another program holds the file for a moment (held_retry.h makes the call
// again then).

#include <string>

namespace qv {

// True when `code`, the error of a call on the file or folder entry at
// `path` (a wide path as the call took it), says that another program
// holds it for a moment: a sharing or lock violation, or a denied access,
// since Windows denies the replacement or removal of a file that another
// program has open without sharing its deletion, and any access to a file
// whose removal is under way. A denied access to a read-only file or to a
// folder is no moment: that lasts, and is never taken for one.
bool HeldForAMoment(unsigned long code, const std::wstring& path);

}  // namespace qv
