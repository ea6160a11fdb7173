#include "core/save_picture.h"

#include <atomic>
#include <cstddef>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "core/palette_quantizer.h"
#include "core/path_limit.h"
#include "core/wide_text.h"
#include "core/temp_files.h"
#include "core/write_failure.h"

namespace orvix {

namespace {

using engine::Succeeded;
using engine::table;

// Gives the picture the palette (0xAARRGGBB entries).
bool SetPalette(Gdiplus::GpImage* picture, const std::vector<uint32_t>& palette) {
  // ColorPalette ends in a one-entry array: room for every entry after its two counts.
  std::vector<UINT> block(offsetof(Gdiplus::ColorPalette, Entries) / sizeof(UINT) +
                          palette.size());
  auto* colours = reinterpret_cast<Gdiplus::ColorPalette*>(block.data());
  colours->Count = static_cast<UINT>(palette.size());
  for (size_t i = 0; i < palette.size(); ++i) {
    colours->Entries[i] = palette[i];
    if (palette[i] >> 24 != 0xFF) colours->Flags |= Gdiplus::PaletteFlagsHasAlpha;
  }
  return Succeeded(table.GdipSetImagePalette(picture, colours));
}

// An 8bppIndexed copy of a true-colour picture with a palette made for it: its own colours
// when it has at most 256, else colours chosen from it. The pixels are written through a lock,
// never drawn: the engine gives no drawing context on indexed bitmaps.
engine::Bitmap PaletteCopy(Gdiplus::GpBitmap* picture, UINT width, UINT height) {
  engine::Bitmap indexed;
  if (!Succeeded(table.GdipCreateBitmapFromScan0(static_cast<INT>(width),
                                                 static_cast<INT>(height), 0,
                                                 PixelFormat8bppIndexed, nullptr, indexed.put())))
    return {};
  std::vector<uint32_t> palette;
  {
    engine::BitsLock from(picture, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, width,
                          height);
    engine::BitsLock to(indexed.get(), Gdiplus::ImageLockModeWrite, PixelFormat8bppIndexed, width,
                        height);
    if (!from || !to) return {};
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    palette = QuantizeToPalette({from.first<const uint32_t>(), w, h, from.stride()},
                                {to.first<uint8_t>(), w, h, to.stride()});
  }
  if (palette.empty() || !SetPalette(indexed.get(), palette)) return {};
  return indexed;
}

bool HasPaletteEntries() { return table.GdipBitmapUnlockBits && table.GdipSetImagePalette; }

// The copy that goes to the encoder: with a palette of its own, or, on an engine without the
// entries for that, in the engine's halftone palette.
engine::Bitmap IndexedCopy(Gdiplus::GpImage* picture) {
  auto* bitmap = static_cast<Gdiplus::GpBitmap*>(picture);
  UINT width = 0, height = 0;
  if (!Succeeded(table.GdipGetImageWidth(picture, &width)) ||
      !Succeeded(table.GdipGetImageHeight(picture, &height)))
    return {};
  if (HasPaletteEntries()) return PaletteCopy(bitmap, width, height);
  engine::Bitmap halftone;
  if (!Succeeded(table.GdipCloneBitmapAreaI(0, 0, static_cast<INT>(width),
                                            static_cast<INT>(height), PixelFormat8bppIndexed,
                                            bitmap, halftone.put())))
    return {};
  return halftone;
}

// A PNG keeps what the picture holds and no more: a picture in a format with alpha whose every
// pixel is opaque goes to the encoder as a 24-bit copy, and as an 8-bit copy in a palette of the
// 256 grays (each pixel's entry is its level) when every pixel is gray as well; the pixels stay
// as they are. An empty bitmap when the picture goes as it is (it has a transparent pixel or no
// alpha, or the engine lacks the entries for the copy); nothing when a copy was due and could
// not be made.
std::optional<engine::Bitmap> OpaqueCopy(Gdiplus::GpImage* picture) {
  if (!table.GdipBitmapUnlockBits || !table.GdipSetImagePalette) return engine::Bitmap();
  Gdiplus::PixelFormat format = 0;
  UINT width = 0, height = 0;
  if (!Succeeded(table.GdipGetImagePixelFormat(picture, &format)) ||
      !Succeeded(table.GdipGetImageWidth(picture, &width)) ||
      !Succeeded(table.GdipGetImageHeight(picture, &height)))
    return std::nullopt;
  if (!(format & PixelFormatAlpha) || width == 0 || height == 0) return engine::Bitmap();
  engine::BitsLock from(static_cast<Gdiplus::GpBitmap*>(picture), Gdiplus::ImageLockModeRead,
                        PixelFormat32bppARGB, width, height);
  if (!from) return std::nullopt;
  const PixelRows<const uint32_t> argb{from.first<const uint32_t>(), static_cast<int>(width),
                                       static_cast<int>(height), from.stride()};
  bool gray = true;
  for (int y = 0; y < argb.height; ++y)
    for (const uint32_t* p = argb.row(y); p != argb.row(y) + argb.width; ++p) {
      if (*p >> 24 != 0xFF) return engine::Bitmap();
      const uint32_t r = (*p >> 16) & 0xFF, g = (*p >> 8) & 0xFF, b = *p & 0xFF;
      gray = gray && r == g && g == b;
    }
  const Gdiplus::PixelFormat depth = gray ? PixelFormat8bppIndexed : PixelFormat24bppRGB;
  engine::Bitmap copy;
  Gdiplus::REAL dpiX = 0, dpiY = 0;
  if (!Succeeded(table.GdipCreateBitmapFromScan0(static_cast<INT>(width),
                                                 static_cast<INT>(height), 0, depth, nullptr,
                                                 copy.put())) ||
      !Succeeded(table.GdipGetImageHorizontalResolution(picture, &dpiX)) ||
      !Succeeded(table.GdipGetImageVerticalResolution(picture, &dpiY)) ||
      !Succeeded(table.GdipBitmapSetResolution(copy.get(), dpiX, dpiY)))
    return std::nullopt;
  if (gray) {
    std::vector<uint32_t> levels(256);
    for (uint32_t i = 0; i < 256; ++i) levels[i] = 0xFF000000 | i * 0x010101;
    if (!SetPalette(copy.get(), levels)) return std::nullopt;
  }
  {
    // Unlocked before the copy is handed on, so that it holds the pixels.
    engine::BitsLock to(copy.get(), Gdiplus::ImageLockModeWrite, depth, width, height);
    if (!to) return std::nullopt;
    const PixelRows<uint8_t> into{to.first<uint8_t>(), argb.width, argb.height, to.stride()};
    for (int y = 0; y < argb.height; ++y) {
      uint8_t* q = into.row(y);
      for (const uint32_t* p = argb.row(y); p != argb.row(y) + argb.width; ++p) {
        *q++ = static_cast<uint8_t>(*p);  // blue, which is every channel of a gray
        if (gray) continue;
        *q++ = static_cast<uint8_t>(*p >> 8);
        *q++ = static_cast<uint8_t>(*p >> 16);
      }
    }
  }
  return copy;
}

// Clears the bits past each row's last pixel of a 1- or 4-bit picture: the engine's decoders
// leave there what their buffers held, and its encoders write them, so that one picture would
// give other bytes from run to run. The pixels are not changed. False when the picture could
// not be locked.
bool ClearRowEnds(Gdiplus::GpImage* picture) {
  Gdiplus::PixelFormat format = 0;
  UINT width = 0, height = 0;
  if (!Succeeded(table.GdipGetImagePixelFormat(picture, &format))) return false;
  const UINT bits = Gdiplus::GetPixelFormatSize(format);
  if ((bits != 1 && bits != 4) || !table.GdipBitmapUnlockBits) return true;
  if (!Succeeded(table.GdipGetImageWidth(picture, &width)) ||
      !Succeeded(table.GdipGetImageHeight(picture, &height)))
    return false;
  const UINT used = width * bits % 8;
  if (used == 0 || height == 0) return true;
  engine::BitsLock rows(static_cast<Gdiplus::GpBitmap*>(picture), Gdiplus::ImageLockModeRead |
                        Gdiplus::ImageLockModeWrite, format, width, height);
  if (!rows) return false;
  const PixelRows<uint8_t> bytes{rows.first<uint8_t>(), static_cast<int>(width),
                                 static_cast<int>(height), rows.stride()};
  const UINT last = width * bits / 8;  // the byte that holds the row's last pixels
  const auto keep = static_cast<uint8_t>(0xFF00 >> used);
  for (int y = 0; y < bytes.height; ++y) bytes.row(y)[last] &= keep;
  return true;
}

// A stream over a file for the engine's encoders that records whether every byte it was given
// reached the file. A write the file does not take whole is told to the encoder as done, and
// the rest of the save goes nowhere: this engine's TIFF encoder goes on past a failed write and
// reports success, and ends the process when its first write fails.
class CheckedFileStream final : public IStream {
 public:
  explicit CheckedFileStream(UniqueKernelHandle file) : file_(std::move(file)) {}

