// The image decoder: Lumaret starts it for every picture file it opens, with
// the file as standard input and a shared memory file as standard output, and
// reads the decoded picture from there (see ImageFileReader). The image
// library's faults end this process, not the program.
// Usage: lumaret-image-decoder --file-name <name> <file >report
//        lumaret-image-decoder --wait <socket      (the name, file and report
//                                                  come as one message)
#include "foundation/ImageFileReader.h"

int main(int argc, char** argv)
{
    return ProcessingEngine::ImageFileReader::runDecoderProgram(argc, argv);
}
