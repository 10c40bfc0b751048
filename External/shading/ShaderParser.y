%{
// Grammar of shader text. A pure parser: everything a parse builds lives in
// its ShaderParseContext. Plain error messages ("syntax error", "memory
// exhausted") and no recovery rules: the first error ends the parse.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "External/shading/ShaderParseContext.h"
#include "Runtime/Utilities/Word.h"

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
%}

%code requires {
#include <cstdint>
#include "External/shading/ShaderParseContext.h"
struct ShaderNumberVector { float v[4]; };
}

%code {
int ShaderYYlex(SHADERYYSTYPE* value, yyscan_t scanner);
static void ShaderYYerror(ShaderParseContext* ctx, yyscan_t, const char* message)
{
    ctx->ReportError(message);
}
static std::string TakeString(char* s)
{
    std::string result(s);
    free(s);
    return result;
}
// Numbers are scanned as floats; where a count or an index is meant, one
// too large for an int saturates (as "#LINE" does) and NaN reads as 0, so
// the conversion itself stays defined.
static int NumberToInt(float value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483648.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return (int)value;
}
static void EndSubProgram(ShaderParseContext* ctx)
{
    if (ctx->subProgram && ctx->programList)
        ctx->programList->push_back(std::move(ctx->subProgram));
    ctx->subProgram.reset();
    ctx->skipSubProgram = false;
}
static int PropertyID(char* s)
{
    FastPropertyName name;
    name.Init(s);
    free(s);
    return name.index;
}
}

%define api.pure full
%define api.prefix {ShaderYY}
%parse-param {ShaderParseContext* ctx} {yyscan_t scanner}
%lex-param {yyscan_t scanner}

%union {
    char* str;
    float num;
    int ival;
    uint32_t word;
    FloatVal fval;
    ColorVal cval;
    ShaderNumberVector vec;
}

%token TK_SHADER TK_PROPERTIES TK_CATEGORY TK_SUBSHADER TK_PASS TK_USEPASS TK_GRABPASS TK_FALLBACK
%token TK_DEPENDENCY TK_TAGS TK_LOD TK_NAME TK_RANGE TK_COLOR TK_FLOAT TK_VECTOR TK_MATRIX
%token TK_BINDCHANNELS TK_BIND TK_PROGRAM TK_SUBPROGRAM TK_KEYWORDS TK_CONSTBUFFER TK_BINDCB
%token TK_ON TK_OFF TK_ZWRITE TK_LIGHTING TK_SEPARATESPECULAR TK_ALPHATOMASK TK_CULL TK_BLEND
%token TK_OFFSET TK_MATERIAL TK_AMBIENT TK_DIFFUSE TK_SPECULAR TK_EMISSION TK_SHININESS TK_ZTEST
%token TK_ALPHATEST TK_COLORMASK TK_FOG TK_COLORMATERIAL TK_SETTEXTURE TK_CONSTANTCOLOR TK_COMBINE
%token TK_QUAD TK_DOUBLE TK_LERP TK_DOT3 TK_DOT3RGBA TK_LIGHTMAPMODE TK_TEXGEN TK_MODE TK_DENSITY
%token TK_COMBONE
%token <str> TK_IDENT TK_STRING TK_BRACKET
%token <num> TK_NUMBER
%token <ival> TK_FACE TK_BLENDFACTOR TK_CMPFUNC TK_MASK TK_CHANNEL TK_FOGMODE TK_SOURCE TK_DIMENSION
%token <ival> TK_TEXGENMODE TK_COLMATMODE

%type <fval> float_value
%type <cval> colour_value
%type <vec> number_vector
%type <ival> on_off operand scale_opt combine_op
%type <word> combiner

%destructor { free($$); } <str>

%%

shader
    : TK_SHADER TK_STRING
        {
            ctx->shaderName = $2;
            ctx->result->name = TakeString($2);
            $2 = nullptr; // taken: an aborted parse must not free it again
        }
      '{' properties_opt shader_items '}'
    ;

properties_opt
    : %empty
    | TK_PROPERTIES '{' properties '}'
    ;

properties
    : %empty
    | properties property
    ;

shader_items
    : %empty
    | shader_items shader_item
    ;

shader_item
    : category
    | subshader
    | fallback
    | dependency
    ;

category
    : TK_CATEGORY '{' { ctx->PushState(); } state_commands shader_items '}' { ctx->PopState(); }
    ;

