/* Test peer: reads and writes Paradox tables with pxlib, in a process of its
 * own, so that the tests of our driver can check that pxlib reads what we
 * write and that we read what pxlib writes. Not part of any library.
 *
 *   lhp_pxlib_peer dump TABLE.DB [MEMO.MB] [INDEX.PX]
 *     prints "records N", "fields N", one "field NAME TYPE LEN" line per
 *     field, then one line per record, values separated by tabs: \N for a
 *     blank, integers and raw day/millisecond numbers in decimal, doubles
 *     with %.17g, text, bytes and memo values in hex of the stored bytes,
 *     BCD as pxlib formats it. With INDEX.PX it reads the index and adds it
 *     to the table, printing "index ok" or "index error".
 *   lhp_pxlib_peer dumps TABLE.DB...
 *     for each table a line "table PATH", its dump as above (without memo
 *     file or index), then "status N" with what dump would have exited
 *     with: one process for many tables.
 *   lhp_pxlib_peer create TABLE.DB N
 *     creates an unkeyed table (ID long, NAME alpha 20 in cp1250 with Czech
 *     letters, CNT short, AMOUNT number, DAY date, OK logical) with N records.
 *   lhp_pxlib_peer create-memo TABLE.DB MEMO.MB N
 *     creates an unkeyed table (ID long, TEXT memo with a 10-byte leader,
 *     DATA blob with a 5-byte leader) with N records whose values have the
 *     lengths memoLength(i) and blobLength(i) below, so that pxlib puts them
 *     in the record, in shared (type 3) blocks and in blocks of their own.
 */
#include <iconv.h>
#include <paradox.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int errors = 0;
static void on_error(pxdoc_t *p, int type, const char *msg, void *data) {
	(void)p; (void)data;
	if (type != PX_Warning) errors++;
	fprintf(stderr, "pxlib: %s\n", msg);
}

/* pxlib's PX_set_blob_file() overflows a stack buffer on every .MB file
 * (build_mb_block_list reads a 12-byte block header into a 9-byte struct),
 * so the peer opens the memo file the way PX_open_blob_fp() does, without
 * that block list (it is needed for writing only). These are exported. */
extern pxstream_t *px_stream_new_file(pxdoc_t *pxdoc, int mode, int close, FILE *fp);
extern size_t px_mb_read(pxblob_t *p, pxstream_t *stream, size_t len, void *buffer);
extern int px_mb_seek(pxblob_t *p, pxstream_t *stream, long offset, int whence);
extern long px_mb_tell(pxblob_t *p, pxstream_t *stream);
extern size_t px_mb_write(pxblob_t *p, pxstream_t *stream, size_t len, void *buffer);
extern mbhead_t *get_mb_head(pxblob_t *pxblob, pxstream_t *pxs);

static int open_memo(pxdoc_t *doc, const char *path) {
	pxblob_t *b;
	FILE *fp = fopen(path, "rb");
	if (!fp) return -1;
	b = PX_new_blob(doc);
	b->mb_stream = px_stream_new_file(doc, pxfFileRead, 1, fp);
	b->read = px_mb_read;
	b->seek = px_mb_seek;
	b->tell = px_mb_tell;
	b->write = px_mb_write;
	b->mb_head = get_mb_head(b, b->mb_stream);
	if (!b->mb_head) return -1;
	doc->px_blob = b;
	return 0;
}

static void hex(const unsigned char *d, int n) {
	int i;
	for (i = 0; i < n; i++) printf("%02x", d[i]);
}

