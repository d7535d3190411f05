/*
 * Looks up placed elements and named looks in the loaded layout and empties it; both lookups
 * return pointers into the model's own containers, so results must not be used after clear().
 */
#include "UiConfig.h"

#include "XmlNameObserver.h"

UiConfig::~UiConfig()
{
    clear();
}

const UiElementConfig* UiConfig::findElement (const std::string& name) const
{
    zp::XmlNameObserver::layoutElement (name);

    for (const auto& e : elements)
        if (e.name == name)
            return &e;

    return nullptr;
}

const zp::LookAndFeelConfig* UiConfig::findLookAndFeel (const std::string& name) const noexcept
{
    const auto it = lookAndFeels.find (name);
    return it != lookAndFeels.end() ? &it->second : nullptr;
}

void UiConfig::clear()
{
    elements.clear();
    lookAndFeels.clear();
    pictureWarnings.clear();
}
