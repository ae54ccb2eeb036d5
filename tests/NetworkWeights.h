#pragma once

// A network's connections and weights, read back through the network object
// in the library's order, and starting weights that are the same everywhere.

#include "VelFannTestAccess.h"
#include "net/VelFann.h"

#include <cstdint>
#include <random>
#include <vector>

inline std::vector<TFann_Connection> connectionsOf(TVelFann &net)
{
    std::vector<TFann_Connection> c(net.GetTotalConnections());
    net.GetConnectionArray(c);
    return c;
}

inline std::vector<float> weightsOf(TVelFann &net)
{
    std::vector<float> w;
    for (const TFann_Connection &c : connectionsOf(net))
        w.push_back(c.weight);
    return w;
}

// Starting weights in FANN's own range [-0.1, 0.1], drawn from std::mt19937,
// whose sequence the C++ standard fixes: a training run from them ends the
// same on every system. A seed for the network object goes to the C
// library's rand(), which differs between systems (glibc, MSVC).
inline void setStartingWeights(TVelFann &net, std::uint32_t seed)
{
    std::mt19937 generator(seed);
    std::vector<TFann_Connection> c = connectionsOf(net);
    for (TFann_Connection &w : c)
        w.weight = static_cast<float>(-0.1 + 0.2 * (static_cast<double>(generator()) / 4294967296.0));
    setWeights(net, c);
}
