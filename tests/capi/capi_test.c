/* The flat interface used from C, as an application in another language would use it. One
 * case per run (the case's name is the argument), each in a scratch folder of its own. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "orvix_c.h"

static int failures = 0;
#define CHECK(cond)                                                 \
  do {                                                              \
    if (!(cond)) {                                                  \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                   \
    }                                                               \
  } while (0)

static char scratch[MAX_PATH];
static char fixture[MAX_PATH];

static const char* InScratch(const char* name) {
  static char path[4][MAX_PATH];
  static int next = 0;
  char* p = path[next++ % 4];
  snprintf(p, MAX_PATH, "%s%s", scratch, name);
  return p;
}

/* The first bytes of a file (up to n), and its size; -1 when it cannot be read. */
static long ReadStart(const char* file, unsigned char* bytes, long n) {
  FILE* f = fopen(file, "rb");
  if (!f) return -1;
  long got = (long)fread(bytes, 1, (size_t)n, f);
  fseek(f, 0, SEEK_END);
  long size = ftell(f);
  fclose(f);
  return got < 0 ? -1 : size;
}

static int Exists(const char* file) { return GetFileAttributesA(file) != INVALID_FILE_ATTRIBUTES; }

static long Le32(const unsigned char* p) {
  return (long)(p[0] | (p[1] << 8) | (p[2] << 16) | ((unsigned long)p[3] << 24));
}

/* A BMP file's size and one pixel (x, y from the top left) as 0xRRGGBB; 24 and 32 bits only. */
typedef struct {
  long width, height, bits;
  unsigned char data[1 << 24]; /* room for a desktop of 2048 x 2048 at 32 bits */
} Bmp;
static Bmp bmp, other;
static int ReadBmpInto(Bmp* b, const char* file) {
  long size = ReadStart(file, b->data, sizeof b->data);
  if (size < 54 || b->data[0] != 'B' || b->data[1] != 'M') return 0;
  b->width = Le32(b->data + 18);
  b->height = Le32(b->data + 22);
  b->bits = b->data[28];
  return 1;
}
static int ReadBmp(const char* file) { return ReadBmpInto(&bmp, file); }
static unsigned long PixelOf(const Bmp* b, long x, long y) {
  long stride = (b->width * b->bits + 31) / 32 * 4;
  long row = b->height > 0 ? b->height - 1 - y : y;
  const unsigned char* p = b->data + Le32(b->data + 10) + row * stride + x * (b->bits / 8);
  return ((unsigned long)p[2] << 16) | (p[1] << 8) | p[0];
}
static unsigned long BmpPixel(long x, long y) { return PixelOf(&bmp, x, y); }

/* Messages shown while the callback is installed. */
static int messages = 0;
static char lastMessage[512];
static void ORVIX_CALL Record(const char* text, const char* caption, long icon, void* context) {
  (void)caption;
  (void)icon;
  ++*(int*)context;
  snprintf(lastMessage, sizeof lastMessage, "%s", text);
}

static void ConvertsToEveryFormat(void* image) {
  static const struct {
    const char* name;
    const char* signature;
    int length;
  } rows[] = {
      {"f.bmp", "BM", 2},          {"f.jpg", "\xFF\xD8\xFF", 3},
      {"f.JPEG", "\xFF\xD8\xFF", 3}, {"f.png", "\x89PNG", 4},
      {"f.tif", "II*\0", 4},       {"f.Tiff", "II*\0", 4},
      {"f.gif", "GIF8", 4},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    const char* out = InScratch(rows[i].name);
    unsigned char start[8] = {0};
    long ok = orvix_convert(image, fixture, out);
    long size = ReadStart(out, start, sizeof start);
    if (!ok || size <= 24 || memcmp(start, rows[i].signature, (size_t)rows[i].length) != 0) {
      fprintf(stderr, "row %s: result %ld, size %ld\n", rows[i].name, ok, size);
      ++failures;
    }
  }
  /* The letter F: 7 x 9, red stroke on blue; the top left pixel is blue, (1, 1) red. */
  CHECK(ReadBmp(InScratch("f.bmp")));
  CHECK(bmp.width == 7 && bmp.height == 9);
  CHECK(BmpPixel(0, 0) == 0x0000FF);
  CHECK(BmpPixel(1, 1) == 0xFF0000);
}

