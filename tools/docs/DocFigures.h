#pragma once

#include <string>
#include <vector>

namespace zp
{

/** The pictures of the documentation, drawn from the code they describe: the layer weights from
    the engine's own velocity rule, the container's layout from bytes the container writer wrote. */
namespace DocFigures
{
    /** Weight of each velocity layer of a sound at a velocity, as a playing voice sets it. */
    struct WeightCurves
    {
        std::vector<float> velocities;
        std::vector<std::vector<float>> layers;   ///< [layer][velocity index]
    };

    /** Plays one note per velocity step on a sound of numLayers even layers (velLayers) and reads
        the weights the voice gives its layers; veloSens 0 keeps the velocity curve out of it. */
    WeightCurves layerWeights (int numLayers, bool crossFade, int steps);

    /** The velocity curve (the level a note's velocity gives it) for one veloSens value. */
    std::vector<float> velocityCurve (float veloSens, const std::vector<float>& velocities);

    /** The SVG picture of layer weights against velocity, with and without cross-fades. */
    std::string velocityLayersSvg();

    /** The SVG picture of the container's layout. */
    std::string containerLayoutSvg();
}

} // namespace zp
