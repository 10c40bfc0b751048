/*
 * Draws a picture from a JSON recipe in memory and can encode the result as PNG.
 * RenderTextureRecipe checks the head of the recipe, then a Painter works through the layers in
 * order, blending each onto what the earlier ones left; a group calls back into the same walk with
 * a moved origin and a narrower clip. Colours stay floating point until the final conversion to
 * bytes. Errors collect in the RecipeReader while drawing goes on, and a single one makes the call
 * fail before the output is touched. Drawing also pays from a shared work budget and stops once
 * that is overspent.
 */
#include "Tools/DataBuilder/TextureRecipe.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tools/DataBuilder/RecipeReader.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
// Applies to each side: a design size is range-checked against it, an asked size is cut down to
// it.
const int kMaxSide = 2048;
// In pixels; 2048 x 1024 just fits, while a square with the longest side does not.
const int64_t kMaxArea = 2048 * 1024;
// Bounds the recursion between Layer and Layers.
const int kMaxDepth = 8;
// Samples the whole recipe may touch: keeps a runaway recipe (and the
// fuzzer) from taking minutes.
const int64_t kWorkBudget = int64_t(1) << 28;
// What one repeat of a group costs before it draws anything: enough that
// nested repeats of empty groups end within a moment (at most a million
// repeats), far above what a tiled sheet needs.
const int64_t kRepeatWork = 256;

// Channels run from 0 to 1 and are not multiplied by alpha. The default is fully clear, so a new
// picture starts empty.
struct Color
{
    float r = 0, g = 0, b = 0, a = 0;
};

// Top-left corner and size, with y growing downwards. The left and top edges belong to the rect,
// the right and bottom ones do not, as InRect tests it.
struct Rect
{
    double x = 0, y = 0, w = 0, h = 0;
};

// Multiply and add change only the colour channels; the alpha of the pixel below stays.
enum Blend
{
    kOver,
    kMultiply,
    kAdd
};

// Holds the pixels, palette and spent work of one rendering. ReadPalette must run and S must be
// set before Layers, since layers look up names and scale their coordinates as they draw.
class Painter
{
public:
    Painter(RecipeReader& reader, int width, int height) : m_Reader(reader), m_Width(width), m_Height(height), m_Pixels(size_t(width) * height) {}

    // A bad entry is reported and left out while the rest are still read, so one run shows all bad
    // colours.
    void ReadPalette(const TextValue& root)
    {
        const TextValue* palette = root.Find("palette");
        if (palette == nullptr)
            return;
        if (palette->kind != TextValue::kObject)
        {
            m_Reader.Error(*palette, ".palette", "must be an object of names and colours");
            return;
        }
        for (const TextMember& m : palette->members)
        {
            Color c;
            if (m.key.empty())
                m_Reader.Error(m.value, ".palette", "a colour name cannot be empty");
            else if (m.value.kind != TextValue::kString || !ParseHex(m.value.text, c))
                m_Reader.Error(m.value, ".palette." + m.key, "must be \"#rrggbb\" or \"#rrggbbaa\"");
            else
                m_Palette[m.key] = c;
        }
    }

    // The origin and the clip are in picture pixels, already scaled; only the numbers inside a
    // layer are in recipe units. The loop ends as soon as the budget is overspent.
    void Layers(const TextValue& layers, const std::string& path, double ox, double oy, const Rect& clip, int depth)
    {
        for (size_t i = 0; i < layers.elements.size() && !m_OverBudget; ++i)
        {
            const TextValue& layer = layers.elements[i];
            const std::string at = path + "[" + std::to_string(i) + "]";
            if (layer.kind != TextValue::kObject)
            {
                m_Reader.Error(layer, at, "a layer is an object with an \"op\"");
                continue;
            }
            Layer(layer, at, ox, oy, clip, depth);
        }
    }

    std::vector<Color>& Pixels() { return m_Pixels; }
    // Recipe units to pixels (a recipe drawn at another size).
    double S = 1;

private:
    static bool ParseHex(const std::string& text, Color& c)
    {
        if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
            return false;
        // Alpha starts at 255, so "#rrggbb" without a fourth pair is opaque.
        unsigned v[4] = {0, 0, 0, 255};
        // The index visits 1, 3, 5 and, for the long form, 7, filling v[0] to v[3]: "#ff8000"
        // gives 255, 128, 0 and 255.
        for (size_t i = 1; i < text.size(); i += 2)
        {
            unsigned byte = 0;
            for (size_t k = i; k < i + 2; ++k)
            {
                const char ch = text[k];
                const int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
                if (d < 0)
                    return false;
                byte = byte * 16 + unsigned(d);
            }
            v[(i - 1) / 2] = byte;
        }
        c = {v[0] / 255.0F, v[1] / 255.0F, v[2] / 255.0F, v[3] / 255.0F};
        return true;
    }

