#include "Classes/PlayerProgram.h"

int main(int argc, char** argv)
{
    return RunPlayerProgram(argc, argv);
}
