/*
 * Wraps one single-precision FANN network and turns its silent failures into TavoError. Both
 * constructors end by caching the input and output counts, which Train, Run and TrainOnFile check
 * caller data against; every call reaches the network through net(), which raises when there is
 * none. Each setter keeps the value in a field and passes it on to FANN at once, so the getters
 * can answer without the library. CreateNeuronBmp reads the connection, layer and bias arrays and
 * hands them to drawNetwork.
 */
#include "net/VelFann.h"
#include "common/TavoError.h"
#include "net/NeuronBmp.h"

#include <QFile>
#include <QFileInfo>
#include <QtNumeric>

#include <floatfann.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// These checks make the reinterpret_cast in GetConnectionArray and the enum static_casts valid:
// same connection layout, and the last enumerator of each enum has FANN's value.
static_assert(sizeof(TFann_Connection) == sizeof(fann_connection));
static_assert(offsetof(TFann_Connection, weight) == offsetof(fann_connection, weight));
static_assert(static_cast<int>(TFann_activationfunc_enum::FANN_COS) == FANN_COS);
static_assert(static_cast<int>(TFann_train_enum::FANN_TRAIN_SARPROP) == FANN_TRAIN_SARPROP);

namespace {

constexpr float kDefaultLearningRate = 0.7f;
constexpr float kDefaultLearningMomentum = 0.0f;
constexpr float kSteepness = 0.5f;
constexpr float kWeightMin = -0.5f;
constexpr float kWeightMax = 0.5f;
// Passed to fann_train_on_file as its reporting interval.
constexpr unsigned kEpochsBetweenReports = 1000;

// FANN reads and writes its own files; it takes the name in the system's
// narrow encoding.
QByteArray narrowName(const QString &fileName) { return QFile::encodeName(fileName); }

void requireCount(std::size_t have, std::size_t need, const char *what)
{
    // Only too few elements fail; a longer span is accepted and its extra elements are left alone.
    if (have < need) {
        throw TavoRangeError(QStringLiteral("%1の要素数が足りません(%2 個必要､%3 個)｡")
                                 .arg(QString::fromUtf8(what))
                                 .arg(need)
                                 .arg(have));
    }
}

} // namespace

TVelFann::TVelFann(std::span<const std::uint32_t> NeuronNumInLayer, float ConnectionRate,
                   std::optional<unsigned> Seed)
{
    if (NeuronNumInLayer.size() < 2)
        throw TavoError(QStringLiteral("２レイヤー以上が必要です"));
    // FANN 2.2 divides by the layer size while connecting; a zero size would
    // end the process, so it is refused here.
    for (std::size_t i = 0; i < NeuronNumInLayer.size(); ++i) {
        if (NeuronNumInLayer[i] == 0) {
            throw TavoError(
                QStringLiteral("レイヤーのﾆｭｰﾛﾝ数は1以上が必要です(第%1レイヤーが0です)｡").arg(i + 1));
        }
    }

    FConnectionRate = ConnectionRate;
    FLearningRate = kDefaultLearningRate;
    FLearningMomentum = kDefaultLearningMomentum;
    FActivationFunctionHidden = TFann_activationfunc_enum::FANN_SIGMOID;
    FActivationFunctionOutput = TFann_activationfunc_enum::FANN_SIGMOID;
    FTrainingAlgorithm = TFann_train_enum::FANN_TRAIN_RPROP;

    const auto numLayers = static_cast<unsigned>(NeuronNumInLayer.size());
    // FANN takes unsigned *, so the sizes are copied into a vector of that type.
    std::vector<unsigned> sizes(NeuronNumInLayer.begin(), NeuronNumInLayer.end());
    // Rates below 1 build a sparse network; 1 or more builds a fully connected one.
    if (FConnectionRate < 1.0f)
        FFann = fann_create_sparse_array(FConnectionRate, numLayers, sizes.data());
    else
        FFann = fann_create_standard_array(numLayers, sizes.data());
    if (!FFann)
        throw TavoError(QStringLiteral("ﾒﾓﾘが足りないため､ﾈｯﾄﾜｰｸを作成できません｡"));

    // Cached before any setting is applied, so the counts come straight from the new network.
    cacheSizes();
    if (Seed)
        std::srand(*Seed);
    fann_randomize_weights(FFann, kWeightMin, kWeightMax);
    fann_set_learning_rate(FFann, FLearningRate);
    fann_set_learning_momentum(FFann, FLearningMomentum);
    fann_set_activation_steepness_hidden(FFann, kSteepness);
    fann_set_activation_steepness_output(FFann, kSteepness);
    fann_set_activation_function_hidden(FFann, static_cast<fann_activationfunc_enum>(FActivationFunctionHidden));
    fann_set_activation_function_output(FFann, static_cast<fann_activationfunc_enum>(FActivationFunctionOutput));
    fann_set_training_algorithm(FFann, static_cast<fann_train_enum>(FTrainingAlgorithm));
    // Starts MSE at zero for the first training steps.
    ResetMse();
}