static void ConvertsToGray(void* image) {
  const char* out = InScratch("gray.bmp");
  CHECK(orvix_convert_gray(image, fixture, out) == 1);
  CHECK(ReadBmp(out));
  CHECK(bmp.width == 7 && bmp.height == 9);
  /* Each channel becomes 0.35 of the sum of the three: pure red and pure blue give 89. */
  CHECK(BmpPixel(1, 1) == 0x595959);
  CHECK(BmpPixel(0, 0) == 0x595959);
}

static void ReportsThroughTheCallback(void* image) {
  messages = 0;
  const char* out = InScratch("f.xyz");
  CHECK(orvix_convert(image, fixture, out) == 0);
  CHECK(messages == 1);
  CHECK(strcmp(lastMessage, "Invalid Format!") == 0);
  CHECK(!Exists(out));
  /* A source that yields no picture: the callback is told why, in the tool's words. */
  {
    static const struct {
      const char* source;
      const char* why;
    } rows[] = {{"missing.png", ": no such file"},
                {"not_a_picture.txt", ": not a picture the engine reads"}};
    char text[MAX_PATH], expected[2 * MAX_PATH];
    size_t i;
    snprintf(text, sizeof text, "%s", InScratch("not_a_picture.txt"));
    CHECK(CopyFileA(ORVIX_FIXTURES "\\not_a_picture.txt", text, FALSE));
    for (i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
      const char* source = InScratch(rows[i].source);
      snprintf(expected, sizeof expected, "%s%s", source, rows[i].why);
      messages = 0;
      CHECK(orvix_convert(image, source, InScratch("m.png")) == 0);
      CHECK(messages == 1 && strcmp(lastMessage, expected) == 0);
      messages = 0;
      CHECK(orvix_convert_gray(image, source, InScratch("m.png")) == 0);
      CHECK(messages == 1 && strcmp(lastMessage, expected) == 0);
      CHECK(!Exists(InScratch("m.png")));
    }
  }
  /* A null object and null texts are failures, never crashes. */
  CHECK(orvix_convert(NULL, fixture, out) == 0);
  CHECK(orvix_convert_gray(NULL, fixture, out) == 0);
  CHECK(orvix_copy_to_clipboard(NULL, fixture) == 0);
  CHECK(orvix_save_resource(NULL, "LOGO", out, NULL) == 0);
  CHECK(orvix_capture_desktop(NULL, out) == 0);
  CHECK(orvix_capture_window(NULL, 0, out) == 0);
  CHECK(orvix_engine_loaded(NULL) == 0);
  CHECK(orvix_convert(image, NULL, NULL) == 0);
  orvix_destroy(NULL);
  CHECK(orvix_engine_loaded(image) == 1);
}

static void SavesAResource(void* image) {
  const char* out = InScratch("logo.png");
  unsigned char start[4] = {0};
  CHECK(orvix_save_resource(image, "LOGO", out, NULL) == 1);
  CHECK(ReadStart(out, start, 4) > 0 && memcmp(start, "\x89PNG", 4) == 0);
  const char* missing = InScratch("none.png");
  CHECK(orvix_save_resource(image, "NOSUCHPICTURE", missing, NULL) == 0);
  CHECK(!Exists(missing));
}

static int ClipboardHoldsTheLetter(void) {
  int holds = 0;
  if (!OpenClipboard(NULL)) return 0;
  HANDLE dib = GetClipboardData(CF_DIB);
  const BITMAPINFOHEADER* h = dib ? (const BITMAPINFOHEADER*)GlobalLock(dib) : NULL;
  if (h) {
    holds = h->biWidth == 7 && (h->biHeight == 9 || h->biHeight == -9);
    GlobalUnlock(dib);
  }
  CloseClipboard();
  return holds;
}