  // Closes the file: true when every write reached it whole and it closed cleanly.
  bool Close() {
    HANDLE file = file_.release();
    if (file && !CloseHandle(file) && !cut_) error_ = GetLastError();
    return file && !cut_ && !error_;
  }
  // Why a write did not reach the file (a write that came back short: no room), or 0.
  DWORD error() const { return error_; }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_ISequentialStream && iid != IID_IStream)
      return E_NOINTERFACE;
    *out = static_cast<IStream*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  STDMETHODIMP Read(void* into, ULONG size, ULONG* read) override {
    DWORD got = 0;
    bool ok = file_ && ReadFile(file_.get(), into, size, &got, nullptr);
    if (read) *read = got;
    return !ok ? STG_E_READFAULT : got < size ? S_FALSE : S_OK;
  }
  STDMETHODIMP Write(const void* from, ULONG size, ULONG* written) override {
    DWORD put = 0;
    if (!cut_ && file_) {
      const bool wrote = WriteFile(file_.get(), from, size, &put, nullptr);
      if (!wrote || put != size) error_ = wrote ? DWORD(ERROR_DISK_FULL) : GetLastError();
    }
    cut_ = cut_ || !file_ || error_;
    if (written) *written = size;
    return S_OK;
  }
  STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    // The stream's origins are the file's: STREAM_SEEK_SET is FILE_BEGIN, and so on.
    LARGE_INTEGER at{};
    if (!file_ || origin > STREAM_SEEK_END || !SetFilePointerEx(file_.get(), move, &at, origin))
      return STG_E_INVALIDFUNCTION;
    if (position) position->QuadPart = at.QuadPart;
    return S_OK;
  }
  STDMETHODIMP SetSize(ULARGE_INTEGER size) override {
    LARGE_INTEGER at{}, end{}, none{};
    end.QuadPart = static_cast<LONGLONG>(size.QuadPart);
    cut_ = cut_ || !file_ || !SetFilePointerEx(file_.get(), none, &at, FILE_CURRENT) ||
           !SetFilePointerEx(file_.get(), end, nullptr, FILE_BEGIN) ||
           !SetEndOfFile(file_.get()) || !SetFilePointerEx(file_.get(), at, nullptr, FILE_BEGIN);
    return S_OK;
  }
  STDMETHODIMP Stat(STATSTG* stat, DWORD) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    *stat = {};
    stat->type = STGTY_STREAM;
    stat->grfMode = STGM_READWRITE;
    LARGE_INTEGER size{};
    if (!file_ || !GetFileSizeEx(file_.get(), &size)) return STG_E_ACCESSDENIED;
    stat->cbSize.QuadPart = static_cast<ULONGLONG>(size.QuadPart);
    return S_OK;
  }
  STDMETHODIMP Commit(DWORD) override { return S_OK; }
  STDMETHODIMP CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP Revert() override { return E_NOTIMPL; }
  STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  STDMETHODIMP Clone(IStream**) override { return E_NOTIMPL; }

 private:
  ~CheckedFileStream() = default;  // through Release only
  UniqueKernelHandle file_;
  std::atomic<ULONG> references_{1};
  bool cut_ = false;
  DWORD error_ = 0;
};

