#include "presentation/source_image.h"

#include "core/read_picture.h"

namespace orvix {

engine::Image SourceImage(ORVIX& object, host::Str name) {
  engine::Image image;
  if (object.USERESOURCE) {
    host::OptStr library = object.RESOURCESDLLNAME.blank()
                               ? host::omitted
                               : host::OptStr(object.RESOURCESDLLNAME.str());
    image.reset(reinterpret_cast<Gdiplus::GpImage*>(object.IMAGEHANDLEFROMRESOURCE(name, library)));
    object.RESOURCESDLLNAME = host::Str();
  } else {
    image = ReadPicture(host::Clip(name));
  }
  return image;
}

}  // namespace orvix