static void CopiesToTheClipboard(void* image) {
  /* Windows refuses SetClipboardData on a clipboard without an owner window: the interface
   * lends each object one. */
  CHECK(orvix_copy_to_clipboard(image, fixture) == 1);
  HWND owner = GetClipboardOwner();
  CHECK(owner != NULL && IsWindow(owner));
  CHECK(ClipboardHoldsTheLetter());
  /* The copy outlives the object and its window. */
  void* other = orvix_create();
  CHECK(orvix_copy_to_clipboard(other, fixture) == 1);
  HWND second = GetClipboardOwner();
  CHECK(second != NULL && second != owner && IsWindow(second));
  orvix_destroy(other);
  CHECK(!IsWindow(second));
  CHECK(ClipboardHoldsTheLetter());
}

static LRESULT CALLBACK Paint(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT all = {0, 0, 61, 41}, corner = {0, 0, 10, 5};
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0)), red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, green);
    FillRect(dc, &corner, red);
    DeleteObject(green);
    DeleteObject(red);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

static void CapturesAWindowByHandle(void* image) {
  WNDCLASSA wc = {0};
  wc.lpfnWndProc = Paint;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.lpszClassName = "CapiTestWindow";
  RegisterClassA(&wc);
  HWND hwnd = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 30, 40,
                              61, 41, NULL, NULL, wc.hInstance, NULL);
  CHECK(hwnd != NULL);
  UpdateWindow(hwnd);
  /* The X server shows a new window a moment after it is made: wait until the screen has it. */
  HDC screen = GetDC(NULL);
  for (int i = 0; i < 200 && GetPixel(screen, 30, 40) != RGB(255, 0, 0); ++i) {
    MSG m;
    while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    Sleep(10);
  }
  ReleaseDC(NULL, screen);

  long handle = (long)(LONG_PTR)hwnd;
  const char* client = InScratch("client.bmp");
  CHECK(orvix_capture_client(image, handle, client) == 1);
  CHECK(ReadBmp(client) && bmp.width == 61 && bmp.height == 41);
  CHECK(BmpPixel(0, 0) == 0xFF0000 && BmpPixel(9, 4) == 0xFF0000 && BmpPixel(10, 5) == 0x00C800);

  const char* rect = InScratch("rect.bmp");
  CHECK(orvix_capture_client_rect(image, handle, rect, 5, 2, 20, 10) == 1);
  CHECK(ReadBmp(rect) && bmp.width == 20 && bmp.height == 10);
  CHECK(BmpPixel(4, 2) == 0xFF0000 && BmpPixel(5, 3) == 0x00C800);

  const char* whole = InScratch("window.bmp");
  CHECK(orvix_capture_window(image, handle, whole) == 1);
  CHECK(ReadBmp(whole) && bmp.width == 61 && bmp.height == 41);

  const char* desktop = InScratch("desktop.bmp");
  CHECK(orvix_capture_desktop(image, desktop) == 1);
  CHECK(ReadBmp(desktop) && bmp.width == GetSystemMetrics(SM_CXSCREEN) &&
        bmp.height == GetSystemMetrics(SM_CYSCREEN));
  CHECK(BmpPixel(30, 40) == 0xFF0000);  /* the window lies on top */

  /* No such window, and no current target window of the host: nothing is written. */
  DestroyWindow(hwnd);
  const char* gone = InScratch("gone.bmp");
  CHECK(orvix_capture_window(image, handle, gone) == 0);
  CHECK(orvix_capture_client(image, 0, gone) == 0);
  CHECK(!Exists(gone));
}

/* The whole of a file in a static buffer; its size, or -1. */
static unsigned char whole[1 << 20];
static long ReadWhole(const char* file) { return ReadStart(file, whole, sizeof whole); }

/* The library's intermediate files of this case go to a folder of its own, so that what is left
 * there shows. */
static const char* OwnTempFolder(void) {
  const char* tmp = InScratch("tmp\\");
  CreateDirectoryA(tmp, NULL);
  SetEnvironmentVariableA("TMP", tmp);
  return tmp;
}
static int FolderIsEmpty(const char* folder) {
  char pattern[MAX_PATH + 2];
  snprintf(pattern, sizeof pattern, "%s*", folder);
  WIN32_FIND_DATAA f;
  HANDLE h = FindFirstFileA(pattern, &f);
  int empty = 1;
  if (h != INVALID_HANDLE_VALUE) {
    do empty &= f.cFileName[0] == '.';
    while (FindNextFileA(h, &f));
    FindClose(h);
  }
  return empty;
}

