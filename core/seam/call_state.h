// SPDX-License-Identifier: GPL-2.0-only
// On a 32-bit ARM kernel built in ARM state the module's core is built in two
// instruction states (kernel/Kbuild): the read path in ARM state, calling with a
// plain BL as the kernel's own code does, the rest in Thumb-2 state.  A function of
// the Thumb-2 part that the read path calls is marked with this, and the read path
// then calls it through a register, which switches state.  Elsewhere it is nothing.
#pragma once

#if defined(__arm__) && defined(VUZARAD_ARM_READ_PATH)
#define SCFG_THUMB_CALLEE __attribute__((long_call))
#else
#define SCFG_THUMB_CALLEE
#endif
