#pragma once

#include <string>

namespace ProcessingEngine
{
/// Start-up step that gives the program's large blocks (tiles in main
/// memory, the software renderer's textures) transparent huge pages.
///
/// A photograph lives in memory several times over, hundreds of megabytes
/// touched once each while opening and saving. In 4 KiB pages every first
/// touch is a page fault, and on virtual machines a fault costs microseconds:
/// opening and saving a 18-megapixel picture spent a quarter of its time in
/// them. Where the kernel gives huge pages only on request (the "madvise"
/// setting), glibc's malloc asks for them when its `glibc.malloc.hugetlb`
/// tunable is 1. Tunables are read only when a process starts, and most of
/// the memory is allocated inside the graphics driver, so the program starts
/// itself again with the tunable set before it does anything else.
///
/// A tunable the user set (to any value, 0 included) is left alone, as is a
/// kernel that gives huge pages always or never. Only for the `main` of
/// programs: nothing may have run that a second start would repeat.
namespace LargePageMemory
{
/// Whether a restart is worth it, given the text of the kernel's
/// transparent_hugepage/enabled file (the mode in use is bracketed) and
/// the GLIBC_TUNABLES variable (null when unset).
bool restartWanted(const std::string& kernelMode, const char* tunables);

/// GLIBC_TUNABLES for the restart: `tunables` (null when unset) with the
/// huge-page setting added.
std::string tunablesWithHugePages(const char* tunables);

/// Replaces the process with a new start of the same program, same
/// arguments, with the tunable set, when `restartWanted` says so on a glibc
/// that knows the tunable (2.35 and later). Returns only when it did not
/// restart (not wanted, or exec failed); the program then simply goes on.
void restartWithHugePagesIfUseful(char** argv);

/// The `main` of a launcher: a small program that loads none of the
/// program's libraries, so that the start with the tunable set costs one
/// load of them rather than two (with the toolkit and the web view that is
/// a few hundred libraries and a fifth of a second each). Replaces the
/// process with the program file `fileName` in the launcher's own folder,
/// same arguments (the first one too, so the program goes by the name it was
/// started by), with the tunable added when `restartWanted` says so. Returns
/// only when that failed, having said why on the standard error: the exit
/// status for the launcher (127).
int startBeside(char** argv, const char* fileName);
} // namespace LargePageMemory
} // namespace ProcessingEngine