subshader
    : TK_SUBSHADER '{' { ctx->PushState(); ctx->passes.clear(); } subshader_body '}'
        {
            std::unique_ptr<Shading::ParserSubShader> sub(new Shading::ParserSubShader);
            sub->passes = std::move(ctx->passes);
            ctx->passes.clear();
            sub->tags = ctx->Current().tags;
            sub->lod = ctx->Current().lod;
            ctx->PopState();
            ctx->result->subShaders.push_back(std::move(sub));
        }
    ;

subshader_body
    : state_commands pass_item
    | subshader_body state_commands pass_item
    ;

pass_item
    : TK_PASS '{' { ctx->PushState(); ctx->ClearPrograms(); ctx->stages.clear(); } state_commands texture_stages '}'
        {
            std::unique_ptr<Shading::ParserPass> pass(new Shading::ParserPass);
            pass->state = ctx->Current();
            for (int i = 0; i < Shading::kProgramSlotCount; ++i)
                pass->programs[i] = std::move(ctx->programs[i]);
            pass->stages = std::move(ctx->stages);
            ctx->stages.clear();
            ctx->PopState();
            ctx->passes.push_back(std::move(pass));
        }
    | TK_GRABPASS '{' { ctx->grab.reset(new Shading::ParserGrabPass); } grab_items '}'
        {
            ctx->passes.push_back(std::move(ctx->grab));
        }
    | TK_USEPASS TK_STRING
        {
            std::unique_ptr<Shading::ParserUsePass> use(new Shading::ParserUsePass);
            use->name = TakeString($2);
            ctx->passes.push_back(std::move(use));
        }
    ;

grab_items
    : %empty
    | grab_items grab_item
    ;

grab_item
    : TK_TAGS '{' { ctx->tagBlock.clear(); } tag_pairs '}' { ctx->MergeTagBlock(ctx->grab->tags); }
    | TK_NAME TK_STRING { ctx->grab->name = ToUpper(TakeString($2)); }
    | TK_STRING { ctx->grab->textureName = TakeString($1); }
    ;

tag_pairs
    : %empty
    | tag_pairs tag_pair
    ;

tag_pair
    : TK_IDENT '=' TK_IDENT { ctx->tagBlock[ShaderTags::GetID(TakeString($1))] = ShaderTags::GetID(TakeString($3)); }
    | TK_STRING '=' TK_STRING { ctx->tagBlock[ShaderTags::GetID(TakeString($1))] = ShaderTags::GetID(TakeString($3)); }
    ;

fallback
    : TK_FALLBACK TK_STRING fallback_number_opt { ctx->result->fallback = TakeString($2); }
    | TK_FALLBACK TK_OFF { ctx->result->fallbackOff = true; }
    ;

fallback_number_opt
    : %empty
    | ',' TK_NUMBER
    ;

dependency
    : TK_DEPENDENCY TK_STRING '=' TK_STRING
        {
            std::string name = TakeString($2);
            ctx->result->dependencies.push_back(std::make_pair(name, TakeString($4)));
        }
    ;

property
    : TK_IDENT '(' TK_STRING ','
        {
            ctx->property = Shading::ParserProperty();
            ctx->property.name = TakeString($1);
            ctx->property.description = TakeString($3);
            $1 = nullptr;
            $3 = nullptr;
        }
      property_type
        {
            ctx->result->properties.push_back(ctx->property);
        }
    ;

property_type
    : TK_COLOR ')' '=' number_vector
        {
            ctx->property.type = Shading::ParserProperty::kColor;
            memcpy(ctx->property.value, $4.v, sizeof($4.v));
        }
    | TK_FLOAT ')' '=' TK_NUMBER
        {
            ctx->property.type = Shading::ParserProperty::kFloat;
            ctx->property.value[0] = $4;
        }
    | TK_FLOAT ')' '=' number_vector
        {
            // A Float written with a vector default becomes a vector.
            ctx->property.type = Shading::ParserProperty::kVector;
            memcpy(ctx->property.value, $4.v, sizeof($4.v));
        }
    | TK_VECTOR ')' '=' number_vector
        {
            ctx->property.type = Shading::ParserProperty::kVector;
            memcpy(ctx->property.value, $4.v, sizeof($4.v));
        }
    | TK_RANGE '(' TK_NUMBER ',' TK_NUMBER ')' ')' '=' TK_NUMBER
        {
            ctx->property.type = Shading::ParserProperty::kRange;
            ctx->property.value[0] = $9;
            ctx->property.value[1] = $3;
            ctx->property.value[2] = $5;
        }
    | TK_DIMENSION ')' '=' TK_STRING
        {
            ctx->property.type = Shading::ParserProperty::kTexture;
            ctx->property.texEnv.defaultName = TakeString($4);
            $4 = nullptr;
            ctx->property.texEnv.dimension = $1;
        }
      texture_options_opt
    ;

