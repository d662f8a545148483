/* SPDX-License-Identifier: GPL-2.0-only */
/*
 * The armhf C library ships the stub list for the hard-float ABI only, and the
 * kernel is built soft-float; the C++ headers that the core uses (<cstdint> and
 * friends) reach this file through <features.h>.  There is nothing to declare.
 */
