// Loads orvix.dll on its own with the temporary directory set to the folder argv[1], writes the
// "Bcr" files it finds there while the library is loaded (name and size, one a line) to the
// report file argv[2], then frees the library. With a folder argv[3], every file in that one is
// reported as well. Exit code 0 when loading and freeing worked.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  std::string dir = argv[1];
  // GetTempPathA reads the environment of the process as it is now.
  SetEnvironmentVariableA("TMP", dir.c_str());
  SetEnvironmentVariableA("TEMP", dir.c_str());
  HMODULE library = LoadLibraryA("orvix.dll");
  if (!library) return 3;

  FILE* report = std::fopen(argv[2], "w");
  if (!report) return 4;
  auto list = [&](std::string folder, const char* pattern) {
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        std::fprintf(report, "%s %lu\n", found.cFileName, found.nFileSizeLow);
    while (FindNextFileA(search, &found));
    FindClose(search);
  };
  list(dir, "Bcr*");
  if (argc == 4) list(argv[3], "*");
  std::fclose(report);
  return FreeLibrary(library) ? 0 : 5;
}
