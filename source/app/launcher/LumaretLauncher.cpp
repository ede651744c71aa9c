// The program's entry point as people start it: a launcher that loads
// nothing of the toolkit, so that the program proper is loaded once, already
// with the huge-page setting, rather than loaded, started again and loaded a
// second time.

#include "app/launcher/LargePageMemory.h"

#ifndef LUMARET_LAUNCHED_PROGRAM
#error "LUMARET_LAUNCHED_PROGRAM names the program file this launcher starts"
#endif

int main(int /*argc*/, char** argv)
{
    return LargePageMemory::startBeside(argv, LUMARET_LAUNCHED_PROGRAM);
}
