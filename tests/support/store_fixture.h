// SPDX-License-Identifier: GPL-2.0-only
// Shared test support: temporary folders and files, the module's state put back
// between tests, and the kernel log as records.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/access/module_globals.h"
#include "host/faults.h"
#include "host/log_sink.h"
#include "host/module_state.h"
#include "core/registry/cfg_item.h"

namespace test_support {

// The rewrite's line for DATAPATH_MODE holding 7, without its newline.
inline const std::string datapath_line =
    "CHAR" + std::string(11, ' ') + " CFG_ID_DATAPATH_MODE" + std::string(47, ' ') + " = 0x07;";

// The compiled device-tree fixture tests/fixtures/<name>.dts.
inline std::string fixture_dtb(const std::string &name)
{
    return std::string(VUZARAD_FIXTURES) + "/" + name + ".dtb";
}

class temp_dir {
public:
    temp_dir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vuzarad-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    temp_dir(const temp_dir &) = delete;
    temp_dir &operator=(const temp_dir &) = delete;
    ~temp_dir() { std::filesystem::remove_all(path_); }

    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void write_file(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// An item's bytes as the pool holds them.
inline std::string value_of(const char *key)
{
    const cfg_item *item = lookup_config_item_by_id(key);
    return std::string(reinterpret_cast<const char *>(item->value), item->length);
}

inline std::vector<std::string> log_lines()
{
    std::vector<std::string> lines;
    for (const host_log::record &r : host_log::take())
        lines.push_back(host_log::raw_line(r));
    return lines;
}

// Every test starts with the module unloaded, no faults and an empty log, and
// leaves it so.
class store_test : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset()
    {
        host_module::unload_state();
        host_faults::reset();
        host_log::clear();
    }

    // Points scfg_file at `path` for the next start-up.
    void use_file(const std::string &path)
    {
        file_path_ = path;
        scfg_file = file_path_.data();
    }

    temp_dir dir_;

private:
    std::string file_path_;
};

// A store_test whose table is bound to the pool, as start-up binds it before the
// file stage, without start-up itself: for the registry, the codecs and updates.
class bound_pool_test : public store_test {
protected:
    void SetUp() override
    {
        store_test::SetUp();
        scfg_bind_values();
    }

    // The compiled-in defaults again, bound: for each case of a table.
    static void rebind()
    {
        reset();
        scfg_bind_values();
    }
};

} // namespace test_support