static void PastesFromTheClipboard(void* image) {
  CHECK(orvix_copy_to_clipboard(image, fixture) == 1);
  static const char* names[] = {"pasted.bmp", "pasted.png", "pasted.JPG", "pasted.gif"};
  for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
    const char* out = InScratch(names[i]);
    CHECK(orvix_paste_from_clipboard(image, out) == 1);
    const char* back = InScratch("back.bmp");
    CHECK(orvix_convert(image, out, back) == 1);
    CHECK(ReadBmp(back) && bmp.width == 7 && bmp.height == 9);
  }
  CHECK(ReadBmp(InScratch("pasted.bmp")));
  CHECK(BmpPixel(0, 0) == 0x0000FF && BmpPixel(1, 1) == 0xFF0000);

  /* A destination format outside the table, then a clipboard without a bitmap. */
  messages = 0;
  CHECK(orvix_paste_from_clipboard(image, InScratch("pasted.xyz")) == 0);
  CHECK(messages == 1 && strcmp(lastMessage, "Invalid Format!") == 0);
  CHECK(!Exists(InScratch("pasted.xyz")));
  CHECK(OpenClipboard(NULL) && EmptyClipboard());
  CloseClipboard();
  messages = 0;
  const char* none = InScratch("none.png");
  CHECK(orvix_paste_from_clipboard(image, none) == 0);
  CHECK(messages == 0 && !Exists(none));
  CHECK(orvix_paste_from_clipboard(NULL, none) == 0);
}

/* A size is a long on x86, as it always was, and as wide as a pointer on x64. */
#ifndef _WIN64
_Static_assert(_Generic((orvix_size)0, long: 1, default: 0), "orvix_size is long on x86");
#endif
_Static_assert(sizeof(orvix_size) == sizeof(void*) && (orvix_size)-1 < 0,
               "orvix_size is signed and as wide as a pointer");

static void ConvertsThroughMemory(void* image) {
  const char* tmp = OwnTempFolder();
  long size = ReadWhole(fixture);
  CHECK(size > 0);
  /* From the bytes of a PNG file to a file, and from a file to the bytes of each format. */
  const char* out = InScratch("from_memory.bmp");
  CHECK(orvix_convert_from_memory(image, whole, size, out) == 1);
  CHECK(ReadBmp(out) && bmp.width == 7 && bmp.height == 9 && BmpPixel(1, 1) == 0xFF0000);
  static const struct {
    const char* format;
    const char* signature;
    int length;
    int exact; /* lossless and read back in true colour: the pixels are compared */
  } rows[] = {{"png", "\x89PNG", 4, 1}, {".jpg", "\xFF\xD8\xFF", 3, 0}, {"GIF", "GIF8", 4, 0},
              {"tiff", "II*\0", 4, 1}, {"bmp", "BM", 2, 1}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    void* bytes = NULL;
    orvix_size n = -1; /* every bit of it is written */
    CHECK(orvix_convert_to_memory(image, fixture, rows[i].format, &bytes, &n) == 1);
    CHECK(bytes != NULL && n > 24 && memcmp(bytes, rows[i].signature, (size_t)rows[i].length) == 0);
    /* The bytes are the picture: back through memory to a BMP of the same pixels. */
    const char* back = InScratch("back.bmp");
    CHECK(bytes && orvix_convert_from_memory(image, bytes, n, back) == 1);
    CHECK(ReadBmp(back) && bmp.width == 7 && bmp.height == 9);
    CHECK(!rows[i].exact || (BmpPixel(0, 0) == 0x0000FF && BmpPixel(1, 1) == 0xFF0000));
    orvix_free(bytes);
  }

  /* Failures: no picture in the bytes, no such file, a format outside the table. */
  messages = 0;
  const char* never = InScratch("never.png");
  CHECK(orvix_convert_from_memory(image, "not a picture", 13, never) == 0);
  CHECK(orvix_convert_from_memory(image, whole, 0, never) == 0);
  CHECK(orvix_convert_from_memory(image, NULL, size, never) == 0);
#ifdef _WIN64
  /* The size at its full width: its low 32 bits alone would name the whole PNG. */
  CHECK(orvix_convert_from_memory(image, whole, size - ((orvix_size)1 << 32), never) == 0);
#endif
  CHECK(!Exists(never) && messages == 0);
  void* bytes = (void*)1;
  orvix_size n = -1;
  CHECK(orvix_convert_to_memory(image, InScratch("missing.png"), "png", &bytes, &n) == 0);
  CHECK(bytes == NULL && n == 0 && messages == 0);
  CHECK(orvix_convert_to_memory(image, fixture, "xyz", &bytes, &n) == 0);
  CHECK(bytes == NULL && n == 0 && messages == 1 && strcmp(lastMessage, "Invalid Format!") == 0);
  CHECK(orvix_convert_to_memory(image, fixture, "..\\x.png\\y", &bytes, &n) == 0 && bytes == NULL);
  CHECK(orvix_convert_to_memory(image, fixture, NULL, &bytes, &n) == 0 && bytes == NULL);
  CHECK(orvix_convert_to_memory(NULL, fixture, "png", &bytes, &n) == 0 && bytes == NULL);
  CHECK(orvix_convert_to_memory(image, fixture, "png", NULL, &n) == 0);
  orvix_free(NULL);
  /* Every staged and converted file is gone. */
  CHECK(FolderIsEmpty(tmp));
}