    // Palette names are tried before hex, so an entry whose name looks like a hex colour wins. The
    // output changes only on success, and a missing key is reported only when required.
    bool ColorOf(const TextValue& object, const std::string& path, const char* key, Color& out, bool required = true)
    {
        const TextValue* v = object.Find(key);
        if (v == nullptr)
        {
            if (required)
                m_Reader.Error(object, path + "." + key, "missing (a colour)");
            return false;
        }
        if (v->kind == TextValue::kString)
        {
            auto named = m_Palette.find(v->text);
            if (named != m_Palette.end())
            {
                out = named->second;
                return true;
            }
            if (ParseHex(v->text, out))
                return true;
        }
        m_Reader.Error(*v, path + "." + key, "must be \"#rrggbb\", \"#rrggbbaa\" or a palette name");
        return false;
    }

    // The layer's area in picture pixels, cut to the clip; false when empty.
    bool Area(const TextValue& layer, const std::string& path, double ox, double oy, const Rect& clip, Rect& area)
    {
        // Without a "rect" the layer covers the whole clip.
        area = clip;
        double r[4];
        if (layer.Find("rect") != nullptr)
        {
            if (!m_Reader.Numbers(layer, path, "rect", 4, r))
                return false;
            area = Intersect(clip, {ox + r[0] * S, oy + r[1] * S, r[2] * S, r[3] * S});
        }
        return area.w > 0 && area.h > 0;
    }

