#include "EditorSettings.h"

namespace
{
juce::PropertiesFile::Options makeOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Zantor_Perkal";
    options.folderName = "Lirmesound";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // A corner drag changes the size many times a second; one write after it settles is enough.
    options.millisecondsBeforeSaving = 1000;
    return options;
}
} // namespace

juce::File EditorSettings::getFile()
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("ZP_SETTINGS_DIR", {});

    if (folder.isNotEmpty() && juce::File::isAbsolutePath (folder))
        return juce::File (folder).getChildFile ("Zantor_Perkal.settings");

    return makeOptions().getDefaultFile();
}

std::unique_ptr<juce::PropertiesFile> EditorSettings::open()
{
    return std::make_unique<juce::PropertiesFile> (getFile(), makeOptions());
}
