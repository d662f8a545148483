// SPDX-License-Identifier: GPL-2.0-only
// The host runs the module's start-up many times in one process (each tool command,
// each test).  On the board an unloaded module's state is gone; here it is put back
// as a fresh load finds it.
#pragma once

namespace host_module {
// Restores the compiled-in defaults, unbinds the table and resets both parameters
// to their defaults, as before the module is loaded.
void unload_state();
} // namespace host_module