TVelFann::TVelFann(const QString &LoadFromFileName)
{
    LoadFromFile(LoadFromFileName);
}

TVelFann::~TVelFann()
{
    // FFann is null after a failed load, so nothing is destroyed twice.
    if (FFann)
        fann_destroy(FFann);
}


// Every library call goes through here, so a missing network becomes a TavoError and is never
// passed to FANN.
fann *TVelFann::net() const
{
    if (!FFann)
        throw TavoError(QStringLiteral("ﾈｯﾄﾜｰｸがありません｡"));
    return FFann;
}

void TVelFann::SetLearningMomentum(float value)
{
    FLearningMomentum = value;
    // The field is set first; if net() throws, the field holds the new value while FANN has none.
    fann_set_learning_momentum(net(), FLearningMomentum);
}

void TVelFann::SetLearningRate(float value)
{
    FLearningRate = value;
    fann_set_learning_rate(net(), FLearningRate);
}

void TVelFann::SetTrainingAlgorithm(TFann_train_enum value)
{
    FTrainingAlgorithm = value;
    fann_set_training_algorithm(net(), static_cast<fann_train_enum>(FTrainingAlgorithm));
}

void TVelFann::SetActivationFunctionHidden(TFann_activationfunc_enum value)
{
    FActivationFunctionHidden = value;
    fann_set_activation_function_hidden(net(), static_cast<fann_activationfunc_enum>(FActivationFunctionHidden));
}

void TVelFann::SetActivationFunctionOutput(TFann_activationfunc_enum value)
{
    FActivationFunctionOutput = value;
    fann_set_activation_function_output(net(), static_cast<fann_activationfunc_enum>(FActivationFunctionOutput));
}

float TVelFann::GetMSE() { return fann_get_MSE(net()); }

void TVelFann::ResetMse() { fann_reset_MSE(net()); }

void TVelFann::cacheSizes()
{
    FNumInput = fann_get_num_input(FFann);
    FNumOutput = fann_get_num_output(FFann);
}

void TVelFann::Train(std::span<const float> Inputs, std::span<const float> Outputs)
{
    fann *ann = net();
    // FANN reads as many values as the network has inputs and outputs.
    requireCount(Inputs.size(), std::max(1u, FNumInput), "入力");
    requireCount(Outputs.size(), std::max(1u, FNumOutput), "出力");
    // fann_train takes non-const pointers but only reads them.
    fann_train(ann, const_cast<float *>(Inputs.data()), const_cast<float *>(Outputs.data()));
}

void TVelFann::TrainOnFile(const QString &FileName, std::uint32_t MaxEpochs, float DesiredError)
{
    fann *ann = net();
    // fann_train_on_file only prints its complaints and returns as if it had
    // trained, so the file is checked first: its header, then a full read.
    const QFileInfo info(FileName);
    if (!info.exists())
        throw TavoError(QStringLiteral("学習ﾃﾞｰﾀﾌｧｲﾙ「%1」がありません｡").arg(FileName));
    const QString unreadable = QStringLiteral("学習ﾃﾞｰﾀﾌｧｲﾙ「%1」を読み込めません｡").arg(FileName);
    if (!info.isFile()) // a folder, a device or a pipe
        throw TavoError(unreadable);

    // The header "samples inputs outputs". FANN sizes its arrays from it with
    // 32-bit products before reading a single value, so a header that
    // promises more values than the file can hold is refused here.
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw TavoError(unreadable);
    // readLine(256) reads at most 255 bytes; simplified collapses runs of whitespace, so "4  2 1"
    // splits into exactly three fields.
    const QList<QByteArray> header = file.readLine(256).simplified().split(' ');
    std::array<std::uint64_t, 3> counts{};
    bool ok = header.size() == 3;
    for (std::size_t i = 0; ok && i < counts.size(); ++i)
        counts[i] = header[static_cast<qsizetype>(i)].toULongLong(&ok);
    const auto [numData, numInput, numOutput] = counts;
    if (!ok || numInput > UINT32_MAX || numOutput > UINT32_MAX)
        throw TavoError(unreadable);
    if (numInput != FNumInput || numOutput != FNumOutput) {
        throw TavoError(QStringLiteral("学習ﾃﾞｰﾀﾌｧｲﾙ「%1」は入力 %2 個・出力 %3 個ですが､ﾈｯﾄﾜｰｸは入力 %4 個・出力 %5 個です｡")
                            .arg(FileName)
                            .arg(numInput)
                            .arg(numOutput)
                            .arg(FNumInput)
                            .arg(FNumOutput));
    }
    // Every value takes at least one character of the file.
    std::uint64_t values = 0;
    // Example: header "4 2 1" needs 4 x 3 = 12 values, so a file under 12 bytes is refused; each
    // count is at most UINT32_MAX, so the sum cannot overflow.
    if (numData > UINT32_MAX || qMulOverflow(numData, numInput + numOutput, &values) ||
        values > static_cast<std::uint64_t>(info.size()))
        throw TavoError(unreadable);
    file.close();

    const QByteArray name = narrowName(FileName);
    // A full read with FANN's own parser; the data is freed at once, since fann_train_on_file
    // reads the file again itself.
    fann_train_data *data = fann_read_train_from_file(name.constData());
    if (!data)
        throw TavoError(unreadable);
    fann_destroy_train(data);

    // FANN's error functions take the network as its error record; clearing it first means any
    // error seen after training came from this call.
    fann_reset_errno(reinterpret_cast<struct fann_error *>(ann));
    fann_train_on_file(ann, name.constData(), MaxEpochs, kEpochsBetweenReports, DesiredError);
    if (fann_get_errno(reinterpret_cast<struct fann_error *>(ann)) != FANN_E_NO_ERROR)
        throw TavoError(unreadable);
}

