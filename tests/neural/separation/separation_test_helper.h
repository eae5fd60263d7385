#pragma once

// Set-up shared by the separation tests: model files written with the
// runtime's own SaveToFile into a temporary components folder that the
// runtime's installer hook hands out (no download), and small real networks
// whose output is a known function of the input.
//
// A saved fresh network has every weight zero, so every mask value is
// exactly sigmoid(0) = 0.5; a head bias of +20 makes them 1 within 1e-8.

#include "neural/runtime/model_component.h"
#include "neural/runtime/neural_conv2d_kind_layer.h"
#include "neural/runtime/neural_test_helper.h"
#include "neural/runtime/separation_network.h"
#include "neural/separation/separation_model.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

namespace septest {

inline std::string& ComponentFolder()
{
    static std::string folder;
    return folder;
}

// The installed components: "<name>.nn" present in the folder.
inline bool InstallFromFolder(LTaskContext*, const char* name, std::string& folder)
{
    struct stat st;
    const std::string path = ComponentFolder() + "/" + name + ".nn";
    if (ComponentFolder().empty() || stat(path.c_str(), &st) != 0)
        return false;
    folder = ComponentFolder().c_str();
    return true;
}

// Saves a separation network whose head bias is `bias` (0: every weight
// zero) as the component `name` in folder.
inline bool SaveSeparationComponent(const std::string& folder, const char* name, float bias)
{
    NeuralSeparationNetwork net;
    if (!net.IsComplete())
        return false;
    if (bias != 0) {
        NeuralLayer* head = net.AllLayers().back();
        auto* unit = dynamic_cast<NeuralWeightedUnit*>(head->units.at(0).get());
        if (!unit)
            return false;
        unit->bias = bias;
    }
    LNullTaskContext task;
    return net.SaveToFile(&task, (folder + "/" + name + ".nn").c_str()) == 0;
}

// One folder of components for the whole test program: the zero network
// for every model. Tests that need another network write their own folder.
class ComponentsEnvironment
{
public:
    static const std::string& ZeroFolder()
    {
        static NeuralTempDir dir;
        static bool written = SaveSeparationComponent(dir.Path(), kVocalSeparationComponent, 0) &&
                              SaveSeparationComponent(dir.Path(), kDrumSeparationComponent, 0) &&
                              SaveSeparationComponent(dir.Path(), kNoisyVoiceComponent, 0);
        EXPECT_TRUE(written);
        return dir.Path();
    }
};

// Points the runtime's installer at folder for the life of the object.
class InstalledComponents
{
public:
    explicit InstalledComponents(const std::string& folder)
    {
        ComponentFolder() = folder;
        SetModelComponentInstaller(InstallFromFolder);
    }
    ~InstalledComponents()
    {
        SetModelComponentInstaller(nullptr);
        ComponentFolder().clear();
    }
};

// A real one-layer network over the 1024 x 128 tensor: a 1 x 1 linear
// convolution, output = gain x input + bias at every position.
inline std::unique_ptr<NeuralNetwork> AffineNetwork(float gain, float bias)
{
    auto net = std::make_unique<NeuralNetwork>(kSeparationInputSize);
    NeuralLayer* layer = net->Add<NeuralConv2DLinearLayer>(net->input.Get(), kSeparationInputSize, 1, 1,
                                                            kSeparationRows, kSeparationColumns, 1, 1, 0);
    auto* unit = dynamic_cast<NeuralWeightedUnit*>(layer->units.at(0).get());
    if (!unit || !unit->weights.Get() || !net->IsComplete())
        return nullptr;
    unit->weights.Get()[0] = gain;
    unit->bias = bias;
    return net;
}

} // namespace septest
