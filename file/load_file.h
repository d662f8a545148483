// Reading the configuration file whole.
#pragma once

#include <cstdint>

#include "platform/kernel_block.h"

// The whole file as one NUL-terminated text (size + 1 bytes), or none after a
// message.  On success *size, when given, receives the byte count.
[[nodiscard]] kernel_block load_file(const char *path, uint32_t *size);

// Turns every line feed of the text's `size` bytes into a NUL, so that NUL bytes
// held by the file and line feeds both end lines.
void split_lines(char *text, uint32_t size);
