/* Link and run check for the mingw builds of LZO: lzo_init, then an
 * LZO1X-1 compress/decompress round trip of a compressible buffer.
 * Prints "lzo ok <version>" and exits 0 on success. */
#include <lzo/lzo1x.h>
#include <stdio.h>
#include <string.h>

static unsigned char in[64 * 1024];
static unsigned char packed[64 * 1024 + 64 * 1024 / 16 + 64 + 3];
static unsigned char out[64 * 1024];
static lzo_align_t work[(LZO1X_1_MEM_COMPRESS + sizeof(lzo_align_t) - 1) / sizeof(lzo_align_t)];

int main(void)
{
    lzo_uint packed_len = 0, out_len = sizeof out;
    size_t i;

    if (lzo_init() != LZO_E_OK) {
        puts("lzo_init failed");
        return 1;
    }
    for (i = 0; i < sizeof in; i++)
        in[i] = (unsigned char)((i % 251) ^ (i / 997));
    if (lzo1x_1_compress(in, sizeof in, packed, &packed_len, work) != LZO_E_OK
        || packed_len >= sizeof in) {
        puts("lzo1x_1_compress failed");
        return 1;
    }
    if (lzo1x_decompress_safe(packed, packed_len, out, &out_len, NULL) != LZO_E_OK
        || out_len != sizeof in || memcmp(in, out, sizeof in) != 0) {
        puts("lzo1x_decompress_safe failed");
        return 1;
    }
    printf("lzo ok %s %lu->%lu\n", lzo_version_string(),
           (unsigned long)sizeof in, (unsigned long)packed_len);
    return 0;
}