static int dump(int argc, char **argv) {
	pxdoc_t *doc = PX_new2(on_error, NULL, NULL, NULL);
	pxfield_t *f;
	int n, nf, i, j, off;
	char *rec;
	if (PX_open_file(doc, argv[2]) < 0) { fprintf(stderr, "cannot open\n"); return 2; }
	if (argc > 3 && argv[3][0]) {
		if (open_memo(doc, argv[3]) < 0) { fprintf(stderr, "cannot open blob file\n"); return 2; }
	}
	if (argc > 4 && argv[4][0]) {
		pxdoc_t *idx = PX_new2(on_error, NULL, NULL, NULL);
		int before = errors;
		if (PX_open_file(idx, argv[4]) < 0 || PX_read_primary_index(idx) < 0 || PX_add_primary_index(doc, idx) < 0 || errors != before)
			printf("index error\n");
		else
			printf("index ok\n");
	}
	n = PX_get_num_records(doc);
	nf = PX_get_num_fields(doc);
	f = PX_get_fields(doc);
	printf("records %d\nfields %d\n", n, nf);
	for (j = 0; j < nf; j++) printf("field %s %d %d\n", f[j].px_fname, f[j].px_ftype, f[j].px_flen);
	rec = malloc(PX_get_recordsize(doc));
	for (i = 0; i < n; i++) {
		if (PX_get_record(doc, i, rec) == NULL) { printf("record error %d\n", i); continue; }
		off = 0;
		for (j = 0; j < nf; j++) {
			char *d = rec + off;
			int len = f[j].px_flen;
			if (j) putchar('\t');
			switch (f[j].px_ftype) {
			case pxfAlpha: {
				char *v = NULL;
				if (PX_get_data_alpha(doc, d, len, &v) > 0) { hex((unsigned char *)v, (int)strlen(v)); doc->free(doc, v); }
				else printf("\\N");
				break;
			}
			case pxfShort: {
				short v;
				if (PX_get_data_short(doc, d, len, &v) > 0) printf("%d", v); else printf("\\N");
				break;
			}
			case pxfLong: case pxfAutoInc: case pxfDate: case pxfTime: {
				long v;
				if (PX_get_data_long(doc, d, len, &v) > 0) printf("%ld", v); else printf("\\N");
				break;
			}
			case pxfNumber: case pxfCurrency: case pxfTimestamp: {
				double v;
				if (PX_get_data_double(doc, d, len, &v) > 0) printf("%.17g", v); else printf("\\N");
				break;
			}
			case pxfLogical: {
				char v;
				if (PX_get_data_byte(doc, d, len, &v) > 0) printf("%d", v ? 1 : 0); else printf("\\N");
				break;
			}
			case pxfBCD: {
				char *v = NULL;
				if (PX_get_data_bcd(doc, (unsigned char *)d, f[j].px_fdc, &v) > 0) { printf("%s", v); doc->free(doc, v); }
				else printf("\\N");
				break;
			}
			case pxfBytes: {
				int k, zero = 1;
				for (k = 0; k < len; k++) if (d[k]) zero = 0;
				if (zero) printf("\\N"); else hex((unsigned char *)d, len);
				break;
			}
			case pxfMemoBLOb: case pxfBLOb: case pxfFmtMemoBLOb: case pxfOLE: case pxfGraphic: {
				int mod = 0, size = 0, r;
				char *v = NULL;
				if (f[j].px_ftype == pxfGraphic) r = PX_get_data_graphic(doc, d, len, &mod, &size, &v);
				else r = PX_get_data_blob(doc, d, len, &mod, &size, &v);
				if (r > 0 && v) { hex((unsigned char *)v, size); doc->free(doc, v); }
				else if (r == 0) printf("\\N");
				else printf("ERR");
				break;
			}
			default: printf("?");
			}
			off += len;
		}
		putchar('\n');
	}
	free(rec);
	PX_close(doc);
	PX_delete(doc);
	return errors ? 1 : 0;
}

/* UTF-8 to cp1250 (pxlib stores what it is given). */
static void to_cp1250(const char *in, char *out, size_t outlen) {
	iconv_t cd = iconv_open("CP1250", "UTF-8");
	char *ip = (char *)in, *op = out;
	size_t il = strlen(in), ol = outlen - 1;
	iconv(cd, &ip, &il, &op, &ol);
	*op = '\0';
	iconv_close(cd);
}

