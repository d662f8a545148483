// SPDX-License-Identifier: GPL-2.0-only
// libvuzarad's C interface (include/vuzarad/vuzarad.h): the module's start-up and
// its exported operations, run in the caller's process by the host platform, with
// the tool's statuses and words.
#include "vuzarad/vuzarad.h"

#include <atomic>
#include <mutex>
#include <string>

#include "core/access/module_globals.h"
#include "core/access/write.h"
#include "core/file/file_error.h"
#include "core/module/lifecycle.h"
#include "core/registry/cfg_item.h"
#include "core/seam/kernel_api.h"
#include "host/device_tree.h"
#include "host/log_sink.h"
#include "host/module_state.h"
#include "host/write_words.h"

namespace {

std::atomic<bool> started{false};
bool applied = false;
bool tree_loaded = false;
// The module keeps the path it was given: the open store's own copy.
std::string open_file;
thread_local std::string words;
// The writes, one after another: the store's log is one for the process, and a
// write's words are what it logged from start to end, none of another thread's.
std::mutex writes;

int answer(int status, std::string why = {})
{
    words = std::move(why);
    return status;
}

// The warnings and errors that the store logged during one call, in its words.
class logged_words {
public:
    logged_words()
    {
        host_log::clear();
        host_log::set_record(true);
    }
    ~logged_words() { host_log::set_record(false); }
    std::string take()
    {
        std::string text;
        for (const host_log::record &r : host_log::take()) {
            if (r.level != SCFG_LOG_ERR && r.level != SCFG_LOG_WARNING)
                continue;
            if (!text.empty())
                text += "; ";
            text += r.text.substr(0, r.text.find_last_not_of('\n') + 1);
        }
        return text;
    }
};

std::string quoted(const char *key)
{
    return std::string("'") + key + "'";
}

// The item a key names; without one, *refusal is the call's answer.
const cfg_item *item_of(const char *key, int *refusal)
{
    const cfg_item *item = lookup_config_item_by_id(key);
    if (!item)
        *refusal = answer(VUZARAD_FAILED, "no item is named " + quoted(key));
    return item;
}

// The same for a call that needs the store open.
const cfg_item *open_item(const char *key, int *refusal)
{
    if (!started.load()) {
        *refusal = answer(VUZARAD_USAGE, "the store is not open");
        return nullptr;
    }
    return item_of(key, refusal);
}

// A buffer or value whose size is not the item's, in words.
std::string size_words(const cfg_item *item, const char *verb, uint32_t size)
{
    return std::string("CFG_ID_") + item->name + " " + verb + " " + std::to_string(item->length) +
           " bytes, not " + std::to_string(size);
}

// The outcome of an exported write, as the tool reports it.
int write_answer(const write_outcome &outcome, logged_words &log, const char *key)
{
    if (outcome.status != SCFG_OK) {
        std::string why = log.take();
        if (why.empty())
            why = quoted(key) + " was refused (status " + std::to_string(outcome.status) + ")";
        return answer(VUZARAD_FAILED, why);
    }
    if (outcome.file.ok())
        return answer(VUZARAD_OK);
    return answer(VUZARAD_NOT_SAVED, not_saved_words(outcome));
}

} // namespace

extern "C" int vuzarad_open(const char *file, const char *dtb_path)
{
    if (started.load())
        return answer(VUZARAD_USAGE, "the store is open already");
    host_log::set_record(false);
    if (dtb_path) {
        if (!host_dt::load(dtb_path))
            return answer(VUZARAD_FAILED, std::string(dtb_path) +
                                              " is not a device-tree blob that can be loaded");
        tree_loaded = true;
    }
    host_module::unload_state();
    open_file = file ? file : SCFG_DEFAULT_FILE;
    scfg_file = open_file.data();
    (void)scfg_init();
    applied = g_scfg_file_applied.status == 0;
    started.store(true);
    return answer(VUZARAD_OK);
}

extern "C" int vuzarad_file_applied(void)
{
    return started.load() && applied;
}

extern "C" void vuzarad_close(void)
{
    if (!started.exchange(false))
        return;
    scfg_exit();
    host_module::unload_state();
    if (tree_loaded)
        host_dt::unload();
    tree_loaded = false;
    answer(VUZARAD_OK);
}

extern "C" int vuzarad_item_length(const char *key, uint32_t *length)
{
    if (!key || !length)
        return answer(VUZARAD_USAGE, "vuzarad_item_length: a null argument");
    int refusal;
    const cfg_item *item = item_of(key, &refusal);
    if (!item)
        return refusal;
    *length = item->length;
    return answer(VUZARAD_OK);
}

extern "C" int vuzarad_read(const char *key, void *buf, uint32_t size, uint32_t *length)
{
    if (!key || !buf)
        return answer(VUZARAD_USAGE, "vuzarad_read: a null argument");
    int refusal;
    const cfg_item *item = open_item(key, &refusal);
    if (!item)
        return refusal;
    if (size < item->length)
        return answer(VUZARAD_FAILED, size_words(item, "needs", size));
    if (scfg_read(0, key, static_cast<int32_t>(item->length), buf) != SCFG_OK)
        return answer(VUZARAD_FAILED, quoted(key) + " could not be read");
    if (length)
        *length = item->length;
    return answer(VUZARAD_OK);
}

extern "C" int vuzarad_read_tlv(ax_device_config_tlv_t *tlv)
{
    if (!tlv)
        return answer(VUZARAD_USAGE, "vuzarad_read_tlv: a null record");
    if (!started.load())
        return answer(VUZARAD_USAGE, "the store is not open");
    if (tlv->type >= SCFG_ITEM_COUNT)
        return answer(VUZARAD_FAILED, "no item has the number " + std::to_string(tlv->type));
    if (ax_device_config_tlv_get(0, tlv) != SCFG_OK)
        return answer(VUZARAD_FAILED, "item " + std::to_string(tlv->type) + " could not be read");
    return answer(VUZARAD_OK);
}

extern "C" int vuzarad_write(const char *key, const void *buf, uint32_t len)
{
    if (!key || !buf)
        return answer(VUZARAD_USAGE, "vuzarad_write: a null argument");
    int refusal;
    const cfg_item *item = open_item(key, &refusal);
    if (!item)
        return refusal;
    if (len != item->length)
        return answer(VUZARAD_FAILED, size_words(item, "takes", len));
    const std::lock_guard<std::mutex> one_at_a_time(writes);
    logged_words log;
    return write_answer(scfg_write_telling(key, static_cast<int32_t>(len), buf), log, key);
}

extern "C" int vuzarad_write_tlv(const ax_device_config_tlv_t *tlv)
{
    if (!tlv)
        return answer(VUZARAD_USAGE, "vuzarad_write_tlv: a null record");
    if (tlv->type >= SCFG_ITEM_COUNT)
        return answer(VUZARAD_FAILED, "no item has the number " + std::to_string(tlv->type));
    const std::string key = std::to_string(tlv->type);
    return vuzarad_write(key.c_str(), tlv->value, tlv->len);
}

extern "C" const char *vuzarad_words(void)
{
    return words.c_str();
}
