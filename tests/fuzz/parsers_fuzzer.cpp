// SPDX-License-Identifier: GPL-2.0-only
// The six parsers on arbitrary text: none writes outside the scratch buffer, a
// refused number or address writes nothing, and an accepted text gives bytes whose
// formatted text parses back to the same bytes and formats the same again.
//
// Input: the first byte picks the type (a row of parse_pairs), the second an item
// length that the catalogue uses for it, the rest is the value text (a NUL among
// it ends the text early).
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/codec/codec.h"
#include "fuzz_support.h"
#include "core/registry/cfg_item.h"

namespace {

// A scratch buffer of the store's size between two guard regions, which a parser
// writing outside it would change.
class guarded_scratch {
public:
    static constexpr size_t guard_size = 64;
    static constexpr uint8_t guard_byte = 0xa5;

    guarded_scratch() : block_(new uint8_t[guard_size + scfg_scratch_size + guard_size])
    {
        std::memset(block_.get(), guard_byte, guard_size);
        std::memset(get(), 0, scfg_scratch_size);
        std::memset(get() + scfg_scratch_size, guard_byte, guard_size);
    }

    uint8_t *get() const { return block_.get() + guard_size; }

    bool guards_intact() const
    {
        for (size_t i = 0; i < guard_size; ++i)
            if (block_[i] != guard_byte || get()[scfg_scratch_size + i] != guard_byte)
                return false;
        return true;
    }
    bool all_zero() const
    {
        for (size_t i = 0; i < scfg_scratch_size; ++i)
            if (get()[i] != 0)
                return false;
        return true;
    }

private:
    std::unique_ptr<uint8_t[]> block_;
};

// Every length the catalogue gives items of each type, with one such item.
struct typed_lengths {
    cfg_parser parser;
    std::vector<const cfg_item *> items;
};
std::vector<typed_lengths> types;

void collect_types()
{
    for (const parse_pair &row : parse_pairs) {
        typed_lengths type{row.parser, {}};
        for (const cfg_item &item : ax_cfg_id) {
            if (item.parser != row.parser)
                continue;
            bool known = false;
            for (const cfg_item *seen : type.items)
                known = known || seen->length == item.length;
            if (!known)
                type.items.push_back(&item);
        }
        FUZZ_CHECK(!type.items.empty());
        types.push_back(type);
    }
}

// The value text that the file gives the parser for a formatted value: arrays are
// written between braces, which the line grammar removes.
std::string as_read_from_file(const cfg_item &item, const char *formatted)
{
    std::string text = formatted;
    if ((item.parser == parse_char_array || item.parser == parse_int_array) && text.size() >= 2 &&
        text.front() == '{' && text.back() == '}')
        text = text.substr(1, text.size() - 2);
    return text;
}

std::string format(const cfg_item &item)
{
    char text[896];
    std::memset(text, 0x5a, sizeof(text));
    FUZZ_CHECK(cfg_item_sprintf(text, sizeof(text), &item) == text);
    FUZZ_CHECK(std::memchr(text, 0, sizeof(text)));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    collect_types();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const typed_lengths &type = types[data[0] % types.size()];
    const cfg_item &row = *type.items[data[1] % type.items.size()];
    auto text = fuzz_support::text_copy(data + 2, size - 2);
    const std::string text_before(text.get(), size - 2);

    guarded_scratch scratch;
    const int result = type.parser(text.get(), scratch.get());
    FUZZ_CHECK(result == 0 || result == -1);
    FUZZ_CHECK(scratch.guards_intact());
    FUZZ_CHECK(std::memcmp(text.get(), text_before.data(), text_before.size()) == 0);
    FUZZ_CHECK(fuzz_support::take_log().empty());
    if (result != 0) {
        // Every text is a STRING; a refused number or address writes nothing (the
        // array parsers may leave the elements before a bad one, which are dropped).
        FUZZ_CHECK(type.parser != parse_string);
        if (type.parser == parse_char || type.parser == parse_int || type.parser == scfg_parse_mac)
            FUZZ_CHECK(scratch.all_zero());
        return 0;
    }

    // The item takes its length from the buffer, as the store copies it.
    uint8_t value[scfg_max_item_length];
    std::memcpy(value, scratch.get(), row.length);
    const cfg_item item{row.name, value, row.parser, row.length};
    const std::string formatted = format(item);

    const std::string again = as_read_from_file(item, formatted.c_str());
    auto again_text = fuzz_support::text_copy(again.data(), again.size());
    guarded_scratch reparsed;
    FUZZ_CHECK(item.parser(again_text.get(), reparsed.get()) == 0);
    FUZZ_CHECK(reparsed.guards_intact());
    FUZZ_CHECK(std::memcmp(reparsed.get(), value, item.length) == 0);

    uint8_t value_again[scfg_max_item_length];
    std::memcpy(value_again, reparsed.get(), item.length);
    const cfg_item item_again{row.name, value_again, row.parser, row.length};
    FUZZ_CHECK(format(item_again) == formatted);
    FUZZ_CHECK(fuzz_support::take_log().empty());
    return 0;
}
