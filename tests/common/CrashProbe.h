#pragma once

// A small shared library whose import slots the hook tests watch: each function calls or
// takes the address of a C library function from inside the library.

#include <sys/types.h>

extern "C" {

// Installs the library's own SIGSEGV handler (it exits with kProbeHandlerStatus) through
// sigaction, signal, or a sigaction pointer that dlsym gave; 0 when the call reported success.
int probe_install_segv_sigaction();
int probe_install_segv_signal();
int probe_install_segv_dlsym();
// Installs a SIGUSR1 handler through sigaction and raises the signal: the handler's count.
int probe_usr1_round_trip();

void* probe_load(const char* path);
void* probe_lookup(void* handle, const char* name);

pid_t probe_getppid();
void* probe_getppid_address();
int probe_answer();

// The library loaded later, by name.
int late_install_segv_sigaction();
pid_t late_getppid();
}

constexpr int kProbeHandlerStatus = 77;
