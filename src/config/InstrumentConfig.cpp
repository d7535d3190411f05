#include "InstrumentConfig.h"

// Placeholder until the parser lands.

bool InstrumentConfig::parse (const std::string&)
{
    return false;
}

void InstrumentConfig::clear()
{
    patches.clear();
    sounds.clear();
}

int InstrumentConfig::findPatchIndex (const std::string& name) const
{
    for (size_t i = 0; i < patches.size(); ++i)
        if (patches[i].name == name)
            return (int) i;

    return -1;
}
