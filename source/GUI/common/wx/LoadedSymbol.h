#pragma once

#include <dlfcn.h>

namespace GUI
{
/// The address of `name` in the libraries loaded into the program so far,
/// as a `Pointer`; null when none of them has it. Use it through
/// `LUMARET_LOADED_SYMBOL`, which takes the type from the library's header.
template <typename Pointer>
Pointer loadedSymbol(const char* name)
{
    return reinterpret_cast<Pointer>(::dlsym(RTLD_DEFAULT, name));
}
} // namespace GUI

/// The address of `name` in a library the program loads while it runs
/// rather than links (the toolkit's web view and WebKit behind it are loaded
/// when a page is first shown, so the program cannot name them to the
/// linker), typed as the library's installed header declares `name`: a call
/// or read through it is checked as a direct one would be, and the name is
/// written once, so the declaration and the symbol looked up are the same.
/// Null when no loaded library has it. For C functions and for variables of
/// the global namespace only: a C++ function, or a name in a namespace, goes
/// by another name in its library.
#define LUMARET_LOADED_SYMBOL(name) ::GUI::loadedSymbol<decltype(&name)>(#name)
