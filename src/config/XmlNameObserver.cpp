/*
 * Keeps one process-wide observer pointer, which it does not own, and forwards name reports to it,
 * or does nothing while it is null.
 */
#include "XmlNameObserver.h"

#include <atomic>
namespace zp
{


namespace
{
    std::atomic<XmlNameObserver*> installed { nullptr };
}

void XmlNameObserver::install (XmlNameObserver* observer) noexcept
{
    // Pairs with the acquire loads below: a thread that sees the pointer also sees the observer's
    // construction.
    installed.store (observer, std::memory_order_release);
}

void XmlNameObserver::elementName (const juce::XmlElement& element, const char* name)
{
    if (auto* o = installed.load (std::memory_order_acquire))
        o->elementNameAsked (element, name);
}

void XmlNameObserver::attribute (const juce::XmlElement& element, const char* name)
{
    if (auto* o = installed.load (std::memory_order_acquire))
        o->attributeAsked (element, name);
}

void XmlNameObserver::layoutElement (const std::string& name)
{
    if (auto* o = installed.load (std::memory_order_acquire))
        o->layoutElementAsked (name);
}

} // namespace zp
