// SPDX-License-Identifier: GPL-2.0-only
// The system's error behind the latest failed file operation of the host's layer:
// the layer itself gives only -1, and the tool names the reason when a write did
// not reach the file.
#pragma once

namespace host_file_errors {

// Forgets the errors recorded so far.
void clear();

// The error number of the latest call of the layer that failed since clear(); 0
// when none did, or when it failed by an armed fault.  Removals and the giving of
// an owner are left out: their callers expect them to fail at times (a leftover
// that is not there, a tool run without the privilege) and go on.
int latest();

} // namespace host_file_errors