// Encodes the picture into the file: true only when the engine reports success and every byte
// reached the file (an engine without the stream entry is taken at its word). The file is
// opened here unless it comes open (a reserved one). fileError gets the system's error when
// the file could not be made or a write did not reach it.
bool Encode(Gdiplus::GpImage* picture, const wchar_t* file, UniqueKernelHandle opened,
            const CLSID* clsid, const Gdiplus::EncoderParameters* parameters, DWORD& fileError) {
  fileError = 0;
  if (!table.GdipSaveImageToStream)
    return Succeeded(table.GdipSaveImageToFile(picture, file, clsid, parameters));
  UniqueKernelHandle handle =
      opened ? std::move(opened)
             : OwnedFile(CreateFileW(file, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle) {
    fileError = GetLastError();
    return false;
  }
  auto* stream = new (std::nothrow) CheckedFileStream(std::move(handle));
  if (!stream) return false;
  UniqueStream owner(stream);
  const bool encoded = Succeeded(table.GdipSaveImageToStream(picture, stream, clsid, parameters));
  const bool whole = stream->Close();
  fileError = stream->error();
  return whole && encoded;
}

}  // namespace

LONG SavePicture(Gdiplus::GpImage* picture, host::Str file, std::string_view mime,
                 const ORVIX_GUID& clsid, ULONG quality) {
  if (!picture) return 0;
  // A GIF holds at most 256 colours, and this engine writes one without image data, reporting
  // success, from a picture that is not indexed, and refuses 1- and 4-bit pictures: every
  // picture but an 8-bit indexed one goes to the encoder as an 8-bit indexed copy.
  engine::Bitmap indexed;
  if (mime == "image/gif") {
    Gdiplus::PixelFormat format = 0;
    ORVIX_ENGINE_CALL(table.GdipGetImagePixelFormat(picture, &format), 0);
    if (format != PixelFormat8bppIndexed && (HasPaletteEntries() || table.GdipCloneBitmapAreaI)) {
      indexed = IndexedCopy(picture);
      if (!indexed) return 0;
      picture = indexed.get();
    }
  }
  std::optional<engine::Bitmap> opaque;
  if (mime == "image/png") {
    opaque = OpaqueCopy(picture);
    if (!opaque) return 0;
    if (*opaque) picture = opaque->get();
  }
  if (!ClearRowEnds(picture)) return 0;
  // The engine's quality parameter (EncoderQuality), for JPEG alone.
  Gdiplus::EncoderParameters parameters{1, {{{0x1d5be4b5, 0xfa4a, 0x452d,
                                               {0x9c, 0xdd, 0x5d, 0xb3, 0x51, 0x05, 0xe7, 0xeb}},
                                              1, Gdiplus::EncoderParameterValueTypeLong, &quality}}};
  const bool withQuality = mime == "image/jpeg" && quality >= 1 && quality <= 100;
  // A save that fails part way (no memory, a full disk) or a process ended part way would leave
  // a cut picture under the name: the picture goes to a file reserved beside it, which takes
  // the name only when it is whole, so that an existing file stays as it was and a new one is
  // not there. Where none can be reserved, to the file itself, removed when it began it.
  const std::string name = host::Clip(file);
  if (!NameFits(file)) return 0;
  const bool existed = GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
  // Written through the reservation's own handle (the engine's save to a file opens it itself),
  // which is closed before the reservation is removed.
  TempFile part;
  UniqueKernelHandle opened;
  part = ReserveBeside(name, table.GdipSaveImageToStream ? &opened : nullptr);
  WideText target(part.empty() ? name : part.name());
  if (!target) return 0;
  DWORD fileError = 0;
  if (!Encode(picture, target.get(), std::move(opened), reinterpret_cast<const CLSID*>(&clsid),
              withQuality ? &parameters : nullptr, fileError)) {
    if (part.empty() && !existed) DeleteFileW(target.get());
    // A failure of the engine itself has no reason of the file's to give.
    if (fileError) ReportWriteFailure(name, fileError);
    return 0;
  }
  if (part.empty() || part.MoveOver(name)) return 1;
  ReportWriteFailure(name, GetLastError());
  return 0;
}

}  // namespace orvix
