/* SPDX-License-Identifier: GPL-2.0-only */
/*
 * The test build's view of the file work (AX_OSAL_STEPS=y): each file call of
 * the layer first runs a hook that a test driver set, with the call's name, so
 * that between any two steps of a write the test can make, in a fixed order,
 * the move of someone racing the writer.  Other builds have no hook.
 */
#ifndef AX_FILE_STEPS_H
#define AX_FILE_STEPS_H

#ifdef AX_OSAL_STEPS
void ax_file_step(const char *call);
/* Sets the hook, or none (NULL); only while no file call runs. */
void ax_file_set_step_hook(void (*hook)(const char *call));
#else
static inline void ax_file_step(const char *call)
{
}
#endif

#endif /* AX_FILE_STEPS_H */
