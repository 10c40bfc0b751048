#pragma once
#include <string>
#include "External/shading/ParserShader.h"
#include "Runtime/Shaders/IntShader.h"

class ShaderErrors;

// Compiles shader text into its run-time object. Returns null when the text
// was rejected or no subshader can run here (then, unless the text says
// "Fallback Off", the warning "No subshaders can run on this graphics card"
// is recorded). The parse result, possibly non-null when building failed,
// goes to the caller, who deletes it.
// `shaderName`, when given, receives the name the text declared ("" when the
// parse did not reach it).
Shading::IntShader* CompileShader(const char* text, size_t length, Shading::ParserShader*& parsed, ShaderErrors& errors,
                                  std::string* shaderName = nullptr);

Shading::IntShader* BuildIntShader(const Shading::ParserShader& parsed, ShaderErrors& errors);
Shading::SubShader* BuildSubShader(const Shading::ParserSubShader& parsed, std::vector<int>& usedShaders,
                                   ShaderErrors& errors);
Shading::Pass* BuildPass(const Shading::ParserPass& parsed, ShaderErrors& errors);
Shading::Pass* BuildGrabPass(const Shading::ParserGrabPass& parsed);
