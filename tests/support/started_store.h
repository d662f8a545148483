// SPDX-License-Identifier: GPL-2.0-only
// A store started on a configuration file in a temporary folder, as the module
// starts on the board.
#pragma once

#include <string>

#include "core/module/lifecycle.h"
#include "core/registry/cfg_item.h"
#include "tests/support/store_fixture.h"
#include "vuzarad/scfg.h"

namespace test_support {

class started_store : public store_test {
protected:
    void SetUp() override
    {
        store_test::SetUp();
        path_ = dir_.file("scfg.txt");
        use_file(path_);
    }
    void TearDown() override
    {
        stop();
        store_test::TearDown();
    }

    // Starts on `content` as the file (none: no file); the start-up log is dropped.
    void start(const std::string *content)
    {
        if (content)
            write_file(path_, *content);
        start_again();
    }
    void start(const std::string &content) { start(&content); }
    void start_again()
    {
        stop();
        // A new load with the same parameters.
        const int level = debug_level;
        host_module::unload_state();
        debug_level = level;
        use_file(path_);
        (void)scfg_init();
        running_ = true;
        host_log::clear();
    }
    void stop()
    {
        if (running_)
            scfg_exit();
        running_ = false;
    }

    uint32_t write_datapath_mode(uint8_t value)
    {
        return scfg_write(0, "DATAPATH_MODE", 1, &value);
    }

    std::string file() const { return read_file(path_); }

    std::string path_;
    bool running_ = false;
};

} // namespace test_support
