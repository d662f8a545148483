// SPDX-License-Identifier: GPL-2.0-only
#include "tool/session.h"

#include "core/access/module_globals.h"
#include "core/module/lifecycle.h"
#include "host/device_tree.h"
#include "host/log_sink.h"
#include "core/seam/kernel_api.h"
#include "tool/input/bounded_read.h"
#include "tool/text/voice.h"

// Runs one module load in this process: an optional device tree first, then start-up with the
// caller's parameters, and teardown in the destructor in reverse order. Two flags record which
// steps happened, so teardown undoes only those. Whether the configuration file was applied is
// learned from the log, recorded just for the length of start-up.
module_session::module_session()
{
    host_log::set_record(false);
}

module_session::~module_session()
{
    if (started_)
        scfg_exit();
    if (device_tree_)
        host_dt::unload();
}

std::string module_session::load_device_tree(const std::string &path)
{
    const input_read blob = read_bounded(path);
    if (!blob.why.empty())
        return "--dtb " + voice::shown_name(path) + ": " + blob.why +
               "; no device tree was loaded";
    if (const std::string why = host_dt::load_blob(blob.bytes.data(), blob.bytes.size());
        !why.empty())
        return "--dtb " + voice::shown_name(path) + " is not a device-tree blob that can be loaded (" +
               why + ")";
    device_tree_ = true;
    return {};
}

void module_session::start(module_parameters &params)
{
    scfg_file = params.scfg_file.data();
    debug_level = params.debug_level;
    (void)scfg_init();
    started_ = true;
    file_applied_ = g_scfg_file_applied.status == 0;
}