    // Rects that do not meet give a size of 0 and not a negative one, which is what lets Area test
    // for emptiness.
    static Rect Intersect(const Rect& a, const Rect& b)
    {
        const double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
        const double x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
        return {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
    }

    // Whole pixels whose centres lie in the rect.
    void PixelRange(const Rect& r, int& x0, int& y0, int& x1, int& y1) const
    {
        // The centre of pixel x lies at x + 0.5. A rect from 1.2 to 3.2 gives x0 = ceil(0.7) = 1
        // and x1 = ceil(2.7) = 3, so pixels 1 and 2. The end is exclusive, so rects that share an
        // edge do not both draw a pixel. The range may come out reversed, which callers must allow
        // for.
        x0 = std::max(0, int(std::ceil(r.x - 0.5)));
        y0 = std::max(0, int(std::ceil(r.y - 0.5)));
        x1 = std::min(m_Width, int(std::ceil(r.x + r.w - 0.5)));
        y1 = std::min(m_Height, int(std::ceil(r.y + r.h - 0.5)));
    }

    bool Spend(const TextValue& layer, const std::string& path, int64_t work)
    {
        // Even an empty job costs 1. The total never falls, so after the first overrun every later
        // call returns false, while the error is reported just once.
        m_Work += std::max<int64_t>(work, 1);
        if (m_Work > kWorkBudget && !m_OverBudget)
        {
            m_OverBudget = true;
            m_Reader.Error(layer, path, "the recipe draws too much (more than 2^28 samples); draw fewer or smaller layers");
        }
        return !m_OverBudget;
    }

    // Coordinates are not checked here: callers must pass a pixel inside the picture. Coverage
    // scales the colour's alpha, so partly covered edges blend softly.
    void Put(int x, int y, const Color& c, float coverage, Blend blend)
    {
        Color& d = m_Pixels[size_t(y) * size_t(m_Width) + size_t(x)];
        const float a = c.a * coverage;
        switch (blend)
        {
        case kOver:
        {
            // Each colour is weighted by its alpha and divided by the new alpha. Half-clear red
            // over opaque blue gives (0.5, 0, 0.5) with alpha 1; over an empty pixel it stays pure
            // red with alpha 0.5.
            const float outA = a + d.a * (1 - a);
            // Both colours are clear here, and the divisions below would divide by zero.
            if (outA <= 0)
            {
                d = Color();
                return;
            }
            d.r = (c.r * a + d.r * d.a * (1 - a)) / outA;
            d.g = (c.g * a + d.g * d.a * (1 - a)) / outA;
            d.b = (c.b * a + d.b * d.a * (1 - a)) / outA;
            d.a = outA;
            break;
        }
        // Alpha fades the factor towards 1: a channel of 0.5 at alpha 0.5 multiplies by 0.75, and
        // alpha 0 changes nothing.
        case kMultiply:
            d.r *= 1 - a + c.r * a;
            d.g *= 1 - a + c.g * a;
            d.b *= 1 - a + c.b * a;
            break;
        case kAdd:
            d.r = std::min(1.0F, d.r + c.r * a);
            d.g = std::min(1.0F, d.g + c.g * a);
            d.b = std::min(1.0F, d.b + c.b * a);
            break;
        }
    }

    static Color Mix(const Color& a, const Color& b, float t)
    {
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }

    // Fills a shape with smooth edges: 16 points are tested in each pixel, and the share that lies
    // inside becomes the coverage, so 5 hits give 0.3125. The inside test has to check the clip
    // itself, because the range looked at is wider than the bounds passed in.
    template<class Inside>
    void Cover(const TextValue& layer, const std::string& path, const Rect& bounds, const Color& color, Blend blend, Inside inside)
    {
        int x0, y0, x1, y1;
        // PixelRange keeps only pixels whose centre is in the rect. One extra pixel on each side
        // catches those that the shape touches only beside the centre.
        PixelRange({bounds.x - 1, bounds.y - 1, bounds.w + 2, bounds.h + 2}, x0, y0, x1, y1);
        if (x1 <= x0 || y1 <= y0 || !Spend(layer, path, int64_t(x1 - x0) * (y1 - y0) * 16))
            return;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
            {
                // The points sit at 0.125, 0.375, 0.625 and 0.875 of the pixel in both directions.
                int count = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        count += inside(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0) ? 1 : 0;
                if (count > 0)
                    Put(x, y, color, count / 16.0F, blend);
            }
    }

    // Projects the point onto the line and holds the foot between the two ends. Past an end the
    // distance is taken to that end, which gives drawn lines round caps.
    static double SegmentDistance(double px, double py, double ax, double ay, double bx, double by)
    {
        const double dx = bx - ax, dy = by - ay;
        const double length2 = dx * dx + dy * dy;
        // When both ends coincide, t stays 0 and the segment acts as a point, so such a line draws
        // a dot.
        double t = length2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        const double ex = ax + t * dx - px, ey = ay + t * dy - py;
        return std::sqrt(ex * ex + ey * ey);
    }

    // A rect of zero or negative size contains no point, because the first test then always
    // succeeds; the outline code relies on this.
    static bool InRoundedRect(double px, double py, const Rect& r, double radius)
    {
        if (px < r.x || py < r.y || px >= r.x + r.w || py >= r.y + r.h)
            return false;
        // Half the shorter side is the most a corner can take: a 10 x 4 rect with radius 5 uses 2.
        // It also keeps the lower bounds of the clamps below from passing the upper ones.
        radius = std::min(radius, std::min(r.w, r.h) / 2);
        if (radius <= 0)
            return true;
        // The point is moved to the nearest place in the rect shrunk by the radius; it is inside
        // when that place is at most one radius away. Only points near a corner can fail.
        const double cx = std::clamp(px, r.x + radius, r.x + r.w - radius), cy = std::clamp(py, r.y + radius, r.y + r.h - radius);
        const double dx = px - cx, dy = py - cy;
        return dx * dx + dy * dy <= radius * radius;
    }

    // Blends the hash values of the four corners of the cell around the point. Since only seed and
    // cell numbers enter the hash, the same recipe gives the same pattern.
    double Noise(uint32_t seed, double x, double y, int periodX, int periodY)
    {
        const int ix = int(std::floor(x)), iy = int(std::floor(y));
        const double fx = x - ix, fy = y - iy;
        // The second modulo brings negative cells into range: with period 4, cell -1 becomes 3.
        // Period 0 leaves the number alone.
        auto wrap = [](int v, int period) { return period > 0 ? ((v % period) + period) % period : v; };
        const double v00 = RecipeHash(seed, wrap(ix, periodX), wrap(iy, periodY));
        const double v10 = RecipeHash(seed, wrap(ix + 1, periodX), wrap(iy, periodY));
        const double v01 = RecipeHash(seed, wrap(ix, periodX), wrap(iy + 1, periodY));
        const double v11 = RecipeHash(seed, wrap(ix + 1, periodX), wrap(iy + 1, periodY));
        // This curve is flat at both ends, so neighbouring cells join without a visible crease.
        const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
        const double top = v00 + (v10 - v00) * sx, bottom = v01 + (v11 - v01) * sx;
        return top + (bottom - top) * sy;
    }

    // Reads the fields of one layer and draws it according to its "op". Many fields are read
    // before the early returns, so that one run can report several mistakes of a layer.
    void Layer(const TextValue& layer, const std::string& path, double ox, double oy, const Rect& clip, int depth)
    {
        const std::string op = m_Reader.String(layer, path, "op", "", true);
        Blend blend = kOver;
        const std::string blendName = m_Reader.String(layer, path, "blend", "over");
        if (blendName == "multiply")
            blend = kMultiply;
        else if (blendName == "add")
            blend = kAdd;
        else if (blendName != "over")
            m_Reader.Error(*layer.Find("blend"), path + ".blend", "must be over, multiply or add");
        Color color;
        Rect area;
        if (op == "fill")
        {
            m_Reader.CheckKeys(layer, path, {"op", "blend", "color", "rect"});
            if (!ColorOf(layer, path, "color", color) || !Area(layer, path, ox, oy, clip, area))
                return;
            int x0, y0, x1, y1;
            PixelRange(area, x0, y0, x1, y1);
            // The reversed range that PixelRange may return is cut to 0 here, so that two negative
            // sides cannot multiply into a cost.
            if (!Spend(layer, path, int64_t(std::max(0, x1 - x0)) * std::max(0, y1 - y0)))
                return;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    Put(x, y, color, 1, blend);
        }
        else if (op == "gradient")
        {
            m_Reader.CheckKeys(layer, path, {"op", "blend", "from", "to", "direction", "rect"});
            Color from, to;
            const bool haveFrom = ColorOf(layer, path, "from", from), haveTo = ColorOf(layer, path, "to", to);
            const std::string direction = m_Reader.String(layer, path, "direction", "down");
            if (direction != "down" && direction != "right" && direction != "radial")
            {
                m_Reader.Error(*layer.Find("direction"), path + ".direction", "must be down, right or radial");
                return;
            }
            if (!haveFrom || !haveTo || !Area(layer, path, ox, oy, clip, area))
                return;
            // The gradient spans the rect as written, not as clipped.
            Rect span = area;
            double r[4];
            // The rect is read a second time because Area returned only its visible part; clipping
            // a layer must not squeeze its colours.
            if (layer.Find("rect") != nullptr && m_Reader.Numbers(layer, path, "rect", 4, r))
                span = {ox + r[0] * S, oy + r[1] * S, r[2] * S, r[3] * S};
            int x0, y0, x1, y1;
            PixelRange(area, x0, y0, x1, y1);
            if (!Spend(layer, path, int64_t(std::max(0, x1 - x0)) * std::max(0, y1 - y0)))
                return;
            const double cx = span.x + span.w / 2, cy = span.y + span.h / 2;
            // Half the diagonal, so a radial gradient reaches its second colour at the corners.
            const double reach = std::sqrt(span.w * span.w + span.h * span.h) / 2;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                {
                    double t;
                    // Dividing by the size less one lets the first row have exactly the first
                    // colour and the last row the second: 5 rows from a whole position get 0,
                    // 0.25, 0.5, 0.75 and 1. A span of one pixel or less takes the first colour.
                    if (direction == "down")
                        t = span.h > 1 ? (y + 0.5 - span.y - 0.5) / (span.h - 1) : 0;
                    else if (direction == "right")
                        t = span.w > 1 ? (x + 0.5 - span.x - 0.5) / (span.w - 1) : 0;
                    else
                    {
                        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                        t = reach > 0 ? std::sqrt(dx * dx + dy * dy) / reach : 0;
                    }
                    const Color c = Mix(from, to, float(std::clamp(t, 0.0, 1.0)));
                    Put(x, y, c, 1, blend);
                }
        }
        else if (op == "noise")
        {
            m_Reader.CheckKeys(layer, path, {"op", "blend", "from", "to", "seed", "cell", "octaves", "rect"});
            Color from, to;
            const bool haveFrom = ColorOf(layer, path, "from", from), haveTo = ColorOf(layer, path, "to", to);
            const int seed = m_Reader.Int(layer, path, "seed", 0, 0, 0x7FFFFFFF);
            // Scaled like a coordinate, so the pattern keeps its look at another picture size.
            const double cell = m_Reader.Number(layer, path, "cell", 8, 1, 1024) * S;
            const int octaves = m_Reader.Int(layer, path, "octaves", 1, 1, 6);
            if (!haveFrom || !haveTo || !Area(layer, path, ox, oy, clip, area))
                return;
            // Noise positions count from the rect as written, so a clip hides part of the pattern
            // without moving it.
            Rect span = area;
            double r[4];
            if (layer.Find("rect") != nullptr && m_Reader.Numbers(layer, path, "rect", 4, r))
                span = {ox + r[0] * S, oy + r[1] * S, r[2] * S, r[3] * S};
            int x0, y0, x1, y1;
            PixelRange(area, x0, y0, x1, y1);
            if (!Spend(layer, path, int64_t(std::max(0, x1 - x0)) * std::max(0, y1 - y0) * octaves))
                return;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                {
                    // Each octave has half the strength and half the cell size of the one before.
                    // Dividing by the summed strengths, 1.5 for two octaves, keeps the result in
                    // the range of a single one.
                    double sum = 0, weight = 0, amplitude = 1, size = cell;
                    for (int o = 0; o < octaves; ++o)
                    {
                        // Whole cells across the span repeat at its edges.
                        const double cellsX = span.w / size, cellsY = span.h / size;
                        // A span of 64 with cells of 8 has period 8, and 16 in the next octave. A
                        // span of 60 gives 7.5 cells, so period 0 and no repeat.
                        const int periodX = cellsX == std::floor(cellsX) ? int(cellsX) : 0;
                        const int periodY = cellsY == std::floor(cellsY) ? int(cellsY) : 0;
                        sum += amplitude * Noise(uint32_t(seed) + uint32_t(o) * 1013u, (x + 0.5 - span.x) / size, (y + 0.5 - span.y) / size, periodX,
                                                 periodY);
                        weight += amplitude;
                        amplitude *= 0.5;
                        size /= 2;
                    }
                    Put(x, y, Mix(from, to, float(sum / weight)), 1, blend);
                }
        }
        else if (op == "rect")
        {
            m_Reader.CheckKeys(layer, path, {"op", "blend", "color", "rect", "radius", "outline"});
            double r[4];
            const bool haveRect = m_Reader.Numbers(layer, path, "rect", 4, r, true);
            const double radius = m_Reader.Number(layer, path, "radius", 0, 0, 4096) * S;
            const double outline = m_Reader.Number(layer, path, "outline", 0, 0, 4096) * S;
            if (!ColorOf(layer, path, "color", color) || !haveRect)
                return;
            const Rect outer{ox + r[0] * S, oy + r[1] * S, r[2] * S, r[3] * S};
            // An outline of at least half the shorter side leaves no inner area, and the shape is
            // then drawn solid.
            const Rect inner{outer.x + outline, outer.y + outline, outer.w - 2 * outline, outer.h - 2 * outline};
            // Taking the outline off the radius keeps the ring equally wide around the corners:
            // radius 6 with outline 2 leaves 4 inside.
            const double innerRadius = std::max(0.0, radius - outline);
            Cover(layer, path, Intersect(outer, clip), color, blend, [&](double px, double py) {
                return InRoundedRect(px, py, outer, radius) && !(outline > 0 && InRoundedRect(px, py, inner, innerRadius)) && InRect(px, py, clip);
            });
        }
        else if (op == "circle")
        {
            m_Reader.CheckKeys(layer, path, {"op", "blend", "color", "center", "radius", "outline"});
            double c[2] = {0, 0};
            const bool haveCenter = m_Reader.Numbers(layer, path, "center", 2, c, true);
            const double radius = m_Reader.Number(layer, path, "radius", 0, 0, 4096, true) * S;
            const double outline = m_Reader.Number(layer, path, "outline", 0, 0, 4096) * S;
            if (!ColorOf(layer, path, "color", color) || !haveCenter)
                return;
            const double cx = ox + c[0] * S, cy = oy + c[1] * S, inner = radius - outline;
            const Rect bounds = Intersect({cx - radius, cy - radius, 2 * radius, 2 * radius}, clip);
            Cover(layer, path, bounds, color, blend, [&](double px, double py) {
                const double d2 = (px - cx) * (px - cx) + (py - cy) * (py - cy);
                // Without the inner > 0 test, an outline thicker than the radius would give a
                // negative inner radius, whose square would still cut a hole. Such a circle is
                // drawn solid.
                return d2 <= radius * radius && !(outline > 0 && inner > 0 && d2 < inner * inner) && InRect(px, py, clip);
            });
        }
        else if (op == "line")
        {
            m_Reader.CheckKeys(layer, path, {"op", "blend", "color", "from", "to", "width"});
            double a[2] = {0, 0}, b[2] = {0, 0};
            const bool haveFrom = m_Reader.Numbers(layer, path, "from", 2, a, true);
            const bool haveTo = m_Reader.Numbers(layer, path, "to", 2, b, true);
            const double width = m_Reader.Number(layer, path, "width", 1, 0, 4096) * S;
            if (!ColorOf(layer, path, "color", color) || !haveFrom || !haveTo)
                return;
            const double ax = ox + a[0] * S, ay = oy + a[1] * S, bx = ox + b[0] * S, by = oy + b[1] * S, half = width / 2;
            // The box around both ends grows by half the width on every side to make room for the
            // thickness and the round caps.
            const Rect bounds = Intersect({std::min(ax, bx) - half, std::min(ay, by) - half, std::fabs(bx - ax) + width, std::fabs(by - ay) + width}, clip);
            Cover(layer, path, bounds, color, blend,
                  [&](double px, double py) { return SegmentDistance(px, py, ax, ay, bx, by) <= half && InRect(px, py, clip); });
        }
        else if (op == "polygon")
        {
            m_Reader.CheckKeys(layer, path, {"op", "blend", "color", "points"});
            const TextValue* points = m_Reader.Array(layer, path, "points", true);
            const bool haveColor = ColorOf(layer, path, "color", color);
            if (points == nullptr)
                return;
            std::vector<double> xs, ys;
            for (size_t i = 0; i < points->elements.size(); ++i)
            {
                const TextValue& p = points->elements[i];
                const std::string at = path + ".points[" + std::to_string(i) + "]";
                // Serves only as a flag: 0 for a well-formed point and NAN for any other. The
                // coordinates themselves are read further down.
                const double px = p.kind == TextValue::kArray && p.elements.size() == 2 && p.elements[0].IsNumber() && p.elements[1].IsNumber()
                                      ? 0
                                      : NAN;
                if (std::isnan(px))
                {
                    m_Reader.Error(p, at, "a point is [x, y]");
                    return;
                }
                // The parser keeps floats, signed and unsigned numbers in separate fields, so the
                // kind decides which one to read.
                auto value = [](const TextValue& v) {
                    return v.kind == TextValue::kFloat ? v.number : v.kind == TextValue::kInteger ? double(v.integer) : double(v.unsignedInteger);
                };
                const double x = value(p.elements[0]), y = value(p.elements[1]);
                if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6 || std::fabs(y) > 1e6)
                {
                    m_Reader.Error(p, at, "lies outside the usable range");
                    return;
                }
                xs.push_back(ox + x * S);
                ys.push_back(oy + y * S);
            }
            if (xs.size() < 3)
            {
                m_Reader.Error(*points, path + ".points", "a polygon needs at least 3 points");
                return;
            }
            if (xs.size() > 1024)
            {
                m_Reader.Error(*points, path + ".points", "a polygon has at most 1024 points");
                return;
            }
            if (!haveColor)
                return;
            const double minX = *std::min_element(xs.begin(), xs.end()), maxX = *std::max_element(xs.begin(), xs.end());
            const double minY = *std::min_element(ys.begin(), ys.end()), maxY = *std::max_element(ys.begin(), ys.end());
            const Rect bounds = Intersect({minX, minY, maxX - minX, maxY - minY}, clip);
            // The inside test visits every corner, so larger polygons pay more, on top of what
            // Cover charges: 40 points count as 40 / 16 + 1 = 3 shares.
            if (!Spend(layer, path, int64_t(bounds.w * bounds.h * 16) * int64_t(xs.size() / 16 + 1)))
                return;
            Cover(layer, path, bounds, color, blend, [&](double px, double py) {
                // Each edge crossed to the right of the point flips the answer, so an odd count
                // means inside; where a polygon overlaps itself twice, a hole appears.
                bool in = false;
                // j trails i and starts at the last point, which closes the polygon. Comparing
                // both ends with the same > counts a shared corner once and skips level edges, so
                // the division never meets a zero height.
                for (size_t i = 0, j = xs.size() - 1; i < xs.size(); j = i++)
                    if ((ys[i] > py) != (ys[j] > py) && px < (xs[j] - xs[i]) * (py - ys[i]) / (ys[j] - ys[i]) + xs[i])
                        in = !in;
                return in && InRect(px, py, clip);
            });
        }
        else if (op == "pixels")
        {
            m_Reader.CheckKeys(layer, path, {"op", "blend", "at", "scale", "rows"});
            double at[2] = {0, 0};
            m_Reader.Numbers(layer, path, "at", 2, at);
            // Art pixels keep a whole size of at least 1: scale 2 drawn at S = 1.3 becomes 3, and
            // scale 1 at S = 0.4 remains 1.
            const int scale = std::max(1, int(std::lround(m_Reader.Int(layer, path, "scale", 1, 1, 64) * S)));
            const TextValue* rows = m_Reader.Array(layer, path, "rows", true);
            if (rows == nullptr)
                return;
            const int left = int(std::floor(ox + at[0] * S)), top = int(std::floor(oy + at[1] * S));
            for (size_t r = 0; r < rows->elements.size(); ++r)
            {
                const TextValue& row = rows->elements[r];
                const std::string rowPath = path + ".rows[" + std::to_string(r) + "]";
                if (row.kind != TextValue::kString)
                {
                    m_Reader.Error(row, rowPath, "a pixel row is a string of palette letters");
                    continue;
                }
                // A row pays for all its characters, including blanks and those that fall outside
                // the picture.
                if (!Spend(layer, path, int64_t(row.text.size()) * scale * scale))
                    return;
                for (size_t k = 0; k < row.text.size(); ++k)
                {
                    const std::string name(1, row.text[k]);
                    auto named = m_Palette.find(name);
                    // The palette is asked first, so "." and the space mean an empty pixel only as
                    // long as the palette does not name them.
                    if (named == m_Palette.end())
                    {
                        if (name != "." && name != " ")
                            m_Reader.Error(row, rowPath, "column " + std::to_string(k) + ": '" + name + "' is not in the palette");
                        continue;
                    }
                    for (int sy = 0; sy < scale; ++sy)
                        for (int sx = 0; sx < scale; ++sx)
                        {
                            const int x = left + int(k) * scale + sx, y = top + int(r) * scale + sy;
                            // The loops here are not cut to the picture beforehand, so each pixel
                            // is tested before Put, which does no check of its own.
                            if (x >= 0 && y >= 0 && x < m_Width && y < m_Height && InRect(x + 0.5, y + 0.5, clip))
                                Put(x, y, named->second, 1, blend);
                        }
                }
            }
        }
        else if (op == "group")
        {
            m_Reader.CheckKeys(layer, path, {"op", "blend", "offset", "repeat", "step", "clip", "layers"});
            // Layers of the recipe itself have depth 0, so groups at depths 0 to 7 draw and a
            // ninth nested one is refused.
            if (depth >= kMaxDepth)
            {
                m_Reader.Error(layer, path, "groups nest at most " + std::to_string(kMaxDepth) + " deep");
                return;
            }
            // c gets no start value; it may be read only when clipped is true.
            double offset[2] = {0, 0}, repeat[2] = {1, 1}, step[2] = {0, 0}, c[4];
            m_Reader.Numbers(layer, path, "offset", 2, offset);
            m_Reader.Numbers(layer, path, "repeat", 2, repeat, false, 1, 4096);
            m_Reader.Numbers(layer, path, "step", 2, step);
            const TextValue* inner = m_Reader.Array(layer, path, "layers", true);
            // The fallback of 1 is a whole number, so a fraction here can only come from a
            // "repeat" in the layer.
            if (inner == nullptr || repeat[0] != std::floor(repeat[0]) || repeat[1] != std::floor(repeat[1]))
            {
                if (inner != nullptr)
                    m_Reader.Error(*layer.Find("repeat"), path + ".repeat", "must be whole numbers");
                return;
            }
            const bool clipped = layer.Find("clip") != nullptr && m_Reader.Numbers(layer, path, "clip", 4, c);
            const std::string innerPath = path + ".layers";
            for (int j = 0; j < int(repeat[1]) && !m_OverBudget; ++j)
                for (int i = 0; i < int(repeat[0]) && !m_OverBudget; ++i)
                {
                    // Every repeat moves the origin by one step: with offset 10, step 16 and S =
                    // 1, repeat number 2 starts 42 pixels from the parent's origin.
                    const double gx = ox + (offset[0] + i * step[0]) * S, gy = oy + (offset[1] + j * step[1]) * S;
                    // The group's clip travels with each repeat and can only narrow the one handed
                    // in, so inner layers cannot draw outside an outer group.
                    const Rect groupClip = clipped ? Intersect(clip, {gx + c[0] * S, gy + c[1] * S, c[2] * S, c[3] * S}) : clip;
                    // A repeat reports a problem of its layers once; each
                    // repeat costs something, so nested repeats of nothing
                    // still end.
                    if ((i + j > 0 && m_Reader.Failed()) || !Spend(layer, path, kRepeatWork))
                        return;
                    Layers(*inner, innerPath, gx, gy, groupClip, depth + 1);
                }
        }
        else if (!op.empty())
            m_Reader.Error(*layer.Find("op"), path + ".op",
                           "\"" + op + "\" is not a layer (fill, gradient, noise, rect, circle, line, polygon, pixels, group)");
    }

