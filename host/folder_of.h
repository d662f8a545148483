// SPDX-License-Identifier: GPL-2.0-only
// The folder part of a path, as the host's file calls take it.
#pragma once

#include <string>

namespace host_paths {

// "." for a bare name, "/" for a name in the root, else everything before the last
// '/'.
inline std::string folder_of(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The part after the last '/'.
inline std::string name_of(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace host_paths