texture_options_opt
    : %empty
    | '{' texture_options '}'
    ;

texture_options
    : %empty
    | texture_options texture_option
    ;

texture_option
    : TK_DIMENSION
    | TK_TEXGEN TK_TEXGENMODE { ctx->property.texEnv.texGen = $2; }
    | TK_MATRIX TK_BRACKET { ctx->property.texEnv.matrixName = TakeString($2); }
    | TK_LIGHTMAPMODE
    ;

number_vector
    : '(' TK_NUMBER ',' TK_NUMBER ',' TK_NUMBER ')'
        { $$.v[0] = $2; $$.v[1] = $4; $$.v[2] = $6; $$.v[3] = 1.0f; }
    | '(' TK_NUMBER ',' TK_NUMBER ',' TK_NUMBER ',' TK_NUMBER ')'
        { $$.v[0] = $2; $$.v[1] = $4; $$.v[2] = $6; $$.v[3] = $8; }
    ;

state_commands
    : %empty
    | state_commands state_command
    ;

state_command
    : TK_LOD TK_NUMBER { ctx->Current().lod = NumberToInt($2); }
    | TK_NAME TK_STRING { ctx->Current().name = ToUpper(TakeString($2)); }
    | TK_TAGS '{' { ctx->tagBlock.clear(); } tag_pairs '}' { ctx->MergeTagBlock(ctx->Current().tags); }
    | TK_BINDCHANNELS '{' { ctx->bindBlock = ParserBindChannels(); } bindings '}'
        { ctx->Current().channels.Merge(ctx->bindBlock); }
    | TK_MATERIAL '{' material_items '}'
    | TK_FOG '{' fog_items '}'
    | TK_COLOR colour_value { ctx->Current().color = $2; }
    | TK_LIGHTING on_off { ctx->Current().lighting = $2 != 0; }
    | TK_ALPHATOMASK on_off { ctx->Current().alphaToMask = $2 != 0; }
    | TK_ZWRITE on_off { ctx->Current().zWrite = $2 != 0; }
    | TK_SEPARATESPECULAR on_off { ctx->Current().separateSpecular = $2 != 0; }
    | TK_ZTEST TK_CMPFUNC { ctx->Current().zTest = $2; }
    | TK_ZTEST TK_OFF { ctx->Current().zTest = kFuncDisabled; }
    | TK_COLORMATERIAL TK_COLMATMODE { ctx->Current().colorMaterial = $2; }
    | TK_COLORMASK TK_MASK { ctx->Current().colorMask = $2; }
    | TK_COLORMASK TK_OFF { ctx->Current().colorMask = 0; }
    | TK_ALPHATEST TK_CMPFUNC float_value
        {
            ctx->Current().alphaTest = $2;
            ctx->Current().alphaTestValue = $3;
        }
    | TK_ALPHATEST TK_OFF { ctx->Current().alphaTest = kFuncDisabled; }
    | TK_CULL TK_FACE { ctx->Current().culling = $2; }
    | TK_CULL TK_OFF { ctx->Current().culling = kCullOff; }
    | TK_BLEND TK_BLENDFACTOR TK_BLENDFACTOR
        {
            ShaderState& s = ctx->Current();
            s.srcBlend = s.srcBlendAlpha = $2;
            s.destBlend = s.destBlendAlpha = $3;
        }
    | TK_BLEND TK_BLENDFACTOR TK_BLENDFACTOR ',' TK_BLENDFACTOR TK_BLENDFACTOR
        {
            ShaderState& s = ctx->Current();
            s.srcBlend = $2;
            s.destBlend = $3;
            s.srcBlendAlpha = $5;
            s.destBlendAlpha = $6;
        }
    | TK_BLEND TK_OFF
        {
            ShaderState& s = ctx->Current();
            s.srcBlend = s.srcBlendAlpha = kBlendOne;
            s.destBlend = s.destBlendAlpha = kBlendZero;
        }
    | TK_OFFSET TK_NUMBER ',' TK_NUMBER
        {
            ctx->Current().offsetFactor = $2;
            ctx->Current().offsetUnits = $4;
        }
    | TK_PROGRAM TK_STRING '{' { ctx->programList.reset(new Shading::ParserProgramList); } subprograms '}'
        {
            std::string type = TakeString($2);
            int slot = type == "vp" ? Shading::kProgramSlotVertex : type == "fp" ? Shading::kProgramSlotFragment : -1;
            if (slot < 0)
            {
                ctx->errors->AddShaderError("Shader program had errors", ctx->line, false);
                ctx->programList.reset();
            }
            else
            {
                if (ctx->programs[slot])
                    ctx->errors->AddShaderError("Shader program of type '" + type + "' already exists", ctx->line, false);
                ctx->programs[slot] = std::move(ctx->programList);
            }
        }
    ;

