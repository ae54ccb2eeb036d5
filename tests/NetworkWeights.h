#pragma once

// A network's connections and weights, read back through the network object
// in the library's order.

#include "net/VelFann.h"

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
