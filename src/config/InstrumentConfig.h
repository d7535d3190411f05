#pragma once

#include <string>
#include <vector>

/** One patch of the instrument. (Placeholder until the configuration parser lands.) */
struct PatchConfig
{
    std::string name;
};

/** All patches and sounds of the instrument. (Placeholder until the parser lands.) */
struct InstrumentConfig
{
    std::vector<PatchConfig> patches;

    void clear() { patches.clear(); }

    int findPatchIndex (const std::string& name) const
    {
        for (size_t i = 0; i < patches.size(); ++i)
            if (patches[i].name == name)
                return (int) i;

        return -1;
    }
};
