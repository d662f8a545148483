/*
 * Ties the store's life to one object. Construction routes the kernel log to standard error, a
 * device tree may then be loaded, and start brings the store up. Destruction shuts the store down
 * before it unloads the tree, and does each only if it was set up.
 */
#include "session.h"

#include "access/module_globals.h"
#include "module/lifecycle.h"
#include "platform/host/device_tree.h"
#include "platform/host/log_sink.h"

module_session::module_session()
{
    host_log::set_stderr(true);
    host_log::set_record(false);
}

module_session::~module_session()
{
    if (started_)
        scfg_exit();
    if (device_tree_)
        host_dt::unload();
}

bool module_session::load_device_tree(const std::string &path)
{
    device_tree_ = host_dt::load(path.c_str());
    return device_tree_;
}

void module_session::start(module_parameters &params)
{
    // The global keeps a pointer into the caller's string, so the parameters must outlive the
    // session and the path must stay unchanged.
    scfg_file = params.scfg_file.data();
    debug_level = params.debug_level;
    (void)scfg_init();
    started_ = true;
}
