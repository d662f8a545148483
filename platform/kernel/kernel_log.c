/* The core's one logging call, forwarded to printk with the message's level. */
#include <linux/kernel.h>
#include <linux/printk.h>
#include <linux/stdarg.h>

void scfg_log(int level, const char *fmt, ...) __printf(2, 3);

/* The core's level numbers (platform/kernel_api.h): the kernel's own, or -1. */
enum {
    SCFG_LOG_DEFAULT = -1,
    SCFG_LOG_ERR = 3,
    SCFG_LOG_WARNING = 4,
    SCFG_LOG_INFO = 6,
    SCFG_LOG_DEBUG = 7,
};

void scfg_log(int level, const char *fmt, ...)
{
    struct va_format vaf;
    va_list args;

    va_start(args, fmt);
    vaf.fmt = fmt;
    vaf.va = &args;
    switch (level) {
    case SCFG_LOG_ERR: printk(KERN_ERR "%pV", &vaf); break;
    case SCFG_LOG_WARNING: printk(KERN_WARNING "%pV", &vaf); break;
    case SCFG_LOG_INFO: printk(KERN_INFO "%pV", &vaf); break;
    case SCFG_LOG_DEBUG: printk(KERN_DEBUG "%pV", &vaf); break;
    default:
        /* No level of its own: the kernel's default message level. */
        printk("%pV", &vaf);
        break;
    }
    va_end(args);
}
