#pragma once

// How many FANN networks are alive, counted at the library's own create and
// destroy functions (the test is linked with the linker's --wrap for them;
// see tavo_count_fann_networks in tests/CMakeLists.txt).

struct fann;

// Created minus destroyed since the program started.
int liveNetworks();

// Called with every new network FANN creates (not one loaded from a file),
// before the caller sees it.
extern void (*onNetworkCreated)(fann *ann);