void TVelFann::Run(std::span<const float> Inputs, std::span<float> Outputs)
{
    fann *ann = net();
    requireCount(Inputs.size(), std::max(1u, FNumInput), "入力");
    // fann_run returns FANN's own output buffer, which holds FNumOutput values.
    const float *result = fann_run(ann, const_cast<float *>(Inputs.data()));
    const std::size_t n = std::min<std::size_t>(Outputs.size(), FNumOutput);
    // Outputs beyond the network's output count are left untouched.
    std::copy_n(result, n, Outputs.begin());
}

void TVelFann::SaveToFile(const QString &FileName)
{
    // fann_save returns 0 on success.
    if (fann_save(net(), narrowName(FileName).constData()) != 0)
        throw TavoError(QStringLiteral("ﾈｯﾄﾜｰｸﾌｧｲﾙ「%1」に保存できません｡").arg(FileName));
}

void TVelFann::LoadFromFile(const QString &Filename)
{
    if (FFann) {
        fann *old = FFann;
        // Cleared before destroying, so if the checks below throw, the destructor and net() see no
        // network instead of a freed one.
        FFann = nullptr;
        fann_destroy(old);
    }
    // FANN only prints its complaint; make the failure an error that names the file.
    if (!QFileInfo(Filename).isFile())
        throw TavoError(QStringLiteral("ﾈｯﾄﾜｰｸﾌｧｲﾙ「%1」がありません｡").arg(Filename));
    FFann = fann_create_from_file(narrowName(Filename).constData());
    if (!FFann)
        throw TavoError(QStringLiteral("ﾈｯﾄﾜｰｸﾌｧｲﾙ「%1」を読み込めません｡").arg(Filename));
    // Only the sizes are refreshed; the cached training settings are not read back from the file.
    cacheSizes();
}

std::uint32_t TVelFann::GetTotalConnections() { return fann_get_total_connections(net()); }

void TVelFann::GetConnectionArray(std::span<TFann_Connection> pcns)
{
    fann *ann = net();
    // The span must hold every connection; fewer raises before FANN writes into it.
    requireCount(pcns.size(), fann_get_total_connections(ann), "接続配列");
    fann_get_connection_array(ann, reinterpret_cast<fann_connection *>(pcns.data()));
}

std::uint32_t TVelFann::GetNumLayers() { return fann_get_num_layers(net()); }

void TVelFann::GetLayerArray(std::span<std::uint32_t> pc)
{
    fann *ann = net();
    // One entry per layer, input layer first.
    requireCount(pc.size(), fann_get_num_layers(ann), "レイヤー配列");
    fann_get_layer_array(ann, pc.data());
}

void TVelFann::GetBiasArray(std::span<std::uint32_t> pc)
{
    fann *ann = net();
    // One bias count per layer, in the same order as GetLayerArray.
    requireCount(pc.size(), fann_get_num_layers(ann), "ﾊﾞｲｱｽ配列");
    fann_get_bias_array(ann, pc.data());
}

std::uint32_t TVelFann::GetTrainingAlgorithm() { return fann_get_training_algorithm(net()); }

void TVelFann::CreateNeuronBmp(QImage &bmp)
{
    // Each vector is sized from the network's own counts, so the checks in the Get methods below
    // pass.
    std::vector<TFann_Connection> Connections(GetTotalConnections());
    GetConnectionArray(Connections);
    const std::uint32_t L = GetNumLayers();
    std::vector<std::uint32_t> NeuronNums(L);
    std::vector<std::uint32_t> BiasNums(L);
    GetLayerArray(NeuronNums);
    GetBiasArray(BiasNums);
    drawNetwork(Connections, NeuronNums, BiasNums, bmp);
}
