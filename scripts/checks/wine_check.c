/* Checks the Wine environment the Windows tests rely on: the ANSI and OEM
 * code pages are 936 (from LANG=zh_CN.UTF-8), GBK bytes convert to the
 * expected characters, and the CJK font (WenQuanYi Micro Hei) is visible to
 * GDI. Prints one line per check; exits 0 when all pass. */
#include <windows.h>
#include <stdio.h>
#include <string.h>

static int found_font;

static int CALLBACK on_font(const LOGFONTW *lf, const TEXTMETRICW *tm, DWORD type, LPARAM arg)
{
    (void)tm; (void)type; (void)arg; (void)lf;
    found_font = 1;
    return 0;
}

static int font_present(const wchar_t *face)
{
    LOGFONTW lf;
    HDC dc = GetDC(NULL);
    memset(&lf, 0, sizeof lf);
    lf.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    found_font = 0;
    EnumFontFamiliesExW(dc, &lf, on_font, 0, 0);
    ReleaseDC(NULL, dc);
    return found_font;
}

int main(void)
{
    int failures = 0;
    UINT acp = GetACP(), oemcp = GetOEMCP();
    /* "中文" in GBK */
    const char gbk[] = "\xD6\xD0\xCE\xC4";
    wchar_t wide[8] = {0};
    int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, gbk, 4, wide, 8);
    int font;

    printf("ansi code page: %u\n", acp);
    if (acp != 936) failures++;
    printf("oem code page: %u\n", oemcp);
    if (oemcp != 936) failures++;
    printf("gbk decode: %s\n", (n == 2 && wide[0] == 0x4E2D && wide[1] == 0x6587) ? "ok" : "wrong");
    if (!(n == 2 && wide[0] == 0x4E2D && wide[1] == 0x6587)) failures++;
    font = font_present(L"WenQuanYi Micro Hei") || font_present(L"\u6587\u6CC9\u9A7F\u5FAE\u7C73\u9ED1");
    printf("cjk font: %s\n", font ? "WenQuanYi Micro Hei" : "missing");
    if (!font) failures++;
    printf("%s\n", failures ? "wine check FAILED" : "wine check ok");
    return failures ? 1 : 0;
}
