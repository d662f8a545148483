/* SPDX-License-Identifier: GPL-2.0-only */
/*
 * vuzarad: the id and the length of every configuration item, for the board's
 * other drivers (kernel C) and for user space (C and C++).
 *
 *   CFG_ID_<NAME>   the item's id: the TLV record's type, and the decimal key
 *   CFG_LEN_<NAME>  the item's value length in bytes: what a read writes, what a
 *                   write takes
 *
 * Both are read from the catalogue itself (catalogue.def, installed beside this
 * header), so they cannot drift from the store: an item's id is its row in the
 * catalogue, and the rows are never reordered.
 */
#ifndef VUZARAD_SCFG_ITEMS_H
#define VUZARAD_SCFG_ITEMS_H

/* The catalogue's rows, one enumerator each; a caller's own ITEM survives. */
#pragma push_macro("ITEM")
#undef ITEM

enum scfg_item_id {
#define ITEM(type, name, length, value) CFG_ID_##name,
#include "catalogue.def"
#undef ITEM
	/* One past the last id: the number of items. */
	SCFG_ITEM_ID_END
};

enum scfg_item_length {
#define ITEM(type, name, length, value) CFG_LEN_##name = length,
#include "catalogue.def"
#undef ITEM
};

#pragma pop_macro("ITEM")

#endif /* VUZARAD_SCFG_ITEMS_H */
