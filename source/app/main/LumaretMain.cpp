#include "app/LumaretApp.h"
#include "foundation/LargePageMemory.h"

wxIMPLEMENT_APP_NO_MAIN(LumaretApp);

int main(int argc, char** argv)
{
    // Before anything else runs: it may start the program again.
    ProcessingEngine::LargePageMemory::restartWithHugePagesIfUseful(argv);
    LumaretApp::keepCommandLineBytes(argc, argv);
    // The photograph's decoding starts before the toolkit's own start.
    LumaretApp::readAheadCommandLinePhoto();
    return wxEntry(argc, argv);
}
