/*
 * Renders a network diagram into a QImage: each neuron gets a span-square cell, its row being its
 * layer and its column its place in that layer, with bias neurons after the regular ones.
 * neuronGrid builds the cells in connection-numbering order, so a connection's neuron numbers
 * index its vector directly. drawNetwork sizes and clears the image, then draws every connection
 * first and the neurons on top, so circles cover line ends. Sizes, counts and weights that int32
 * cannot hold raise errors before anything is drawn.
 */
#include "net/NeuronBmp.h"
#include "common/TavoError.h"

#include <QPainter>
#include <QtNumeric>

#include <cmath>
#include <limits>

namespace {

const QColor kBackground(255, 255, 255);
const QColor kPositive(0, 0, 0);
const QColor kOtherWeight(255, 0, 0);
const QColor kNeuron(0, 0, 255);
const QColor kBias(255, 153, 0);

// Centre of the neuron's cell: with span 100, a neuron at column 2, row 1 is centred at (250,
// 150).
QPoint cellCentre(const TNeuron &n)
{
    return {n.x * span + span / 2, n.y * span + span / 2};
}

std::int32_t checkedMul(std::int32_t a, std::int32_t b)
{
    std::int32_t r = 0;
    // The image side is a cell count times span; it must fit in int32.
    if (qMulOverflow(a, b, &r))
        throw TavoError(QStringLiteral("図の大きさが大きすぎます｡"));
    return r;
}

std::int32_t toInt32(std::uint32_t v)
{
    if (v > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        throw TavoError(QStringLiteral("ﾆｭｰﾛﾝ数が大きすぎます｡"));
    return static_cast<std::int32_t>(v);
}

// Line width of a connection: its weight truncated toward zero, at least 1.
std::int32_t truncatedWeight(float weight)
{
    const double t = std::trunc(static_cast<double>(weight));
    // The negated test also rejects NaN, for which both comparisons are false, and either
    // infinity.
    if (!(t >= std::numeric_limits<std::int32_t>::min() && t <= std::numeric_limits<std::int32_t>::max()))
        throw TavoRangeError(QStringLiteral("重み %1 が描画できる範囲を超えています｡").arg(weight));
    return static_cast<std::int32_t>(t);
}

// Each connection as a line between its neurons' centres: black when its
// weight is positive, red otherwise, as wide as the weight (at least 1).
void drawConnections(QPainter &canvas, QPen &pen, std::span<const TFann_Connection> connections,
                     const std::vector<TNeuron> &neurons)
{
    for (const TFann_Connection &c : connections) {
        // Both ends are checked before indexing, so a connection number past the grid raises
        // instead of reading outside the vector.
        if (c.from_neuron >= neurons.size() || c.to_neuron >= neurons.size())
            throw TavoRangeError(QStringLiteral("接続 %1→%2 のﾆｭｰﾛﾝがありません｡").arg(c.from_neuron).arg(c.to_neuron));
        std::int32_t ConWeight = truncatedWeight(c.weight);
        // The colour comes from the truncated value: a weight of 0.4 truncates to 0 and is drawn
        // red, width 1; -2.7 becomes red, width 2.
        const QColor ConColor = ConWeight > 0 ? kPositive : kOtherWeight;
        // The int32 minimum passes truncatedWeight but has no positive counterpart for std::abs.
        if (ConWeight == std::numeric_limits<std::int32_t>::min())
            throw TavoError(QStringLiteral("重み %1 が描画できる範囲を超えています｡").arg(c.weight));
        ConWeight = std::abs(ConWeight);
        if (ConWeight == 0)
            ConWeight = 1;
        pen.setColor(ConColor);
        pen.setWidth(ConWeight);
        canvas.setPen(pen);
        canvas.drawLine(cellCentre(neurons[c.from_neuron]), cellCentre(neurons[c.to_neuron]));
    }
}

// Each neuron as a filled circle in its cell: blue, a bias orange; the
// outline has the pen's width.
void drawNeurons(QPainter &canvas, QPen &pen, const std::vector<TNeuron> &neurons)
{
    // 100 / 8 gives 12, so each circle is 24 pixels wide.
    constexpr std::int32_t radius = span / 8;
    for (const TNeuron &n : neurons) {
        const QColor colour = n.isBias ? kBias : kNeuron;
        pen.setColor(colour);
        canvas.setPen(pen);
        canvas.setBrush(QBrush(colour, Qt::SolidPattern));
        const QPoint c = cellCentre(n);
        canvas.drawEllipse(QRectF(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius));
    }
}

} // namespace

std::vector<TNeuron> neuronGrid(std::span<const std::uint32_t> NeuronNums, std::span<const std::uint32_t> BiasNums)
{
    if (BiasNums.size() != NeuronNums.size())
        throw TavoRangeError(QStringLiteral("レイヤー配列とﾊﾞｲｱｽ配列の長さが違います｡"));
    std::vector<TNeuron> neurons;
    // Layers are laid out in order, regular neurons then biases, which is the numbering the
    // connections use.
    for (std::size_t i = 0; i < NeuronNums.size(); ++i) {
        const std::int32_t row = toInt32(static_cast<std::uint32_t>(i));
        const std::int32_t regular = toInt32(NeuronNums[i]);
        const std::int32_t bias = toInt32(BiasNums[i]);
        for (std::int32_t j = 0; j < regular; ++j)
            neurons.push_back({j, row, false});
        std::int32_t x = 0;
        // Biases continue the row after the regular neurons: a layer of 3 with 1 bias puts the
        // bias at column 3.
        for (std::int32_t j = 0; j < bias; ++j) {
            if (qAddOverflow(regular, j, &x))
                throw TavoError(QStringLiteral("ﾆｭｰﾛﾝ数が大きすぎます｡"));
            neurons.push_back({x, row, true});
        }
    }
    return neurons;
}

void drawNetwork(std::span<const TFann_Connection> Connections, std::span<const std::uint32_t> NeuronNums,
                 std::span<const std::uint32_t> BiasNums, QImage &bmp)
{
    if (Connections.empty())
        throw TavoRangeError(QStringLiteral("接続のないﾈｯﾄﾜｰｸは描画できません｡"));
    const std::uint32_t L = static_cast<std::uint32_t>(NeuronNums.size());
    const std::vector<TNeuron> Neurons = neuronGrid(NeuronNums, BiasNums);

    // Width is the widest row: layers {2, 3} with one bias each end at column 3, so max_x is 4 and
    // the image is 400 x 200.
    std::int32_t max_x = 0;
    for (const TNeuron &n : Neurons)
        max_x = std::max(max_x, n.x);
    max_x += 1;
    const std::int32_t max_y = toInt32(L);

    const QSize size(checkedMul(max_x, span), checkedMul(max_y, span));
    // An image that already has the right size and format is reused; the fill below clears it
    // anyway.
    if (bmp.size() != size || bmp.format() != QImage::Format_RGB32)
        bmp = QImage(size, QImage::Format_RGB32);

    QPainter canvas(&bmp);
    // Antialiasing stays off, so lines and circles are drawn with solid colours only.
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.fillRect(QRect(0, 0, bmp.width(), bmp.height()), kBackground);

    QPen pen(Qt::SolidLine);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    drawConnections(canvas, pen, Connections, Neurons);
    // The pen keeps the width of the last connection: the outlines show it.
    drawNeurons(canvas, pen, Neurons);
}
