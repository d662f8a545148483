// SPDX-License-Identifier: GPL-2.0-only
/*
 * /sys/kernel/debug/vuzarad/config: every item's current value in the layout of
 * the configuration file (core/access/config_view.h), readable by root only because
 * it shows the whole configuration.  One line per item, composed when the reader
 * reaches it, into a line buffer of the open file: an item's bytes are copied as
 * any read copies them, so the view never holds up a writer.
 */
#include <linux/debugfs.h>
#include <linux/fs.h>
#include <linux/module.h>
#include <linux/seq_file.h>

#include <vuzarad/scfg.h>

#include "core/access/config_view.h"
#include "debugfs_view.h"

static struct dentry *scfg_debugfs_dir;

static void *view_start(struct seq_file *seq, loff_t *pos)
{
	return *pos < SCFG_ITEM_COUNT ? pos : NULL;
}

static void *view_next(struct seq_file *seq, void *v, loff_t *pos)
{
	++*pos;
	return view_start(seq, pos);
}

static void view_stop(struct seq_file *seq, void *v)
{
}

static int view_show(struct seq_file *seq, void *v)
{
	const loff_t *id = v;
	char *line = seq->private;

	seq_write(seq, line, scfg_view_line(*id, line));
	return 0;
}

static const struct seq_operations view_ops = {
	.start = view_start,
	.next = view_next,
	.stop = view_stop,
	.show = view_show,
};

static int view_open(struct inode *inode, struct file *file)
{
	return seq_open_private(file, &view_ops, SCFG_VIEW_LINE_SIZE);
}

static const struct file_operations view_fops = {
	.owner = THIS_MODULE,
	.open = view_open,
	.read = seq_read,
	.llseek = seq_lseek,
	.release = seq_release_private,
};

void scfg_debugfs_view_add(void)
{
	if (!IS_ENABLED(CONFIG_DEBUG_FS))
		return;
	/* Without the view the store works as well: failures are not the load's. */
	scfg_debugfs_dir = debugfs_create_dir("vuzarad", NULL);
	debugfs_create_file("config", 0400, scfg_debugfs_dir, NULL, &view_fops);
}

void scfg_debugfs_view_remove(void)
{
	debugfs_remove_recursive(scfg_debugfs_dir);
	scfg_debugfs_dir = NULL;
}
