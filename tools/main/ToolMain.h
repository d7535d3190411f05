#pragma once

#include "lib/ToolError.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <new>

namespace zp
{

/** Runs a tool's body so that every failure becomes one message on standard error and a
    non-zero exit: the tools' own errors, JUCE's console failures, exhausted memory, anything. */
template <typename Body>
int runTool (const char* toolName, Body&& body)
{
    try
    {
        // JUCE's message side backs images, fonts and the processor's timers.
        juce::ScopedJuceInitialiser_GUI juce;
        return juce::ConsoleApplication::invokeCatchingFailures ([&]
        {
            try
            {
                return body();
            }
            catch (const ToolError& e)
            {
                juce::ConsoleApplication::fail (juce::String (toolName) + ": " + e.getMessage());
            }
            catch (const std::bad_alloc&)
            {
                juce::ConsoleApplication::fail (juce::String (toolName) + ": out of memory");
            }
            catch (const std::exception& e)
            {
                juce::ConsoleApplication::fail (juce::String (toolName) + ": " + e.what());
            }

            return 1;
        });
    }
    catch (...)
    {
        std::cerr << toolName << ": unexpected failure" << std::endl;
        return 1;
    }
}

/** An option's integer value, or a clear failure. */
inline int intOption (const juce::ArgumentList& args, const char* option, int fallback)
{
    if (! args.containsOption (option))
        return fallback;

    const auto text = args.getValueForOption (option).trim();

    if (text.isEmpty() || ! text.containsOnly ("-0123456789"))
        juce::ConsoleApplication::fail (juce::String (option) + " needs a whole number, not \"" + text + "\"");

    return text.getIntValue();
}

inline double doubleOption (const juce::ArgumentList& args, const char* option, double fallback)
{
    if (! args.containsOption (option))
        return fallback;

    const auto text = args.getValueForOption (option).trim();

    if (text.isEmpty() || ! text.containsOnly ("-0123456789.eE+"))
        juce::ConsoleApplication::fail (juce::String (option) + " needs a number, not \"" + text + "\"");

    return text.getDoubleValue();
}

/** The arguments that are not options, after the first `skip` ones. */
inline juce::StringArray positionalArguments (const juce::ArgumentList& args, int skip)
{
    juce::StringArray out;

    for (int i = skip; i < args.size(); ++i)
        if (! args[i].isOption())
            out.add (args[i].text);

    return out;
}

/** Adds a command that, given --help or -h among its arguments, prints its usage and long
    description instead of running. */
inline void addCommandWithHelp (juce::ConsoleApplication& app, juce::ConsoleApplication::Command command)
{
    command.command = [&app, details = command, run = command.command] (const juce::ArgumentList& args)
    {
        if (args.containsOption ("--help|-h"))
            app.printCommandDetails (args, details);
        else
            run (args);
    };

    app.addCommand (std::move (command));
}

/** Fails unless only the given options (without their values) were used. */
inline void checkOptions (const juce::ArgumentList& args, const juce::StringArray& known)
{
    for (int i = 0; i < args.size(); ++i)
    {
        if (! args[i].isOption())
            continue;

        const auto name = args[i].text.upToFirstOccurrenceOf ("=", false, false);

        if (! known.contains (name))
            juce::ConsoleApplication::fail ("unknown option " + name + " (try --help)");
    }
}

} // namespace zp
