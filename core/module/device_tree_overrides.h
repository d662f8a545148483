// SPDX-License-Identifier: GPL-2.0-only
#pragma once

// Applies the properties of an "options" node as key/value overrides, in property
// order: the first node of that name from a compatible "/ax-scfg" node on, in tree
// order.  That is its child when it has one, and otherwise any later node of the
// tree so named, as the kernel's name search finds it.
void scfg_apply_device_tree();
