/* orvix_c.h: the image library for languages that cannot use a C++ class.
 *
 * Every function is exported by orvix.dll under its plain name as well as the decorated
 * stdcall name, so it can be bound by name (GetProcAddress, foreign-function interfaces) or
 * linked through the import library. Only plain types cross: NUL-terminated ANSI text, int,
 * long, orvix_size and opaque object handles. A null object handle makes any function return
 * its failure value; a null text is taken as empty text. No function lets an exception escape.
 *
 * Results: 1 for success and 0 for failure, as the class's operations give them. Failures
 * are shown in the host's message box unless orvix_set_message_callback routes them elsewhere.
 *
 *   void* image = orvix_create();
 *   if (image && orvix_convert(image, "photo.png", "photo.jpg")) ...
 *   orvix_destroy(image);
 */
#ifndef ORVIX_C_H
#define ORVIX_C_H

#ifdef ORVIX_BUILD
#define ORVIX_C_API __declspec(dllexport)
#else
#define ORVIX_C_API __declspec(dllimport)
#endif
#define ORVIX_CALL __stdcall

/* The size of a block of bytes: long on 32-bit Windows, where it has always been long; signed and
 * as wide as a pointer on 64-bit Windows, where long stays 32 bits (ptrdiff_t, from C89's
 * stddef.h, is that there; C# calls it nint, ctypes c_ssize_t). */
#ifdef _WIN64
#include <stddef.h>
typedef ptrdiff_t orvix_size;
#else
typedef long orvix_size;
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A new image object with the imaging engine bound, or null when there is no memory for one.
 * An object whose engine could not be bound (see orvix_engine_loaded) has shown why, and its
 * engine operations return 0; its captures still work. */
ORVIX_C_API void* ORVIX_CALL orvix_create(void);

/* Releases the object and the engine library it holds. Null is ignored. */
ORVIX_C_API void ORVIX_CALL orvix_destroy(void* image);

/* 1 when the object has the imaging engine bound, 0 otherwise. */
ORVIX_C_API int ORVIX_CALL orvix_engine_loaded(void* image);

/* The library's version, "MAJOR.MINOR.PATCH" (as "1.0.0"): the version in the version resource of
 * orvix.dll, hostrt.dll and orvix.exe, and what `orvix --version` prints. The text is the
 * library's own, constant for the life of the process: never released nor written. */
ORVIX_C_API const char* ORVIX_CALL orvix_version(void);

/* Writes the picture file source as destination, in the format that the destination's
 * extension names (.bmp, .jpg, .jpeg, .png, .tif, .tiff, .gif in any case). 0 when the source
 * yields no picture, the extension is not one of those ("Invalid Format!") or nothing could be
 * written. */
ORVIX_C_API long ORVIX_CALL orvix_convert(void* image, const char* source,
                                          const char* destination);

/* As orvix_convert, with the picture turned to gray (alpha kept). */
ORVIX_C_API long ORVIX_CALL orvix_convert_gray(void* image, const char* source,
                                               const char* destination);

/* Puts the picture of a file on the clipboard as a bitmap. 0 when it could not be read
 * ("There was an error while loading the bitmap") or the clipboard could not be had. */
ORVIX_C_API long ORVIX_CALL orvix_copy_to_clipboard(void* image, const char* file);

/* Writes the picture resource name (of type 0; "#7" names resource number 7) as file, in the
 * format of its extension. library names a resource library (a DLL, read as data only); null
 * takes the resources of the program itself. 0 when there was no such picture or it could not
 * be written. */
ORVIX_C_API long ORVIX_CALL orvix_save_resource(void* image, const char* name, const char* file,
                                                const char* library);

/* Captures to BMP files in the display's colour depth. window is a window handle (HWND) of any
 * program, or 0 for the host's current target window. The result is 0 when there is no such
 * window: a handle that names none, or 0 in a program without a current target ("No window to
 * capture: ..." through the message callback); nothing is written then. Otherwise it is 1; an
 * area with nothing in it writes nothing. */
ORVIX_C_API int ORVIX_CALL orvix_capture_desktop(void* image, const char* file);
/* The window with its frame. */
ORVIX_C_API int ORVIX_CALL orvix_capture_window(void* image, long window, const char* file);
/* The window's client area. */
ORVIX_C_API int ORVIX_CALL orvix_capture_client(void* image, long window, const char* file);
/* A rectangle of the client area: left, top, width and height in pixels from its top left. */
ORVIX_C_API int ORVIX_CALL orvix_capture_client_rect(void* image, long window, const char* file,
                                                     long left, long top, long width,
                                                     long height);

/* Receives every message the library would show in a message box: the text ("|" separates
 * lines), the caption (often empty), the icon number (0 for none) and the context given. */
typedef void(ORVIX_CALL* orvix_message_callback)(const char* text, const char* caption,
                                                 long icon, void* context);

/* Routes messages to callback from now on, for the whole process; null restores the message
 * box. */
ORVIX_C_API void ORVIX_CALL orvix_set_message_callback(orvix_message_callback callback,
                                                       void* context);

/* The clipboard to a file, and conversions through memory. */