    static bool InRect(double px, double py, const Rect& r) { return px >= r.x && py >= r.y && px < r.x + r.w && py < r.y + r.h; }

    RecipeReader& m_Reader;
    int m_Width, m_Height;
    std::vector<Color> m_Pixels;
    std::map<std::string, Color> m_Palette;
    int64_t m_Work = 0;
    bool m_OverBudget = false;
};

// Rounds to the nearest step, so 0.5 becomes 128; values outside 0 to 1 are cut first.
uint8_t Byte(float v)
{
    return uint8_t(std::lround(std::clamp(v, 0.0F, 1.0F) * 255.0F));
}
} // namespace

// A width or height of 0 or less means the recipe's own size for that side. The picture is
// returned with its top row first, and out is written only when no error was reported.
bool RenderTextureRecipe(const std::string& text, const std::string& file, RecipeImage& out, std::vector<std::string>& errors, int width,
                         int height)
{
    const int askedWidth = width, askedHeight = height;
    RecipeReader reader(file, errors);
    TextValue root;
    if (!reader.Parse(text, root))
        return false;
    reader.CheckKeys(root, "", {"width", "height", "palette", "layers"});
    const int designWidth = reader.Int(root, "", "width", 0, 1, kMaxSide, true);
    const int designHeight = reader.Int(root, "", "height", 0, 1, kMaxSide, true);
    width = askedWidth > 0 ? std::min(askedWidth, kMaxSide) : designWidth;
    height = askedHeight > 0 ? std::min(askedHeight, kMaxSide) : designHeight;
    const TextValue* layers = reader.Array(root, "", "layers", true);
    if (width > 0 && height > 0 && int64_t(width) * height > kMaxArea)
        reader.Error(root, "", "a picture has at most " + std::to_string(kMaxArea) + " pixels");
    // Past this point both design sides are at least 1, which the divisions by them below depend
    // on.
    if (reader.Failed() || layers == nullptr)
        return false;
    Painter painter(reader, width, height);
    painter.ReadPalette(root);
    // At another size the design is scaled to cover the picture and centred.
    painter.S = std::max(double(width) / designWidth, double(height) / designHeight);
    // A 100 x 50 design in a 200 x 200 picture takes the larger factor, 4. It becomes 400 wide,
    // and a shift of -100 cuts both sides equally.
    const double shiftX = (width - designWidth * painter.S) / 2, shiftY = (height - designHeight * painter.S) / 2;
    painter.Layers(*layers, ".layers", shiftX, shiftY, {0, 0, double(width), double(height)}, 0);
    // Layers reports through the reader and returns nothing, so mistakes found while drawing show
    // up only here.
    if (reader.Failed())
        return false;
    out.width = width;
    out.height = height;
    out.rgba.resize(size_t(width) * height * 4);
    const std::vector<Color>& pixels = painter.Pixels();
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        out.rgba[i * 4 + 0] = Byte(pixels[i].r);
        out.rgba[i * 4 + 1] = Byte(pixels[i].g);
        out.rgba[i * 4 + 2] = Byte(pixels[i].b);
        out.rgba[i * 4 + 3] = Byte(pixels[i].a);
    }
    return true;
}

// Returns false for a picture without pixels. The caller's image stays as it is, since the rows
// are turned over in a copy.
bool EncodeRecipeImagePNG(const RecipeImage& image, std::vector<uint8_t>& bytes)
{
    if (image.width <= 0 || image.height <= 0)
        return false;
    // The encoder writes the last row in memory first: hand it the rows
    // bottom first, as a texture holds them.
    std::vector<uint8_t> flipped(image.rgba.size());
    const size_t row = size_t(image.width) * 4;
    // With 3 rows, row 0 goes to place 2, row 1 stays and row 2 goes to place 0.
    for (int y = 0; y < image.height; ++y)
        std::copy_n(image.rgba.data() + size_t(y) * row, row, flipped.data() + size_t(image.height - 1 - y) * row);
    ImageReference reference(image.width, image.height, int(row), kTexFormatRGBA32, flipped.data());
    bytes.clear();
    return ConvertImageToPNGBuffer(reference, bytes);
}
