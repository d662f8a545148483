/* SPDX-License-Identifier: GPL-2.0-only */
/*
 * A board program that uses libvuzarad as an outside project does: reads an item
 * by name and one as a TLV record, writes an item, and checks that a refused
 * write says why.  Prints what it read; exits 0 only when every call did what the
 * header promises.
 *   client CONFIG_FILE [DTB] NEW_MODEL_NAME
 */
#include <stdio.h>
#include <string.h>

#include <vuzarad/vuzarad.h>

static int failed(const char *what)
{
	fprintf(stderr, "client: %s: %s\n", what, vuzarad_words());
	vuzarad_close();
	return 1;
}

int main(int argc, char **argv)
{
	char model[CFG_LEN_MODEL_NAME + 1] = { 0 };
	char name[CFG_LEN_MODEL_NAME] = { 0 };
	scfg_tlv_record_t rec;
	uint32_t length = 0;
	uint32_t i;

	if (argc != 3 && argc != 4) {
		fprintf(stderr, "usage: client CONFIG_FILE [DTB] NEW_MODEL_NAME\n");
		return 2;
	}
	if (vuzarad_open(argv[1], argc == 4 ? argv[2] : NULL) != VUZARAD_OK)
		return failed("vuzarad_open");
	if (!vuzarad_file_applied())
		return failed("the file was not applied");
	if (vuzarad_read("MODEL_NAME", model, CFG_LEN_MODEL_NAME, &length) != VUZARAD_OK ||
	    length != CFG_LEN_MODEL_NAME)
		return failed("vuzarad_read MODEL_NAME");
	printf("MODEL_NAME %s\n", model);

	rec.tlv.type = CFG_ID_MAC_ADDRESS;
	if (vuzarad_read_tlv(&rec.tlv) != VUZARAD_OK || rec.tlv.len != CFG_LEN_MAC_ADDRESS)
		return failed("vuzarad_read_tlv MAC_ADDRESS");
	printf("MAC_ADDRESS");
	for (i = 0; i < rec.tlv.len; i++)
		printf(" %02x", rec.tlv.value[i]);
	printf("\n");

	/* A value of the wrong length changes nothing and says why. */
	if (vuzarad_write("MODEL_NAME", "short", 5) != VUZARAD_FAILED || !*vuzarad_words())
		return failed("a write of 5 bytes to MODEL_NAME was not refused in words");
	if (vuzarad_read("NO_SUCH_ITEM", model, sizeof(model), NULL) != VUZARAD_FAILED ||
	    !strstr(vuzarad_words(), "NO_SUCH_ITEM"))
		return failed("a read of NO_SUCH_ITEM was not refused in words");

	strncpy(name, argv[argc - 1], sizeof(name));
	if (vuzarad_write("CFG_ID_MODEL_NAME", name, sizeof(name)) != VUZARAD_OK)
		return failed("vuzarad_write MODEL_NAME");
	vuzarad_close();
	return 0;
}