/* Writes the bitmap on the clipboard as file, in the format of its extension. 0 when the
 * clipboard holds no bitmap (without a message), the extension is not one of the seven
 * ("Invalid Format!") or nothing could be written. */
ORVIX_C_API long ORVIX_CALL orvix_paste_from_clipboard(void* image, const char* file);

/* Writes the picture whose file bytes (of any format the engine reads) are the size bytes at
 * bytes as destination, in the format of its extension; results as orvix_convert. */
ORVIX_C_API long ORVIX_CALL orvix_convert_from_memory(void* image, const void* bytes,
                                                      orvix_size size, const char* destination);

/* Converts the picture file source to format, an extension as destinations have ("png" or
 * ".png", "jpg", ...), and hands back the converted file's bytes: *bytes (release it with
 * orvix_free) and their number, *size. 0 when the source yields no picture, the format is not
 * one of the seven ("Invalid Format!") or nothing could be written; *bytes is then null and
 * *size 0. */
ORVIX_C_API long ORVIX_CALL orvix_convert_to_memory(void* image, const char* source,
                                                    const char* format, void** bytes,
                                                    orvix_size* size);

/* Releases what orvix_convert_to_memory handed back. Null is ignored. */
ORVIX_C_API void ORVIX_CALL orvix_free(void* bytes);

/* ---- Conversion settings and picture information ---------------------------------------- */

/* Flags of orvix_convert_ex. */
#define ORVIX_EXACT_SIZE     1  /* width x height as given, not fitted keeping the aspect ratio */
#define ORVIX_AUTO_ORIENT    2  /* turned upright by the EXIF orientation: the default, accepted */
#define ORVIX_GRAY           4  /* in gray, as orvix_convert_gray */
#define ORVIX_NO_AUTO_ORIENT 8  /* the pixels as stored, not turned by the EXIF orientation */
#define ORVIX_PERCENT        16 /* width and height are percentages of the picture's sides */
#define ORVIX_SHRINK_ONLY    32 /* no side made larger than the picture's (thumbnails) */
#define ORVIX_ENLARGE_ONLY   64 /* no side made smaller than the picture's */

/* As orvix_convert, with settings: quality 1 to 100 for a JPEG destination (0: the engine's
 * default; other formats ignore it); width and height above 0 give a new size, fitted inside
 * width x height keeping the aspect ratio (larger or smaller), or exactly that size with
 * ORVIX_EXACT_SIZE. One of them 0: the other side as given, this one from the aspect ratio (with
 * ORVIX_EXACT_SIZE: this one kept). With ORVIX_PERCENT both above 0 are percentages, each side
 * scaled by its own. Sides round half up, to at least 1. Then ORVIX_SHRINK_ONLY keeps each side
 * at most the picture's, ORVIX_ENLARGE_ONLY at least (a picture already within the box is kept
 * as it is). The picture is turned first, then resized, then grayed.
 * Turned: a photo whose EXIF orientation (tag 0112h, from the engine or read from a JPEG's Exif
 * block or a TIFF's first directory) says it is stored turned or mirrored is written upright,
 * and without the tag, so that every viewer shows the copy as it shows the source: the copy
 * would not keep the tag otherwise (resized, or in a format or from an encoder that writes
 * none). ORVIX_NO_AUTO_ORIENT keeps the pixels as stored (the copy then loses the tag where the
 * encoder does not write it); with ORVIX_AUTO_ORIENT as well it is refused with 0.
 * frames, when not null, receives the number of frames (pages) of the source, of which only
 * the first is written, or 0 when the source yielded no picture. 1 when written, 0 otherwise
 * (a quality above 100, a negative side, a percentage of 0 or a size past the largest picture
 * is refused with 0). */
ORVIX_C_API long ORVIX_CALL orvix_convert_ex(void* image, const char* source,
                                             const char* destination, long quality, long width,
                                             long height, long flags, long* frames);

/* What the engine reads of a picture file. */
typedef struct orvix_picture_info {
  char format[8];        /* "BMP", "JPEG", "PNG", "GIF", "TIFF", "ICON", "EMF", "WMF", "EXIF" */
  long width, height;    /* in pixels */
  char pixel_format[16]; /* "24bppRGB", "32bppARGB", "8bppIndexed", ... */
  double resolution_x, resolution_y; /* dots per inch */
  long frames;           /* pages of a TIFF, frames of an animation; 1 for a still picture */
  long orientation;      /* the EXIF orientation, 1 to 8 (the engine's, or read from the file
                          * when it gives none, as for a JPEG); 0 when the picture has none */
} orvix_picture_info;

/* Fills info for the picture file, from its headers where they settle every field (else from
 * the decoded picture). 1 when it could; 0 when the file yields no picture or info is null,
 * and then info is left as it was. */
ORVIX_C_API long ORVIX_CALL orvix_get_picture_info(void* image, const char* file,
                                                   orvix_picture_info* info);

/* 1 when the engine decodes a picture from the file, 0 when it yields none: unlike
 * orvix_get_picture_info, it sees damage in the data after the headers. */
ORVIX_C_API long ORVIX_CALL orvix_reads_picture(void* image, const char* file);

#ifdef __cplusplus
}
#endif

#endif /* ORVIX_C_H */