/* This program has no host window, so it has no current target: the window a capture needs
 * must be given, and a capture without one says so. */
static void SaysWhenNoWindowIsGiven(void* image) {
  const char* out = InScratch("none.bmp");
  messages = 0;
  CHECK(orvix_capture_client_rect(image, 0, out, 0, 0, 10, 10) == 0);
  CHECK(messages == 1 && strstr(lastMessage, "No window to capture") == lastMessage);
  CHECK(orvix_capture_client(image, 0, out) == 0 && orvix_capture_window(image, 0, out) == 0);
  CHECK(messages == 3);
  /* A handle that names no window. */
  CHECK(orvix_capture_window(image, 0x7FFFFFF0, out) == 0);
  CHECK(messages == 4 && strstr(lastMessage, "names no window") != NULL);
  CHECK(!Exists(out));
}

/* A 3 x 2 TIFF of 8-bit gray, uncompressed, whose orientation tag (0112h) says 8: stored
 * turned right, shown turned left by 90 degrees. */
static int WriteTurnedTiff(const char* file) {
  static const unsigned short tags[][3] = {
      /* tag, type (3 short, 4 long), value */
      {256, 4, 3}, {257, 4, 2}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
      {273, 4, 8}, {274, 3, 8}, {277, 3, 1}, {278, 4, 2}, {279, 4, 6},
  };
  unsigned char t[8 + 6 + 2 + 10 * 12 + 4] = {'I', 'I', 42, 0, 14, 0, 0, 0,
                                               10, 60, 110, 160, 210, 250, 10, 0};
  unsigned char* p = t + 16;
  for (size_t i = 0; i < 10; ++i, p += 12) {
    p[0] = (unsigned char)(tags[i][0] & 0xFF), p[1] = (unsigned char)(tags[i][0] >> 8);
    p[2] = (unsigned char)tags[i][1];
    p[4] = 1;                               /* one value */
    p[8] = (unsigned char)tags[i][2];       /* every value fits in a byte */
  }
  FILE* f = fopen(file, "wb");
  if (!f) return 0;
  size_t put = fwrite(t, 1, sizeof t, f);
  return fclose(f) == 0 && put == sizeof t;
}

