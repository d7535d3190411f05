#include "EditorSettings.h"
namespace zp
{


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

   #if JUCE_LINUX || JUCE_BSD
    // The framework would put the folder straight into the home folder; settings belong in the
    // user's configuration folder.
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto base = configHome.isNotEmpty() && juce::File::isAbsolutePath (configHome)
                          ? juce::File (configHome)
                          : juce::File ("~/.config");
    return base.getChildFile ("Lirmesound").getChildFile ("Zantor_Perkal.settings");
   #else
    return makeOptions().getDefaultFile();
   #endif
}

std::unique_ptr<juce::PropertiesFile> EditorSettings::open()
{
    return std::make_unique<juce::PropertiesFile> (getFile(), makeOptions());
}

} // namespace zp
