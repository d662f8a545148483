// SPDX-License-Identifier: GPL-2.0-only
// The boot test client's TLV reads compiled as C++20: the exported header, its
// item ids and its record with room, as a C++ caller uses them.  The same source
// is compiled as C11 (tests/CMakeLists.txt) and as kernel C (the client module).
#include "tests/qemu/client/tlv_record.c"
