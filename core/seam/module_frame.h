/* SPDX-License-Identifier: GPL-2.0-only */
/*
 * What the module's frame (kernel/module_glue.c, in C) and the core share: the
 * start-up and shutdown that module_init and module_exit call, and the two
 * module parameters, which module_param declares to the kernel.  The core
 * defines them (core/module/); the glue and the core both include this header,
 * so the compiler checks that the two agree.  C and C++.
 */
#ifndef VUZARAD_SEAM_MODULE_FRAME_H
#define VUZARAD_SEAM_MODULE_FRAME_H

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Start-up: applies the configuration file, then the device tree.  Gives 0: a
 * start-up that cannot apply its file or create its mutex says so and goes on.
 */
int scfg_init(void);
/* Shutdown; no operation may run during or after it. */
void scfg_exit(void);

/*
 * The configuration file's path unless the module is given another.  A text
 * literal, so that C arrays, strings and help texts can all be made from it.
 */
#define SCFG_DEFAULT_FILE "/config/scfg.txt"

/* The configuration file's path (scfg_file=, by default SCFG_DEFAULT_FILE). */
extern char *scfg_file;
/* The debug report bits (debug_level=; core/access/module_globals.h). */
extern int debug_level;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VUZARAD_SEAM_MODULE_FRAME_H */
