// Windows: the add-on takes Node-API from the program that loads it, whatever that program is
// called. Its imports name NODE.EXE, as Node's own definition file does, and are delay-loaded
// (cmake/exported_symbols.cmake): the first call asks for NODE.EXE, and this hook answers with the
// module of the running program. Without it, a host of another name (Electron, a renamed
// node.exe) fails to load the add-on, or Windows loads a second node.exe found on the PATH and the
// add-on calls into that copy, which was never started.
#include <windows.h>

#include <delayimp.h>
#include <string.h>

namespace {

FARPROC WINAPI load_from_running_program(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary || _stricmp(info->szDll, "node.exe") != 0) return nullptr;
  return reinterpret_cast<FARPROC>(GetModuleHandleW(nullptr));
}

}  // namespace

// MinGW-w64's header declares the hook writable, Microsoft's read-only.
#if defined(_MSC_VER)
extern "C" const PfnDliHook __pfnDliNotifyHook2 = load_from_running_program;
#else
extern "C" PfnDliHook __pfnDliNotifyHook2 = load_from_running_program;
#endif
