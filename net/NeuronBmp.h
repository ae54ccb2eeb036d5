#pragma once

// The network's diagram: a grid of cells, one row per layer, drawn from the
// network's shape and weights as the library reports them.

#include "net/VelFann.h"

#include <QImage>

#include <cstdint>
#include <span>
#include <vector>

// Pitch of the diagram's grid in pixels: each neuron owns a span x span cell.
inline constexpr std::int32_t span = 100;

// One drawn neuron: its cell's column and row (= layer), and whether it is a bias.
struct TNeuron {
    std::int32_t x;
    std::int32_t y;
    bool isBias;
};

// The neurons of a network in the library's numbering, for the diagram.
std::vector<TNeuron> neuronGrid(std::span<const std::uint32_t> NeuronNums,
                                std::span<const std::uint32_t> BiasNums);

// Draws a network of the given connections, layer sizes and bias counts
// (input layer first) into bmp, resized to the diagram's size.
void drawNetwork(std::span<const TFann_Connection> Connections, std::span<const std::uint32_t> NeuronNums,
                 std::span<const std::uint32_t> BiasNums, QImage &bmp);
