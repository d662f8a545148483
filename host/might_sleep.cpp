// The host has no atomic context: a write may always sleep.
#include "platform/kernel_api.h"

void scfg_might_sleep(void)
{
}
