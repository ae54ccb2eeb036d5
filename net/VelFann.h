#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

struct fann;

// The library's activation functions, with its own numbering.
enum class TFann_activationfunc_enum : std::uint8_t {
    FANN_LINEAR = 0,
    FANN_THRESHOLD,
    FANN_THRESHOLD_SYMMETRIC,
    FANN_SIGMOID,
    FANN_SIGMOID_STEPWISE,
    FANN_SIGMOID_SYMMETRIC,
    FANN_SIGMOID_SYMMETRIC_STEPWISE,
    FANN_GAUSSIAN,
    FANN_GAUSSIAN_SYMMETRIC,
    FANN_GAUSSIAN_STEPWISE,
    FANN_ELLIOT,
    FANN_ELLIOT_SYMMETRIC,
    FANN_LINEAR_PIECE,
    FANN_LINEAR_PIECE_SYMMETRIC,
    FANN_SIN_SYMMETRIC,
    FANN_COS_SYMMETRIC,
    FANN_SIN,
    FANN_COS,
};

enum class TFann_train_enum : std::uint8_t {
    FANN_TRAIN_INCREMENTAL = 0,
    FANN_TRAIN_BATCH,
    FANN_TRAIN_RPROP,
    FANN_TRAIN_QUICKPROP,
    FANN_TRAIN_SARPROP,
};

// Same layout as the library's struct fann_connection.
struct TFann_Connection {
    std::uint32_t from_neuron;
    std::uint32_t to_neuron;
    float weight;
};

// Owns one FANN network (single precision) and is the program's only access
// to the library. It never hands an absent network to FANN: every call on a
// missing network raises TavoError instead.
class TVelFann {
public:
    // A fresh network of the given layer sizes (input layer first) with the
    // fixed training settings. Fewer than two sizes, or a size of 0, fail
    // before any library call. A seed, when given, seeds the C random
    // generator right before the weights are drawn, so runs can be repeated.
    TVelFann(std::span<const std::uint32_t> NeuronNumInLayer, float ConnectionRate,
             std::optional<unsigned> Seed = std::nullopt);
    // Only loads the file; the cached settings keep their zero state.
    explicit TVelFann(const QString &LoadFromFileName);
    ~TVelFann(); // Destroy

    TVelFann(const TVelFann &) = delete;
    TVelFann &operator=(const TVelFann &) = delete;

    float GetMSE();
    void ResetMse();
    // One incremental training step on one sample.
    void Train(std::span<const float> Inputs, std::span<const float> Outputs);
    // Trains from FANN's training-data file (FANN reports every 1000 epochs).
    // Raises an error naming the file when it is missing, is not a training
    // file, or does not fit the network's inputs and outputs; the network is
    // then left as it was.
    void TrainOnFile(const QString &FileName, std::uint32_t MaxEpochs, float DesiredError);
    // Runs the network and copies at most as many outputs as it has.
    void Run(std::span<const float> Inputs, std::span<float> Outputs);
    void SaveToFile(const QString &FileName);
    // Replaces the network by the one in the file; raises an error naming
    // the file when FANN cannot read it (the object is then without network).
    void LoadFromFile(const QString &Filename);
    std::uint32_t GetTotalConnections();
    void GetConnectionArray(std::span<TFann_Connection> pcns);
    std::uint32_t GetNumLayers();
    void GetLayerArray(std::span<std::uint32_t> pc);
    void GetBiasArray(std::span<std::uint32_t> pc);
    // Draws the network into bmp (resized to the diagram's size).
    void CreateNeuronBmp(QImage &bmp);
    std::uint32_t GetTrainingAlgorithm();

    float LearningMomentum() const { return FLearningMomentum; }
    void setLearningMomentum(float value) { SetLearningMomentum(value); }
    float LearningRate() const { return FLearningRate; }
    void setLearningRate(float value) { SetLearningRate(value); }
    TFann_train_enum TrainingAlgorithm() const { return FTrainingAlgorithm; }
    void setTrainingAlgorithm(TFann_train_enum value) { SetTrainingAlgorithm(value); }
    TFann_activationfunc_enum ActivationFunctionHidden() const { return FActivationFunctionHidden; }
    void setActivationFunctionHidden(TFann_activationfunc_enum value) { SetActivationFunctionHidden(value); }
    TFann_activationfunc_enum ActivationFunctionOutput() const { return FActivationFunctionOutput; }
    void setActivationFunctionOutput(TFann_activationfunc_enum value) { SetActivationFunctionOutput(value); }

    float ConnectionRate() const { return FConnectionRate; }

private:
    void SetLearningMomentum(float value);
    void SetLearningRate(float value);
    void SetTrainingAlgorithm(TFann_train_enum value);
    void SetActivationFunctionHidden(TFann_activationfunc_enum value);
    void SetActivationFunctionOutput(TFann_activationfunc_enum value);

    // The library's own network; raises when the object has none.
    fann *net() const;
    friend struct VelFannTestAccess; // tests read the settings back from FANN

    // Sizes of the network, read once: every training step checks against them.
    void cacheSizes();
    std::uint32_t FNumInput = 0;
    std::uint32_t FNumOutput = 0;

    fann *FFann = nullptr;
    float FConnectionRate = 0;
    float FLearningRate = 0;
    float FLearningMomentum = 0;
    TFann_activationfunc_enum FActivationFunctionHidden = TFann_activationfunc_enum::FANN_LINEAR;
    TFann_activationfunc_enum FActivationFunctionOutput = TFann_activationfunc_enum::FANN_LINEAR;
    TFann_train_enum FTrainingAlgorithm = TFann_train_enum::FANN_TRAIN_INCREMENTAL;
};
