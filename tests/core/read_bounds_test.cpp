// SPDX-License-Identifier: GPL-2.0-only
// No read looks past its inputs, without a sanitizer: each key is placed so that its
// NUL is the last byte before a page that may not be touched, and each read's area
// ends there too.  A look-up that read a byte past the key's NUL, or a copy that
// wrote past the item's length, would fault and end the test.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/registry/cfg_item.h"
#include "tests/support/started_store.h"
#include "vuzarad/scfg.h"

namespace {

// One writable page followed by a page that faults on any access.
class guarded_page {
public:
    guarded_page()
    {
        size_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void *at = mmap(nullptr, 2 * size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                        -1, 0);
        if (at == MAP_FAILED)
            return;
        base_ = static_cast<char *>(at);
        if (mprotect(base_ + size_, size_, PROT_NONE) != 0) {
            munmap(base_, 2 * size_);
            base_ = nullptr;
        }
    }
    guarded_page(const guarded_page &) = delete;
    guarded_page &operator=(const guarded_page &) = delete;
    ~guarded_page()
    {
        if (base_)
            munmap(base_, 2 * size_);
    }

    bool ready() const { return base_ != nullptr; }

    // The key copied so that its NUL is the page's last byte.
    const char *key_at_end(const std::string &key)
    {
        char *at = base_ + size_ - key.size() - 1;
        std::memcpy(at, key.c_str(), key.size() + 1);
        return at;
    }

    // An area of `length` bytes that ends where the page does.
    void *area_at_end(size_t length) { return base_ + size_ - length; }

private:
    char *base_ = nullptr;
    size_t size_ = 0;
};

class ReadBounds : public test_support::started_store {};

// Every name, "CFG_ID_" name and number, and around each name the keys a look-up
// could misjudge: each of its beginnings (shorter keys the index may lead to the
// same slot), a letter more, the last letter changed; each read into an area of
// exactly the item's length at the page's end.
TEST_F(ReadBounds, LookUpsReadNoBytePastTheKeyAndCopiesWriteNoBytePastTheItem)
{
    start("");
    guarded_page key_page, out_page;
    ASSERT_TRUE(key_page.ready() && out_page.ready());
    for (uint32_t id = 0; id < scfg_item_count; ++id) {
        const cfg_item &item = ax_cfg_id[id];
        const std::string name = item.name;
        for (const std::string &key :
             {name, std::string(scfg_id_prefix) + name, std::to_string(id)}) {
            void *out = out_page.area_at_end(item.length);
            ASSERT_EQ(scfg_read(0, key_page.key_at_end(key), static_cast<int32_t>(item.length),
                                out),
                      SCFG_OK)
                << key;
            EXPECT_EQ(std::memcmp(out, item.value, item.length), 0) << key;
        }
        std::vector<std::string> misses = {name + "_", name.substr(0, name.size() - 1) + "~",
                                           std::string(scfg_id_prefix) + name + "_"};
        for (size_t n = 0; n < name.size(); ++n)
            misses.push_back(name.substr(0, n));
        uint8_t buf[SCFG_MAX_ITEM_LEN];
        for (const std::string &key : misses) {
            // A beginning of one name may be another name.
            const bool is_name = lookup_config_item_by_id(key.c_str()) != nullptr;
            EXPECT_EQ(scfg_read(0, key_page.key_at_end(key), sizeof(buf), buf) == SCFG_OK,
                      is_name)
                << key;
        }

        alignas(ax_device_config_tlv_t)
            uint8_t record[sizeof(ax_device_config_tlv_t) + SCFG_MAX_ITEM_LEN];
        const size_t record_size = sizeof(ax_device_config_tlv_t) + item.length;
        auto *tlv = static_cast<ax_device_config_tlv_t *>(out_page.area_at_end(record_size));
        // The record's fields are read and written in place: its start stays aligned.
        if (reinterpret_cast<uintptr_t>(tlv) % alignof(ax_device_config_tlv_t) != 0)
            tlv = reinterpret_cast<ax_device_config_tlv_t *>(record);
        tlv->type = id;
        ASSERT_EQ(ax_device_config_tlv_get(0, tlv), SCFG_OK) << name;
        EXPECT_EQ(std::memcmp(tlv->value, item.value, item.length), 0) << name;
    }
}

} // namespace

