// SPDX-License-Identifier: GPL-2.0-only
// JSON for scripts: strings escaped so that any byte an item holds stays valid.
#pragma once

#include <string>

// The text as a JSON string, quotes included: '"', '\' and control characters
// escaped, and bytes from 0x80 on as the code points U+0080 to U+00FF (an item's
// text is bytes, not UTF-8).
std::string json_string(const std::string &text);