bindings
    : binding
    | bindings binding
    ;

binding
    : TK_BIND TK_STRING ',' TK_CHANNEL
        {
            int source = GetShaderChannelFromName(TakeString($2));
            ctx->bindBlock.Bind(source, $4, true, ctx->errors);
        }
    ;

material_items
    : %empty
    | material_items material_item
    ;

material_item
    : TK_AMBIENT colour_value { ctx->Current().matAmbient = $2; }
    | TK_DIFFUSE colour_value { ctx->Current().matDiffuse = $2; }
    | TK_SPECULAR colour_value { ctx->Current().matSpecular = $2; }
    | TK_EMISSION colour_value { ctx->Current().matEmission = $2; }
    | TK_SHININESS float_value { ctx->Current().shininess = $2; }
    ;

fog_items
    : %empty
    | fog_items fog_item
    ;

fog_item
    : TK_COLOR colour_value { ctx->Current().fogColor = $2; }
    | TK_MODE TK_FOGMODE { ctx->Current().fogMode = $2; }
    | TK_DENSITY float_value { ctx->Current().fogDensity = $2; }
    | TK_RANGE float_value ',' float_value
        {
            ctx->Current().fogStart = $2;
            ctx->Current().fogEnd = $4;
        }
    ;

texture_stages
    : %empty
    | texture_stages texture_stage
    ;

texture_stage
    : TK_SETTEXTURE TK_BRACKET
        {
            ctx->stage = Shading::TextureStage();
            ctx->stage.textureName = PropertyID($2);
            $2 = nullptr;
        }
      stage_block_opt
        {
            ctx->stages.push_back(ctx->stage);
        }
    ;

stage_block_opt
    : %empty
    | '{' stage_items '}'
    ;

stage_items
    : %empty
    | stage_items stage_item
    ;

stage_item
    : TK_CONSTANTCOLOR colour_value
        {
            ctx->stage.constantColor = $2;
            ctx->stage.hasConstantColor = true;
        }
    | TK_COMBINE combiner
        {
            ctx->stage.colorCombiner = $2;
            ctx->stage.alphaCombiner = $2;
        }
    | TK_COMBINE combiner ',' combiner
        {
            // The alpha bit goes on the first and the low-byte operand; an
            // operand inside the operation byte stays as written.
            ctx->stage.colorCombiner = $2;
            ctx->stage.alphaCombiner = $4 | 0x40004u;
        }
    | TK_MATRIX TK_BRACKET { ctx->stage.matrixName = PropertyID($2); }
    ;

combiner
    : operand scale_opt
        { $$ = ((uint32_t)$2 << 24) | ((uint32_t)$1 << 16); }
    | operand combine_op operand scale_opt
        { $$ = ((uint32_t)$4 << 24) | ((uint32_t)$1 << 16) | ((uint32_t)$2 << 8) | (uint32_t)$3; }
    | operand '*' operand scale_opt
        { $$ = ((uint32_t)$4 << 24) | ((uint32_t)$1 << 16) | (1u << 8) | (uint32_t)$3; }
    | operand '*' operand '+' operand scale_opt
        { $$ = ((uint32_t)$6 << 24) | ((uint32_t)$1 << 16) | ((uint32_t)(0xA0 + $3) << 8) | (uint32_t)$5; }
    | operand '*' operand '+' '-' operand scale_opt
        { $$ = ((uint32_t)$7 << 24) | ((uint32_t)$1 << 16) | ((uint32_t)(0xC0 + $3) << 8) | (uint32_t)$6; }
    | operand '*' operand '-' operand scale_opt
        { $$ = ((uint32_t)$6 << 24) | ((uint32_t)$1 << 16) | ((uint32_t)(0xE0 + $3) << 8) | (uint32_t)$5; }
    ;

combine_op
    : '+' { $$ = 2; }
    | '+' '-' { $$ = 3; }
    | '-' { $$ = 4; }
    | TK_DOT3 { $$ = 6; }
    | TK_DOT3RGBA { $$ = 7; }
    | TK_LERP '(' TK_SOURCE ')' { $$ = 0x80 + $3; }
    ;

operand
    : TK_SOURCE { $$ = $1; }
    | TK_COMBONE '-' TK_SOURCE { $$ = $3 + 8; }
    ;

scale_opt
    : %empty { $$ = 1; }
    | TK_DOUBLE { $$ = 2; }
    | TK_QUAD { $$ = 4; }
    ;

