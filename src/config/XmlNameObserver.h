#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace zp
{

/** Told every name the configuration readers look for: the element names they test, the
    attributes they read and the layout elements the editor asks for. The documentation test
    installs one to learn the readers' vocabulary from the readers themselves; the plug-in and the
    tools never do, and then a report costs one atomic load. */
class XmlNameObserver
{
public:
    virtual ~XmlNameObserver() = default;

    /** A reader asked whether the element bears this name. */
    virtual void elementNameAsked (const juce::XmlElement& element, const char* name) = 0;

    /** A reader asked for this attribute of the element. */
    virtual void attributeAsked (const juce::XmlElement& element, const char* name) = 0;

    /** The editor looked for the layout element (a control or label) of this name. */
    virtual void layoutElementAsked (const std::string& name) = 0;

    /** Installs an observer (null removes it). Not for concurrent parsing: install, parse, remove. */
    static void install (XmlNameObserver* observer) noexcept;

    static void elementName (const juce::XmlElement& element, const char* name);
    static void attribute (const juce::XmlElement& element, const char* name);
    static void layoutElement (const std::string& name);
};

} // namespace zp
