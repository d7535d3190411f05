// Compiled by the layering test only: a layer may include the layers below it.
#include "engine/Sampler.h"
#include "processor/PluginProcessor.h"
