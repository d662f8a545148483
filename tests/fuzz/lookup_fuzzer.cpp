// SPDX-License-Identifier: GPL-2.0-only
// Key resolution and the read by key on arbitrary keys, each placed with its NUL as
// the last byte before a page that may not be touched, so that a look-up reading past
// the key faults even without a sanitizer; the result is the reference's (kstrtouint
// for numbers, the "CFG_ID_" prefix dropped once, then a binary search with
// compare_by_name), and a found item's value is copied into an area of exactly its
// length that ends at such a page.
//
// Input: the key's bytes (a NUL among them ends the key early).
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/seam/kernel_api.h"
#include "core/registry/cfg_item.h"
#include "fuzz_support.h"
#include "vuzarad/scfg.h"

namespace {

// A writable page followed by one that faults on any access; made once.
char *guarded_page(size_t &size)
{
    size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void *at = mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    FUZZ_CHECK(at != MAP_FAILED);
    char *page = static_cast<char *>(at);
    FUZZ_CHECK(mprotect(page + size, size, PROT_NONE) == 0);
    return page;
}

const cfg_item *reference_lookup(const char *key)
{
    unsigned int id;
    if (kstrtouint(key, 10, &id) == 0)
        return id < scfg_item_count ? &ax_cfg_id[id] : nullptr;
    if (std::strncmp(key, scfg_id_prefix, scfg_id_prefix_length) == 0)
        key += scfg_id_prefix_length;
    return static_cast<const cfg_item *>(
        bsearch(key, ax_cfg_id, scfg_item_count, sizeof(cfg_item), compare_by_name));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static size_t page_size = 0;
    static char *const keys = guarded_page(page_size);
    static char *const values = guarded_page(page_size);
    static const bool bound = [] {
        scfg_bind_values();
        return true;
    }();
    (void)bound;

    const void *nul = std::memchr(data, 0, size);
    const size_t length = nul ? static_cast<size_t>(static_cast<const uint8_t *>(nul) - data) : size;
    if (length >= page_size)
        return 0;
    char *key = keys + page_size - length - 1;
    std::memcpy(key, data, length);
    key[length] = '\0';

    const cfg_item *item = lookup_config_item_by_id(key);
    FUZZ_CHECK(item == reference_lookup(key));
    if (item) {
        void *out = values + page_size - item->length;
        FUZZ_CHECK(scfg_read(0, key, static_cast<int32_t>(item->length), out) == SCFG_OK);
        FUZZ_CHECK(std::memcmp(out, item->value, item->length) == 0);
    }
    return 0;
}
