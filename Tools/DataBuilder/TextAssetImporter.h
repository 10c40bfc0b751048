#pragma once
class Object;
class ContentImportContext;

// The TextAsset importer. Settings of the "import" object, one of:
//   "text"    a text file, relative to the content folder, taken as it is
//             ({"text": "Text/en.txt"});
//   "recipe"  a picture recipe (TextureRecipe.h): the asset holds the
//             picture's PNG bytes, for scripts that hand them on as a file
//             ("size": [w, h] draws it at that size);
//   "glyphs"  a pixel font's glyph grids and "scale": its bitmap-font
//             description (PixelFont.h);
//   else a bitmap-font description (BitmapFontImporter.h).
bool ImportTextAsset(Object& object, ContentImportContext& context);