static void ConvertsWithSettings(void* image) {
  static const struct {
    long quality, width, height, flags;
    long bmpWidth, bmpHeight;
  } rows[] = {
      {0, 14, 14, 0, 11, 14},        /* fitted inside 14 x 14, aspect kept */
      {0, 14, 14, ORVIX_EXACT_SIZE, 14, 14},
      {0, 3, 30, 0, 3, 4},
      {0, 5, 0, 0, 5, 6},            /* one side given, the other from the aspect ratio */
      {0, 0, 3, ORVIX_EXACT_SIZE, 7, 3},
      {0, 50, 50, ORVIX_PERCENT, 4, 5}, /* each side rounded half up */
      {0, 14, 14, ORVIX_SHRINK_ONLY, 7, 9},
      {0, 3, 3, ORVIX_ENLARGE_ONLY, 7, 9},
      {90, 0, 0, ORVIX_GRAY, 7, 9},  /* quality: only a JPEG takes it */
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    const char* out = InScratch("settings.bmp");
    long frames = -1;
    long ok = orvix_convert_ex(image, fixture, out, rows[i].quality, rows[i].width,
                               rows[i].height, rows[i].flags, &frames);
    if (!ok || frames != 1 || !ReadBmp(out) || bmp.width != rows[i].bmpWidth ||
        bmp.height != rows[i].bmpHeight) {
      fprintf(stderr, "row %u: result %ld, frames %ld, %ld x %ld\n", (unsigned)i, ok, frames,
              bmp.width, bmp.height);
      ++failures;
    }
  }
  CHECK(BmpPixel(1, 1) == 0x595959); /* the gray row came last */
  const char* jpeg = InScratch("q.jpg");
  unsigned char start[3] = {0};
  CHECK(orvix_convert_ex(image, fixture, jpeg, 10, 0, 0, 0, NULL) == 1);
  CHECK(ReadStart(jpeg, start, 3) > 0 && memcmp(start, "\xFF\xD8\xFF", 3) == 0);

  /* Refused settings, a source without a picture and a null object write nothing. */
  const char* none = InScratch("none.bmp");
  long frames = -1;
  CHECK(orvix_convert_ex(image, fixture, none, 101, 0, 0, 0, &frames) == 0 && frames == 0);
  CHECK(orvix_convert_ex(image, fixture, none, 0, 50, 0, ORVIX_PERCENT, NULL) == 0);
  CHECK(orvix_convert_ex(image, fixture, none, 0, -5, -5, 0, NULL) == 0);
  frames = -1;
  CHECK(orvix_convert_ex(image, InScratch("missing.png"), none, 0, 0, 0, 0, &frames) == 0);
  CHECK(frames == 0);
  CHECK(orvix_convert_ex(NULL, fixture, none, 0, 0, 0, 0, NULL) == 0);
  CHECK(!Exists(none));

  orvix_picture_info info;
  /* Each EXIF orientation of a JPEG is turned upright by default, as ImageMagick's -auto-orient
   * shows it (both decode the same JPEG: colours differ by rounding at most, a wrong turn or
   * flip of the letter by a whole channel). */
  for (int n = 1; n <= 8; ++n) {
    char source[MAX_PATH], want[MAX_PATH];
    snprintf(source, sizeof source, "%s\\orientation_%d.jpg", ORVIX_FIXTURES, n);
    snprintf(want, sizeof want, "%s\\orientation_%d_upright.bmp", ORVIX_FIXTURES, n);
    const char* out = InScratch("oriented.bmp");
    long largest = -1;
    if (orvix_convert_ex(image, source, out, 0, 0, 0, 0, NULL) == 1 && ReadBmp(out) &&
        ReadBmpInto(&other, want) && bmp.width == other.width && bmp.height == other.height) {
      largest = 0;
      for (long y = 0; y < bmp.height; ++y)
        for (long x = 0; x < bmp.width; ++x)
          for (int shift = 0; shift < 24; shift += 8) {
            long d = (long)(BmpPixel(x, y) >> shift & 0xFF) -
                     (long)(PixelOf(&other, x, y) >> shift & 0xFF);
            if (labs(d) > largest) largest = labs(d);
          }
    }
    if (largest < 0 || largest > 8) {
      fprintf(stderr, "orientation %d: %ld x %ld, largest difference %ld\n", n, bmp.width,
              bmp.height, largest);
      ++failures;
    }
    memset(&info, 0, sizeof info);
    CHECK(orvix_get_picture_info(image, source, &info) == 1 && info.orientation == n);
  }
  /* Told not to, the pixels stay as stored; both flags at once are refused. */
  char sideways[MAX_PATH];
  snprintf(sideways, sizeof sideways, "%s\\orientation_6.jpg", ORVIX_FIXTURES);
  const char* stored = InScratch("stored.bmp");
  CHECK(orvix_convert_ex(image, sideways, stored, 0, 0, 0, ORVIX_NO_AUTO_ORIENT, NULL) == 1);
  CHECK(ReadBmp(stored) && bmp.width == 28 && bmp.height == 36);
  const char* both = InScratch("both.bmp");
  CHECK(orvix_convert_ex(image, sideways, both, 0, 0, 0, ORVIX_AUTO_ORIENT | ORVIX_NO_AUTO_ORIENT,
                         NULL) == 0);
  CHECK(!Exists(both));

  /* A TIFF's orientation, as the engine reads it. */
  const char* turned = InScratch("turned.tif");
  CHECK(WriteTurnedTiff(turned));
  CHECK(orvix_get_picture_info(image, turned, &info) == 1);
  if (info.orientation != 8) {
    printf("SKIPPED in part: this engine reads no orientation from a TIFF\n");
    return;
  }
  const char* upright = InScratch("upright.png");
  CHECK(orvix_convert_ex(image, turned, upright, 0, 0, 0, ORVIX_AUTO_ORIENT, NULL) == 1);
  CHECK(orvix_get_picture_info(image, upright, &info) == 1);
  CHECK(info.width == 2 && info.height == 3 && info.orientation == 0);
}

