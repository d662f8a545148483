// SPDX-License-Identifier: GPL-2.0-only
// One load of the module on the host: the device tree in place, start-up, and
// shutdown when the session ends.
#pragma once

#include <string>

#include "tool/module_params.h"

class module_session {
public:
    module_session();
    module_session(const module_session &) = delete;
    module_session &operator=(const module_session &) = delete;
    // Shuts the module down when it was started, and drops the device tree.
    ~module_session();

    // Gives the board this device tree (read within the tool's bound); empty when it
    // is loaded, otherwise why not, in words that name the file.
    [[nodiscard]] std::string load_device_tree(const std::string &path);
    // The module loaded with these parameters: start-up.  `params` must outlive the
    // session (the module keeps the path).
    void start(module_parameters &params);
    // Whether start-up applied the configuration file to its end (it reports "load
    // PATH failed" when the file was not loaded or a line stopped the walk).
    bool file_applied() const { return file_applied_; }

private:
    bool device_tree_ = false;
    bool started_ = false;
    bool file_applied_ = false;
};
