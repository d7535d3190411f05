#pragma once

#include "ConfigDocument.h"

#include <memory>
#include <string>

namespace zp
{

/** Writes an instrument configuration from its document, with the names the parser reads
    (ConfigNames.h). Elements keep a fixed order, attributes a fixed order within each element,
    and only those the document holds are written. */
struct ConfigWriter
{
    /** The document as an Instrument element. */
    static std::unique_ptr<juce::XmlElement> toXml (const ConfigDocument& document);

    /** The document as setup.xml text (no XML declaration). */
    static std::string toText (const ConfigDocument& document);
};

} // namespace zp