static void DescribesPictures(void* image) {
  orvix_picture_info info;
  memset(&info, 0, sizeof info);
  CHECK(orvix_get_picture_info(image, fixture, &info) == 1);
  CHECK(strcmp(info.format, "PNG") == 0);
  CHECK(info.width == 7 && info.height == 9);
  CHECK(strcmp(info.pixel_format, "24bppRGB") == 0);
  CHECK(info.resolution_x > 0 && info.resolution_y > 0);
  CHECK(info.frames == 1 && info.orientation == 0);
  /* A failure leaves the record as it was. */
  memset(&info, 0x5A, sizeof info);
  CHECK(orvix_get_picture_info(image, InScratch("missing.png"), &info) == 0);
  CHECK(info.width == 0x5A5A5A5AL && info.format[0] == 0x5A);
  char notes[MAX_PATH];
  snprintf(notes, sizeof notes, "%s\\not_a_picture.txt", ORVIX_FIXTURES);
  CHECK(orvix_get_picture_info(image, notes, &info) == 0);
  CHECK(orvix_get_picture_info(image, fixture, NULL) == 0);
  CHECK(orvix_get_picture_info(NULL, fixture, &info) == 0);
  CHECK(orvix_get_picture_info(image, NULL, &info) == 0);
  /* Whole headers, damaged data: described from the headers, yet no picture the engine reads. */
  long n = ReadWhole(fixture);
  CHECK(n > 60);
  memset(whole + 43, 0xFF, 10); /* inside the first IDAT's compressed data */
  const char* damaged = InScratch("damaged.png");
  FILE* out = fopen(damaged, "wb");
  CHECK(out && fwrite(whole, 1, (size_t)n, out) == (size_t)n);
  if (out) fclose(out);
  CHECK(orvix_get_picture_info(image, damaged, &info) == 1 && info.width == 7);
  CHECK(orvix_reads_picture(image, damaged) == 0);
  CHECK(orvix_reads_picture(image, fixture) == 1);
  CHECK(orvix_reads_picture(image, notes) == 0);
  CHECK(orvix_reads_picture(NULL, fixture) == 0);
}

/* Threads capture windows of different sizes at once, each with an object of its own: every
 * capture has its own window's size, never another's. */
typedef struct {
  HWND hwnd;
  long width, height;
  const char* file;
  int wrong;
} Capturer;

