// The names of the engine entry points the library binds, as X-macro lists (no includes, so
// that stand-in engines for tests can use them too).
#pragma once

// The 39 entry points, in the order they are resolved.
// No operation calls GdipCreateBitmapFromGraphics or GdipDrawImageRectI; the binding needs all 39.
#define ORVIX_ENGINE_ENTRIES(X)                                                              \
  X(GdiplusStartup) X(GdiplusShutdown) X(GdipLoadImageFromFile) X(GdipDisposeImage)          \
  X(GdipGetImageEncodersSize) X(GdipGetImageEncoders) X(GdipSaveImageToFile)                 \
  X(GdipCreateBitmapFromFile) X(GdipCreateHBITMAPFromBitmap) X(GdipBitmapLockBits)           \
  X(GdipGetImageWidth) X(GdipGetImageHeight) X(GdipGetImagePixelFormat)                      \
  X(GdipGetImagePaletteSize) X(GdipCreateBitmapFromScan0) X(GdipCreateImageAttributes)       \
  X(GdipSetImageAttributesColorMatrix) X(GdipDrawImageRectRectI)                             \
  X(GdipDisposeImageAttributes) X(GdipDeleteGraphics) X(GdipCreateBitmapFromGraphics)        \
  X(GdipRotateWorldTransform) X(GdipCreateFromHDC) X(GdipGetImageGraphicsContext)            \
  X(GdipCloneImage) X(GdipTranslateWorldTransform) X(GdipDrawImageRectI)                     \
  X(GdipGraphicsClear) X(GdipSetInterpolationMode) X(GdipGetImageHorizontalResolution)       \
  X(GdipGetImageVerticalResolution) X(GdipBitmapSetResolution) X(GdipCreateBitmapFromStream) \
  X(GdipCreateBitmapFromGdiDib) X(GdipCreateBitmapFromHBITMAP) X(GdipCreateSolidFill)        \
  X(GdipFillRectangle) X(GdipDeleteBrush) X(GdipResetWorldTransform)

// Entry points used when the engine has them; their absence does not fail construction. Without
// them a GIF is made in the engine's halftone palette (or not indexed at all), a stretched
// picture is drawn without its edges held, a picture's information and orientation are not
// read, a save is not checked byte by byte on its way to the file, and a reduction is drawn by
// the engine's filter rather than averaged.
#define ORVIX_ENGINE_OPTIONAL(X)                                                             \
  X(GdipCloneBitmapAreaI) X(GdipBitmapUnlockBits) X(GdipSetImagePalette)                     \
  X(GdipSetImageAttributesWrapMode)                                                          \
  X(GdipGetImageRawFormat) X(GdipImageGetFrameDimensionsCount)                               \
  X(GdipImageGetFrameDimensionsList) X(GdipImageGetFrameCount) X(GdipGetPropertyItemSize)    \
  X(GdipGetPropertyItem) X(GdipRemovePropertyItem) X(GdipImageRotateFlip)                    \
  X(GdipSetPixelOffsetMode) X(GdipSaveImageToStream) X(GdipGetImageType)
