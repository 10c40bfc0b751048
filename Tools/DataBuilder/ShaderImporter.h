#pragma once
class Object;
class ContentImportContext;

// Shader text → Shader. Settings of the "import" object:
//   "source"   the shader text, relative to the content folder (required)
// The text is parsed as the player parses it: a text with a parse error is
// reported with its file and line and nothing is written, so broken text
// never ships.
bool ImportShader(Object& object, ContentImportContext& context);
