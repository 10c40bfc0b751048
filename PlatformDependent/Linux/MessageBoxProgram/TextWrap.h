#pragma once
// The box program's message in lines, apart from the display so that its
// cost can be measured alone: `widthOf(c)` is a character's width in pixels
// (a core font has no kerning, so a text's width is its characters' added up).
#include <algorithm>
#include <string>
#include <vector>

// The message in lines no wider than `width`: its own line breaks kept,
// words moved down whole, a word wider than a line broken where it must.
// Each character is measured once: the time grows with the text's
// length alone.
template<class CharWidth>
std::vector<std::u32string> WrapText(const std::u32string& text, const CharWidth& widthOf, int width)
{
    std::vector<std::u32string> lines;
    const int space = widthOf(U' ');
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find(U'\n', start);
        if (end == std::u32string::npos)
            end = text.size();
        std::u32string line;
        int lineWidth = 0;
        size_t i = start;
        while (i < end)
        {
            // Looked for within the line only: a text of many lines and
            // few spaces would be searched to its end for every word.
            const size_t wordEnd = size_t(std::find(text.begin() + i, text.begin() + end, U' ') - text.begin());
            int wordWidth = 0;
            for (size_t k = i; k < wordEnd; ++k)
                wordWidth += widthOf(text[k]);
            if (line.empty() || lineWidth + space + wordWidth <= width)
            {
                if (!line.empty())
                {
                    line += U' ';
                    lineWidth += space;
                }
                line.append(text, i, wordEnd - i);
                lineWidth += wordWidth;
            }
            else
            {
                lines.push_back(line);
                line.assign(text, i, wordEnd - i);
                lineWidth = wordWidth;
            }
            // A word wider than a line on its own: cut where it fills one.
            size_t from = 0;
            while (lineWidth > width && line.size() - from > 1)
            {
                size_t fit = from;
                int used = 0;
                while (fit < line.size() - 1 && (fit == from || used + widthOf(line[fit]) <= width))
                    used += widthOf(line[fit++]);
                lines.push_back(line.substr(from, fit - from));
                lineWidth -= used;
                from = fit;
            }
            if (from > 0)
                line.erase(0, from);
            i = wordEnd + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}
