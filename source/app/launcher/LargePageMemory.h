#pragma once

#include <string>

/// How the program is started so that its large blocks (tiles in main
/// memory, the software renderer's textures) get transparent huge pages,
/// while every program it starts in turn gets the environment the user
/// started it with.
///
/// A photograph lives in memory several times over, hundreds of megabytes
/// touched once each while opening and saving. In 4 KiB pages every first
/// touch is a page fault, and on virtual machines a fault costs microseconds:
/// opening and saving a 18-megapixel picture spent a quarter of its time in
/// them. Where the kernel gives huge pages only on request (the "madvise"
/// setting), glibc's malloc asks for them when its `glibc.malloc.hugetlb`
/// tunable is 1. Tunables are read only when a process starts, and most of
/// the memory is allocated inside the graphics driver, so the program is
/// started with the tunable set before it does anything else: by the
/// launcher people run, or, started directly, by itself once more.
///
/// A tunable the user set (to any value, 0 included) is left alone, as is a
/// kernel that gives huge pages always or never. The variable is the
/// program's own setting: a start that added it says so in
/// `kUserTunablesVariable`, and `beginProgram` takes it out of the
/// environment again, so the user's browser, mail client and whatever else
/// the program starts see GLIBC_TUNABLES as the user left it.
namespace LargePageMemory
{
/// The file whose bracketed word is the kernel's transparent huge page mode.
constexpr const char* kKernelModeFile = "/sys/kernel/mm/transparent_hugepage/enabled";
/// Set by a start that added the tunable: "unset" when the user had no
/// GLIBC_TUNABLES, else "set:" followed by the user's value.
constexpr const char* kUserTunablesVariable = "LUMARET_USER_GLIBC_TUNABLES";

/// Whether a start with the tunable is worth it, given the text of the
/// kernel's mode file (empty when there is none) and the GLIBC_TUNABLES
/// variable (null when unset).
bool restartWanted(const std::string& kernelMode, const char* tunables);

/// GLIBC_TUNABLES for such a start: `tunables` (null when unset) with the
/// huge-page setting added.
std::string tunablesWithHugePages(const char* tunables);

/// The `main` of a launcher: a small program that loads none of the
/// program's libraries, so that the start with the tunable set costs one
/// load of them rather than two (with the toolkit and the web view that is
/// a few hundred libraries and a fifth of a second each). Replaces the
/// process with the program file `fileName` in the launcher's own folder,
/// same arguments (the first one too, so the program goes by the name it was
/// started by), with the tunable added when `restartWanted` says so for the
/// mode read from `kernelModeFile`. Returns only when that failed, having
/// said why on the standard error: the exit status for the launcher (127).
int startBeside(char** argv, const char* fileName, const char* kernelModeFile = kKernelModeFile);

/// The first call of a program's `main`, before anything else runs (no
/// thread, nothing a second start would repeat). Started without the
/// tunable where `restartWanted` says it is worth it, replaces the process
/// with a new start of the same program, same arguments, with the tunable
/// set (on a glibc that knows it, 2.35 and later). Otherwise, or when that
/// failed, it returns, and the environment is then the one the user started
/// the program with: the setting a launcher or a restart added for this
/// process is taken out again, for the programs this one starts.
void beginProgram(char** argv, const char* kernelModeFile = kKernelModeFile);
} // namespace LargePageMemory
