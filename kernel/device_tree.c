// SPDX-License-Identifier: GPL-2.0-only
/*
 * The device-tree walk of the core over the kernel's OF layer.  The node look-ups
 * themselves (of_find_node_opts_by_path, of_device_is_compatible,
 * of_find_node_by_name) are the kernel's exports, called by the core directly;
 * of_node_put is inline (a no-op without dynamic device trees), and struct
 * property is only known here.
 */
#include <linux/of.h>

#include "core/seam/kernel_api.h"

void scfg_of_node_put(struct device_node *node)
{
	of_node_put(node);
}

/*
 * The list is walked without devtree_lock, as for_each_property_of_node does: the
 * core holds a reference on the node, and nothing removes properties of a node
 * that a flattened device tree described.
 */
struct property *scfg_of_first_property(const struct device_node *node)
{
	return node ? node->properties : NULL;
}

struct property *scfg_of_next_property(const struct property *prop)
{
	return prop->next;
}

const char *scfg_of_property_name(const struct property *prop)
{
	return prop->name;
}

int scfg_of_property_length(const struct property *prop)
{
	return prop->length;
}

const void *scfg_of_property_value(const struct property *prop)
{
	return prop->value;
}