static DWORD WINAPI CaptureOften(void* param) {
  Capturer* c = (Capturer*)param;
  void* image = orvix_create();
  for (int i = 0; i < 500; ++i) {
    unsigned char header[26];
    if (orvix_capture_client(image, (long)(LONG_PTR)c->hwnd, c->file) != 1 ||
        ReadStart(c->file, header, sizeof header) < 54 || Le32(header + 18) != c->width ||
        Le32(header + 22) != c->height)
      ++c->wrong;
  }
  orvix_destroy(image);
  return 0;
}

static void CapturesOnTwoThreadsAtOnce(void* image) {
  (void)image;
  WNDCLASSA wc = {0};
  wc.lpfnWndProc = Paint;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.lpszClassName = "CapiTestWindow";
  RegisterClassA(&wc);
  Capturer capturers[4] = {{NULL, 61, 41, InScratch("a.bmp"), 0},
                           {NULL, 83, 29, InScratch("b.bmp"), 0},
                           {NULL, 47, 53, InScratch("c.bmp"), 0},
                           {NULL, 71, 37, InScratch("d.bmp"), 0}};
  HANDLE threads[4];
  for (int i = 0; i < 4; ++i) {
    capturers[i].hwnd =
        CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 30 + 100 * i, 40,
                        capturers[i].width, capturers[i].height, NULL, NULL, wc.hInstance, NULL);
    CHECK(capturers[i].hwnd != NULL);
  }
  for (int i = 0; i < 4; ++i)
    threads[i] = CreateThread(NULL, 0, CaptureOften, &capturers[i], 0, NULL);
  WaitForMultipleObjects(4, threads, TRUE, 60000);
  for (int i = 0; i < 4; ++i) {
    CHECK(WaitForSingleObject(threads[i], 0) == WAIT_OBJECT_0);
    CloseHandle(threads[i]);
    CHECK(capturers[i].wrong == 0);
    DestroyWindow(capturers[i].hwnd);
  }
}

static const struct {
  const char* name;
  void (*run)(void* image);
} cases[] = {
    {"convert", ConvertsToEveryFormat},  {"gray", ConvertsToGray},
    {"messages", ReportsThroughTheCallback}, {"resource", SavesAResource},
    {"clipboard", CopiesToTheClipboard}, {"capture", CapturesAWindowByHandle},
    {"paste", PastesFromTheClipboard}, {"memory", ConvertsThroughMemory},
    {"nowindow", SaysWhenNoWindowIsGiven},
    {"settings", ConvertsWithSettings},  {"info", DescribesPictures},
    {"threads", CapturesOnTwoThreadsAtOnce},
};

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  /* Never a modal box in a test: the callback takes every message. */
  orvix_set_message_callback(Record, &messages);
  snprintf(fixture, sizeof fixture, "%s\\letter_f.png", ORVIX_FIXTURES);
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  snprintf(scratch, sizeof scratch, "%scapi_%lu_%s\\", temp, GetCurrentProcessId(), argv[1]);
  CreateDirectoryA(scratch, NULL);

  int found = 0;
  void* image = orvix_create();
  CHECK(image != NULL && orvix_engine_loaded(image) == 1);
  for (size_t i = 0; image && i < sizeof cases / sizeof cases[0]; ++i)
    if (strcmp(argv[1], cases[i].name) == 0) {
      found = 1;
      cases[i].run(image);
    }
  orvix_destroy(image);

  char pattern[MAX_PATH + 2];
  snprintf(pattern, sizeof pattern, "%s*", scratch);
  WIN32_FIND_DATAA f;
  HANDLE h = FindFirstFileA(pattern, &f);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      char file[2 * MAX_PATH];
      snprintf(file, sizeof file, "%s%s", scratch, f.cFileName);
      if (!DeleteFileA(file)) RemoveDirectoryA(file);
    } while (FindNextFileA(h, &f));
    FindClose(h);
  }
  RemoveDirectoryA(scratch);
  if (!found) fprintf(stderr, "no case named %s\n", argv[1]);
  return found && failures == 0 ? 0 : 1;
}
