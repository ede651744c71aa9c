#include "app/LumaretApp.h"
#include "app/launcher/LargePageMemory.h"

wxIMPLEMENT_APP_NO_MAIN(LumaretApp);

int main(int argc, char** argv)
{
    // Before anything else runs: it may start the program again, and it
    // gives the environment back the user's own settings for what the
    // program starts.
    LargePageMemory::beginProgram(argv);
    LumaretApp::keepCommandLineBytes(argc, argv);
    // The photograph's decoding starts before the toolkit's own start.
    LumaretApp::readAheadCommandLinePhoto();
    return wxEntry(argc, argv);
}