subprograms
    : %empty
    | subprograms subprogram
    ;

subprogram
    : TK_SUBPROGRAM TK_STRING '{'
        {
            ctx->skipSubProgram = SubProgramIsForOtherRenderer(ctx->renderer, $2);
            free($2);
            $2 = nullptr;
            if (!ctx->skipSubProgram)
                ctx->subProgram.reset(new Shading::ParserSubProgram);
        }
      program_items '}' { EndSubProgram(ctx); }
    | TK_SUBPROGRAM '{'
        {
            ctx->skipSubProgram = false;
            ctx->subProgram.reset(new Shading::ParserSubProgram);
        }
      program_items '}' { EndSubProgram(ctx); }
    ;

program_items
    : %empty
    | program_items program_item
    ;

program_item
    : TK_STRING
        {
            std::string text = TakeString($1);
            if (ctx->subProgram)
                ctx->subProgram->source = text;
        }
    | TK_BIND TK_STRING TK_CHANNEL
        {
            int source = GetShaderChannelFromName(TakeString($2));
            if (ctx->subProgram)
                ctx->subProgram->channels.Bind(source, $3, false, nullptr);
        }
    | TK_FLOAT TK_NUMBER TK_BRACKET
        {
            std::string name = TakeString($3);
            if (ctx->subProgram)
                ctx->subProgram->AddVectorParam(NumberToInt($2), 1, name);
        }
    | TK_VECTOR TK_NUMBER TK_BRACKET
        {
            std::string name = TakeString($3);
            if (ctx->subProgram)
                ctx->subProgram->AddVectorParam(NumberToInt($2), 4, name);
        }
    | TK_MATRIX TK_NUMBER TK_BRACKET
        {
            std::string name = TakeString($3);
            if (ctx->subProgram)
                ctx->subProgram->AddMatrixParam(NumberToInt($2), name, 4);
        }
    | TK_MATRIX TK_NUMBER TK_BRACKET TK_NUMBER
        {
            std::string name = TakeString($3);
            if (ctx->subProgram)
                ctx->subProgram->AddMatrixParam(NumberToInt($2), name, NumberToInt($4));
        }
    | TK_SETTEXTURE TK_NUMBER TK_BRACKET TK_DIMENSION
        {
            std::string name = TakeString($3);
            if (ctx->subProgram)
                ctx->subProgram->AddTextureBinding(NumberToInt($2), name, $4);
        }
    | TK_SETTEXTURE TK_BRACKET TK_DIMENSION
        {
            std::string name = TakeString($2);
            if (ctx->subProgram)
                ctx->subProgram->AddTextureBinding((int)ctx->subProgram->textureBindings.size(), name, $3);
        }
    | TK_KEYWORDS '{' { ctx->keywords.clear(); } keyword_strings '}'
        {
            if (ctx->subProgram)
                ctx->subProgram->SetKeywords(ctx->keywords);
            ctx->keywords.clear();
        }
    | TK_CONSTBUFFER TK_STRING TK_NUMBER
        {
            std::string name = TakeString($2);
            if (ctx->subProgram)
                ctx->subProgram->AddConstantBuffer(name, NumberToInt($3));
        }
    | TK_BINDCB TK_STRING TK_NUMBER
        {
            std::string name = TakeString($2);
            if (ctx->subProgram)
                ctx->subProgram->AddBufferBinding(name, NumberToInt($3));
        }
    ;

keyword_strings
    : %empty
    | keyword_strings TK_STRING { ctx->keywords.push_back(TakeString($2)); }
    ;

on_off
    : TK_ON { $$ = 1; }
    | TK_OFF { $$ = 0; }
    ;

float_value
    : TK_NUMBER { $$ = FloatVal::Constant($1); }
    | TK_BRACKET { $$ = FloatVal::Property(0.0f, PropertyID($1)); }
    ;

colour_value
    : '(' float_value ',' float_value ',' float_value ')'
        {
            $$.x = $2; $$.y = $4; $$.z = $6;
            $$.w = FloatVal::Constant(1.0f);
            $$.name = -1;
        }
    | '(' float_value ',' float_value ',' float_value ',' float_value ')'
        {
            $$.x = $2; $$.y = $4; $$.z = $6; $$.w = $8;
            $$.name = -1;
        }
    | TK_BRACKET
        {
            $$ = ColorVal::Constant(0, 0, 0, 0);
            $$.name = PropertyID($1);
        }
    ;

%%

int ShaderParserRun(ShaderParseContext* context, yyscan_t scanner)
{
    return ShaderYYparse(context, scanner);
}
