// IMAGEHANDLEFROMRESOURCE and SAVERESOURCETOFILE: pictures kept as resources of type "#0" in
// the application's module or in a resource library.
#include "core/engine.h"
#include "core/failure.h"
#include "core/format_table.h"
#include "core/orvix.h"
#include "core/read_picture.h"
#include "core/save_picture.h"
#include "core/path_limit.h"

using namespace orvix;
using engine::table;

namespace {

// USERESOURCE acts for one picture: it is 0 again on every way out.
struct OneShot {
  LONG& flag;
  ~OneShot() { flag = 0; }
};

// The resource's picture, as a copy of its own: the module may go before the picture does.
engine::Image PictureOfResource(HMODULE module, const char* name) {
  HRSRC resource = FindResourceA(module, name, "#0");
  if (!resource) return {};
  DWORD size = SizeofResource(module, resource);
  HGLOBAL loaded = LoadResource(module, resource);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  return ReadPicture(bytes, size);
}

}  // namespace

host::LONG_PTR ORVIX::IMAGEHANDLEFROMRESOURCE(host::Str name, host::OptStr library) try {
  if (!ENGINELOADED) return 0;
  OneShot oneShot{USERESOURCE};
  host::CString<128> resource(host::Str(name.clipped()));

  UniqueModule loaded;
  HMODULE module;
  if (library.omitted()) {
    module = reinterpret_cast<HMODULE>(host::SystemPropAddress(host::prop::AppInstance));
  } else {
    std::string file = host::Clip(library.value());
    // Only the library's resources are wanted: mapped as data, none of its code ever runs. A
    // name longer than the field's 127 characters is refused, never cut to another file's.
    if (file.size() < host::CString<128>::capacity())
      loaded.reset(LoadLibraryExA(WithBackslashes(file).c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!loaded) {
      host::Message("Can't load " + file);
      return 0;
    }
    module = loaded.get();
  }

  // Callers release nothing but the image.
  return reinterpret_cast<host::LONG_PTR>(PictureOfResource(module, resource.c_str()).release());
} catch (...) {
  return Failed();
}

LONG ORVIX::SAVERESOURCETOFILE(host::Str name, host::Str file, host::OptStr library) try {
  if (!ENGINELOADED) return 0;
  engine::Scope scope;
  if (!scope.started()) return 0;
  USERESOURCE = 1;
  OneShot oneShot{USERESOURCE};

  engine::Image image;
  if (library.omitted()) {
    image.reset(reinterpret_cast<Gdiplus::GpImage*>(IMAGEHANDLEFROMRESOURCE(name)));
  } else {
    RESOURCESDLLNAME = library.value();
    image.reset(reinterpret_cast<Gdiplus::GpImage*>(
        IMAGEHANDLEFROMRESOURCE(name, RESOURCESDLLNAME.str())));
  }
  RESOURCESDLLNAME = host::Str();

  std::string_view mime = LookUpFormat(file);
  if (mime.empty()) return 0;
  ORVIX_GUID clsid{};
  GETENCODERCLSID(host::Str(mime), &clsid);
  // No picture is a failure: nothing can have been written.
  if (!image) return 0;
  if (!NameFits(file)) return 0;
  return SavePicture(image.get(), file, mime, clsid);
} catch (...) {
  return Failed();
}
