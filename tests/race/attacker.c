// SPDX-License-Identifier: GPL-2.0-only
/*
 * The timing trial's attacker (scripts/race-trial): a user who may write the
 * folder of root's configuration file and the folder above it, and no more,
 * racing root's work on the file from processes of its own until killed.
 *
 *   attacker TOP UID [MOVES]
 *
 * TOP holds the attacker's folder att (with the file scfg.txt) and root's own
 * folder vault.  As UID, four processes each make one move, over and over:
 *   link      the file's name swapped for a link into vault, then for a file again
 *   folder    att exchanged with a link to vault (renameat2 RENAME_EXCHANGE) and back
 *   file      the file replaced by another of the attacker's
 *   watch     on each open or read in att that inotify reports, one of the three
 *             moves at once, as soon as root's work shows
 * MOVES, a list such as "link,watch", keeps those processes alone (default: all
 * four; the watch then makes only the moves listed).  A tight loop stands in for a second processor; the trial slows root's system
 * calls so that each window between two of its steps is wide.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

static char att[PATH_MAX], att_link[PATH_MAX], file[PATH_MAX], fresh[PATH_MAX];
static char victims[2][PATH_MAX], vault[PATH_MAX];

static const char theirs[] = "CHAR CFG_ID_DATAPATH_MODE = 3;\nSTRING CFG_ID_MODEL_NAME = theirs;\n";

static void put_file(const char *at)
{
	int fd = open(at, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);

	if (fd < 0)
		return;
	if (write(fd, theirs, sizeof(theirs) - 1) < 0)
		perror("attacker: write");
	close(fd);
}

static void move_link(unsigned round)
{
	unlink(file);
	if (symlink(victims[round % 2], file))
		return;
	unlink(file);
	put_file(file);
}

static void move_folder(void)
{
	renameat2(AT_FDCWD, att, AT_FDCWD, att_link, RENAME_EXCHANGE);
	renameat2(AT_FDCWD, att, AT_FDCWD, att_link, RENAME_EXCHANGE);
}

static void move_file(void)
{
	put_file(fresh);
	rename(fresh, file);
}

static void move(int which, unsigned round)
{
	switch (which) {
	case 0:
		move_link(round);
		break;
	case 1:
		move_folder();
		break;
	default:
		move_file();
	}
}

static const char *const names[] = {"link", "folder", "file", "watch"};
static int chosen[4], moves_chosen;

static void watch(int fd)
{
	char events[4096];
	unsigned round = 0;

	for (;;) {
		if (read(fd, events, sizeof(events)) <= 0)
			continue;
		move(chosen[round % moves_chosen], round / moves_chosen);
		round++;
	}
}

/* The moves named in `list` (all when none is): false for a name it does not know. */
static int choose(char *list, int *run)
{
	char *name;
	int i;

	for (i = 0; i < 4; i++)
		run[i] = !list;
	for (name = list ? strtok(list, ",") : NULL; name; name = strtok(NULL, ",")) {
		for (i = 0; i < 4 && strcmp(name, names[i]); i++)
			;
		if (i == 4)
			return 0;
		run[i] = 1;
	}
	for (i = 0; i < 3; i++)
		if (run[i] || !list)
			chosen[moves_chosen++] = i;
	/* A watch alone makes every move. */
	for (i = 0; !moves_chosen && i < 3; i++)
		chosen[moves_chosen++] = i;
	return 1;
}

int main(int argc, char **argv)
{
	const char *top;
	uid_t uid;
	int i, watched, run[4];

	if ((argc != 3 && argc != 4) || !choose(argc == 4 ? argv[3] : NULL, run)) {
		fprintf(stderr, "usage: attacker TOP UID [link,folder,file,watch]\n");
		return 2;
	}
	top = argv[1];
	uid = (uid_t)strtoul(argv[2], NULL, 10);
	snprintf(att, sizeof(att), "%s/att", top);
	snprintf(att_link, sizeof(att_link), "%s/att.link", top);
	snprintf(file, sizeof(file), "%s/att/scfg.txt", top);
	snprintf(fresh, sizeof(fresh), "%s/att/fresh", top);
	snprintf(vault, sizeof(vault), "%s/vault", top);
	snprintf(victims[0], sizeof(victims[0]), "%s/vault/scfg.txt", top);
	snprintf(victims[1], sizeof(victims[1]), "%s/vault/passwd", top);
	if (setgid(uid) || setuid(uid)) {
		perror("attacker: setuid");
		return 1;
	}
	unlink(att_link);
	if (symlink(vault, att_link)) {
		perror("attacker: symlink");
		return 1;
	}
	/* Before any move: the folder is att itself only until the first. */
	watched = inotify_init();
	if (watched < 0 ||
	    inotify_add_watch(watched, att, IN_OPEN | IN_ACCESS | IN_CREATE) < 0) {
		perror("attacker: inotify");
		return 1;
	}
	for (i = 0; i < 4; i++) {
		pid_t pid;
		unsigned round;

		if (!run[i])
			continue;
		pid = fork();
		if (pid < 0) {
			perror("attacker: fork");
			return 1;
		}
		if (pid > 0)
			continue;
		/* Ends with the trial's process that started it. */
		prctl(PR_SET_PDEATHSIG, SIGKILL);
		if (i == 3)
			watch(watched);
		for (round = 0;; round++)
			move(i, round);
	}
	while (wait(NULL) > 0)
		;
	return 0;
}
