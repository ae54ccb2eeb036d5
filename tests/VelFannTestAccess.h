#pragma once

// What tests reach inside the network object: the library's own network,
// to read its settings back from FANN and to set weights the program never
// sets.

#include "net/VelFann.h"

#include <floatfann.h>

#include <span>

struct VelFannTestAccess {
    static fann *network(const TVelFann &net) { return net.net(); }
};

// Sets every weight from a connection array (the order of GetConnectionArray).
inline void setWeights(TVelFann &net, std::span<const TFann_Connection> connections)
{
    fann *ann = VelFannTestAccess::network(net);
    for (const TFann_Connection &c : connections)
        fann_set_weight(ann, c.from_neuron, c.to_neuron, c.weight);
}
