// SPDX-License-Identifier: GPL-2.0-only
/*
 * A fault for the crash-state records, loaded only in their control boots: the
 * file layer's call named by skip= (ax_file_sync, the flush of the rewritten
 * file, or the flush of its folder, ax_file_sync_dir or ax_folder_sync) returns
 * 0 at once, having flushed nothing, as a store built without that flush would.  A kprobe at the
 * call's first instruction sets the return value and returns to the caller, so
 * neither the store nor its file layer is built differently.  Each skipped call
 * is named on the console: "scfg-fault: skipped ax_file_sync".
 */
#include <linux/init.h>
#include <linux/kernel.h>
#include <linux/kprobes.h>
#include <linux/module.h>
#include <linux/moduleparam.h>
#include <linux/ptrace.h>

static char *skip = "ax_file_sync";
module_param(skip, charp, 0);
MODULE_PARM_DESC(skip, "the call of the file layer that flushes nothing");

static struct kprobe probe;

static int return_at_once(struct kprobe *kp, struct pt_regs *regs)
{
	pr_info("scfg-fault: skipped %s\n", kp->symbol_name);
#if defined(CONFIG_ARM)
	regs->ARM_r0 = 0;
	instruction_pointer_set(regs, regs->ARM_lr & ~1UL);
#elif defined(CONFIG_ARM64)
	regs->regs[0] = 0;
	instruction_pointer_set(regs, procedure_link_pointer(regs));
#elif defined(CONFIG_X86_64)
	regs->ax = 0;
	instruction_pointer_set(regs, *(unsigned long *)regs->sp);
	regs->sp += sizeof(unsigned long);
#else
#error "no way to return from a probed call on this architecture"
#endif
	/* Nonzero: the probed instruction is not stepped, the caller runs on. */
	return 1;
}

/*
 * Never called (the pre-handler skips the step), but a probe with a post-handler
 * is never optimized into a jump, and an optimized probe ignores the new
 * instruction pointer: the call would flush after all.
 */
static void not_optimized(struct kprobe *kp, struct pt_regs *regs, unsigned long flags)
{
}

static int __init scfg_fault_init(void)
{
	probe.symbol_name = skip;
	probe.pre_handler = return_at_once;
	probe.post_handler = not_optimized;
	return register_kprobe(&probe);
}

static void __exit scfg_fault_exit(void)
{
	unregister_kprobe(&probe);
}

module_init(scfg_fault_init);
module_exit(scfg_fault_exit);

MODULE_DESCRIPTION("vuzarad crash-state control: a flush that flushes nothing");
MODULE_LICENSE("GPL");
