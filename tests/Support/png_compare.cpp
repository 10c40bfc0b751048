// vexel_png_compare <actual.png> <golden.png> <difference.png>: exit 0 when
// the pictures' pixels are equal; otherwise says what differs, writes the
// difference picture and exits 1.
#include "tests/Support/PngCompare.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        fprintf(stderr, "usage: vexel_png_compare <actual.png> <golden.png> <difference.png>\n");
        return 2;
    }
    const std::string result = png_compare::ComparePictures(argv[1], argv[2], argv[3]);
    if (result.empty())
        return 0;
    printf("%s\n", result.c_str());
    return 1;
}
