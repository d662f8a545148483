#pragma once

// Applies the properties of the "options" node under a compatible "/ax-scfg" node
// as key/value overrides, in property order.
void scfg_apply_device_tree();
