/* Binds orvix.dll's functions by name at run time, as foreign-function interfaces and hosts
 * of other languages do (LoadLibrary and GetProcAddress): each name given, decorated
 * (name@bytes) as in orvix_c.def, and its plain name (on x64 the .def's names are plain). Then
 * calls a few through plain names and checks their results: a conversion of argv[1] to argv[2]
 * and what is known of the copy.
 *   by_name SOURCE DESTINATION.png name@bytes... */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <orvix/orvix_c.h>

int main(int argc, char** argv) {
  HMODULE dll = LoadLibraryA("orvix.dll");
  int i, failures = 0;
  if (argc < 4 || !dll) return 2;
  for (i = 3; i < argc; ++i) {
    char plain[64];
    const char* at = strchr(argv[i], '@');
    size_t length = at ? (size_t)(at - argv[i]) : strlen(argv[i]);
    if (length >= sizeof plain) return 2;
    memcpy(plain, argv[i], length);
    plain[length] = '\0';
    if (!GetProcAddress(dll, argv[i]) || !GetProcAddress(dll, plain)) {
      printf("not bound: %s\n", argv[i]);
      ++failures;
    }
  }
  {
    void*(ORVIX_CALL * create)(void) =
        (void*(ORVIX_CALL*)(void))GetProcAddress(dll, "orvix_create");
    int(ORVIX_CALL * engine_loaded)(void*) =
        (int(ORVIX_CALL*)(void*))GetProcAddress(dll, "orvix_engine_loaded");
    long(ORVIX_CALL * convert)(void*, const char*, const char*) =
        (long(ORVIX_CALL*)(void*, const char*, const char*))GetProcAddress(dll, "orvix_convert");
    long(ORVIX_CALL * get_info)(void*, const char*, orvix_picture_info*) =
        (long(ORVIX_CALL*)(void*, const char*, orvix_picture_info*))GetProcAddress(
            dll, "orvix_get_picture_info");
    void(ORVIX_CALL * destroy)(void*) =
        (void(ORVIX_CALL*)(void*))GetProcAddress(dll, "orvix_destroy");
    orvix_picture_info info;
    void* image;
    long converted, described;
    if (!create || !engine_loaded || !convert || !get_info || !destroy) return 3;
    image = create();
    memset(&info, 0, sizeof info);
    converted = image && engine_loaded(image) ? convert(image, argv[1], argv[2]) : 0;
    described = converted ? get_info(image, argv[2], &info) : 0;
    /* A null object is refused, not dereferenced. */
    if (convert(NULL, argv[1], argv[2]) != 0) ++failures;
    destroy(image);
    printf("%d names bound, converted %ld, described %ld: %s %ldx%ld\n", argc - 3, converted,
           described, info.format, info.width, info.height);
    if (!converted || !described || strcmp(info.format, "PNG") != 0) ++failures;
  }
  FreeLibrary(dll);
  return failures ? 1 : 0;
}