static int create(char **argv) {
	static const char *names[] = {"Dub letní", "Smrk ztepilý", "Buk lesní", "Borovice lesní", "Jedle bělokorá"};
	pxdoc_t *doc = PX_new2(on_error, NULL, NULL, NULL);
	pxfield_t *f = doc->malloc(doc, 6 * sizeof(pxfield_t), "fields");
	int n = atoi(argv[3]), i, rs;
	char *rec;
	const char *fn[] = {"ID", "NAME", "CNT", "AMOUNT", "DAY", "OK"};
	char types[] = {pxfLong, pxfAlpha, pxfShort, pxfNumber, pxfDate, pxfLogical};
	int lens[] = {4, 20, 2, 8, 4, 1};
	for (i = 0; i < 6; i++) {
		f[i].px_fname = PX_strdup(doc, fn[i]);
		f[i].px_ftype = types[i];
		f[i].px_flen = lens[i];
		f[i].px_fdc = 0;
	}
	if (PX_create_file(doc, f, 6, argv[2], pxfFileTypNonIndexDB) < 0) return 2;
	PX_set_value(doc, "codepage", 1250);
	PX_set_tablename(doc, "PEER");
	rs = PX_get_recordsize(doc);
	rec = malloc(rs);
	for (i = 0; i < n; i++) {
		memset(rec, 0, rs);
		PX_put_data_long(doc, rec, 4, i + 1);
		{
			char cp[64];
			to_cp1250(names[i % 5], cp, sizeof cp);
			PX_put_data_alpha(doc, rec + 4, 20, cp);
		}
		if (i % 7 != 3) PX_put_data_short(doc, rec + 24, 2, (short)(i % 1000 - 500));
		PX_put_data_double(doc, rec + 26, 8, i * 1.25 - 3.5);
		PX_put_data_long(doc, rec + 34, 4, (int)PX_GregorianToSdn(1998, 1 + i % 12, 1 + i % 28) - 1721425);
		PX_put_data_byte(doc, rec + 38, 1, (char)(i % 2));
		if (PX_put_record(doc, rec) < 0) return 2;
	}
	free(rec);
	PX_close(doc);
	PX_delete(doc);
	return errors ? 1 : 0;
}

static int memoLength(int i) { return (i * 37) % 1500; }
static int blobLength(int i) { return (i * 101) % 9000; }

static int create_memo(char **argv) {
	pxdoc_t *doc = PX_new2(on_error, NULL, NULL, NULL);
	pxfield_t *f = doc->malloc(doc, 3 * sizeof(pxfield_t), "fields");
	int n = atoi(argv[4]), i, k, rs;
	char *rec, *buf = malloc(10000);
	f[0].px_fname = PX_strdup(doc, "ID"); f[0].px_ftype = pxfLong; f[0].px_flen = 4; f[0].px_fdc = 0;
	f[1].px_fname = PX_strdup(doc, "TEXT"); f[1].px_ftype = pxfMemoBLOb; f[1].px_flen = 20; f[1].px_fdc = 0;
	f[2].px_fname = PX_strdup(doc, "DATA"); f[2].px_ftype = pxfBLOb; f[2].px_flen = 15; f[2].px_fdc = 0;
	if (PX_create_file(doc, f, 3, argv[2], pxfFileTypNonIndexDB) < 0) return 2;
	PX_set_value(doc, "codepage", 1250);
	if (PX_set_blob_file(doc, argv[3]) < 0) return 2;
	rs = PX_get_recordsize(doc);
	rec = malloc(rs);
	for (i = 0; i < n; i++) {
		memset(rec, 0, rs);
		PX_put_data_long(doc, rec, 4, i + 1);
		for (k = 0; k < memoLength(i); k++) buf[k] = (char)('a' + (i + k) % 26);
		if (memoLength(i) > 0) PX_put_data_blob(doc, rec + 4, 20, buf, memoLength(i));
		for (k = 0; k < blobLength(i); k++) buf[k] = (char)(k * 7 + i);
		if (blobLength(i) > 0) PX_put_data_blob(doc, rec + 24, 15, buf, blobLength(i));
		if (PX_put_record(doc, rec) < 0) return 2;
	}
	free(rec);
	free(buf);
	PX_close(doc);
	PX_delete(doc);
	return errors ? 1 : 0;
}

static int dumps(int argc, char **argv) {
	static char dump_word[] = "dump";
	int i, worst = 0;
	for (i = 2; i < argc; i++) {
		char *args[3];
		int rc;
		args[0] = argv[0];
		args[1] = dump_word;
		args[2] = argv[i];
		printf("table %s\n", argv[i]);
		errors = 0;
		rc = dump(3, args);
		printf("status %d\n", rc);
		if (rc) worst = rc;
	}
	return worst;
}

int main(int argc, char **argv) {
	PX_boot();
	if (argc >= 3 && strcmp(argv[1], "dump") == 0) return dump(argc, argv);
	if (argc >= 3 && strcmp(argv[1], "dumps") == 0) return dumps(argc, argv);
	if (argc >= 4 && strcmp(argv[1], "create") == 0) return create(argv);
	if (argc >= 5 && strcmp(argv[1], "create-memo") == 0) return create_memo(argv);
	fprintf(stderr, "usage: lhp_pxlib_peer dump TABLE.DB [MEMO.MB] [INDEX.PX] | dumps TABLE.DB... | create TABLE.DB N\n");
	return 2;
}
