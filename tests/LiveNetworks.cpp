/*
 * Counts live FANN networks by standing between callers and the library's create and destroy
 * functions: with the linker's --wrap, each __wrap_ function calls its __real_ twin and counts the
 * result, so liveNetworks() is every non-null network created minus every non-null one destroyed.
 */
#include "LiveNetworks.h"

#include <floatfann.h>

#include <atomic>

namespace {
std::atomic<int> created{0};
std::atomic<int> destroyed{0};

// Only a non-null network is counted; fresh is false for one loaded from a file, so the hook sees
// just new networks.
fann *counted(fann *ann, bool fresh)
{
    if (ann) {
        ++created;
        if (fresh && onNetworkCreated)
            onNetworkCreated(ann);
    }
    return ann;
}
} // namespace

void (*onNetworkCreated)(fann *ann) = nullptr;

int liveNetworks() { return created - destroyed; }

extern "C" {
fann *__real_fann_create_standard_array(unsigned int num_layers, const unsigned int *layers);
fann *__real_fann_create_sparse_array(float connection_rate, unsigned int num_layers, const unsigned int *layers);
fann *__real_fann_create_from_file(const char *configuration_file);
void __real_fann_destroy(fann *ann);

fann *__wrap_fann_create_standard_array(unsigned int num_layers, const unsigned int *layers)
{
    return counted(__real_fann_create_standard_array(num_layers, layers), true);
}

fann *__wrap_fann_create_sparse_array(float connection_rate, unsigned int num_layers, const unsigned int *layers)
{
    return counted(__real_fann_create_sparse_array(connection_rate, num_layers, layers), true);
}

fann *__wrap_fann_create_from_file(const char *configuration_file)
{
    return counted(__real_fann_create_from_file(configuration_file), false);
}

void __wrap_fann_destroy(fann *ann)
{
    // A null pointer is not counted, mirroring create, where a failed (null) result is not counted
    // either.
    if (ann)
        ++destroyed;
    __real_fann_destroy(ann);
}
}
