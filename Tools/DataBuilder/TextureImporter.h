#pragma once
class Object;
class ContentImportContext;

// PNG or JPEG source, or a picture recipe (TextureRecipe.h) → Texture2D.
// Settings of the "import" object:
//   "source"   the image file, relative to the content folder, or
//   "recipe"   the picture's JSON recipe (with "size": [w, h] drawn at that
//              size, the design scaled to cover it), or
//   "glyphs"   a pixel font's glyph grids with "scale" (PixelFont.h): its
//              sheet, point-filtered and clamped unless said otherwise
//   "format"   "RGBA32", "ARGB32", "RGB24", "RGB565", "ARGB4444" or "Alpha8"
//              (default: the decoder's own, ARGB32 for PNG, RGB24 for JPEG,
//              RGBA32 for a recipe)
//   "mipmaps"  bool, a full mip chain built by halving (default false)
//   "filter"   "point", "bilinear" or "trilinear" (default bilinear)
//   "wrap"     "repeat" or "clamp" (default repeat)
//   "aniso"    anisotropy level, 0-16 (default 1)
//   "readable" bool: the pixels stay in memory after upload (default true)
bool ImportTexture(Object& object, ContentImportContext& context);
