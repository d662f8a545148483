// SPDX-License-Identifier: GPL-2.0-only
// The standard string and memory functions that the core uses, as the kernel
// exports them.  On the host the C library provides the same functions.  Only core
// .cpp files include this header: a host header such as <cstring> declares some of
// these differently for C++, so the two never meet in one file.
#pragma once

#include <cstddef>

extern "C" {
size_t strlen(const char *s);
char *strchr(const char *s, int c);
char *strrchr(const char *s, int c);
char *strpbrk(const char *cs, const char *ct);
char *strstr(const char *s1, const char *s2);
int strcmp(const char *a, const char *b);
void *memcpy(void *dst, const void *src, size_t n);
void *memmove(void *dst, const void *src, size_t n);
void *memset(void *s, int c, size_t n);
int memcmp(const void *a, const void *b, size_t n);
void *memchr(const void *s, int c, size_t n);
int sprintf(char *buf, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
int snprintf(char *buf, size_t size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
}
