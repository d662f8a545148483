/* SPDX-License-Identifier: GPL-2.0-only */
/*
 * The live view of the store: every item's current value as the line that a write
 * puts into the configuration file, in id order, so that the whole view reads like
 * a complete configuration file.  Secrets (PASSWD, OMCI_PSK) show "<hidden>".
 * C as well as C++: the kernel glue shows it in debugfs.
 */
#ifndef VUZARAD_ACCESS_CONFIG_VIEW_H
#define VUZARAD_ACCESS_CONFIG_VIEW_H

#ifdef __cplusplus
#include <cstdint>
extern "C" {
#else
#include <linux/types.h>
#endif

/* The room that one line of the view needs. */
#define SCFG_VIEW_LINE_SIZE 1024

/*
 * Composes the view's line of item `id` at the start of `line` (SCFG_VIEW_LINE_SIZE
 * bytes), newline included, and gives its length; 0 for an id past the last item.
 * The value is copied as a read copies it: never a mix of old and new bytes, and a
 * writer never waits for more than one item's copy.  An item holding a text that
 * no configuration file can hold gets a comment line saying so.
 */
uint32_t scfg_view_line(uint32_t id, char *line);

#ifdef __cplusplus
}
#endif

#endif /* VUZARAD_ACCESS_CONFIG_VIEW_H */
