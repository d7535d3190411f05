#pragma once

#include <juce_core/juce_core.h>

/** A loading failure on its way to the user: the title and text of the warning that reports it. */
struct LoadingError
{
    juce::String title;
    juce::String message;
};

/** Where loading failures go. The plug-in shows an asynchronous warning when a display is there
    (never a modal loop: a plug-in cannot run one, and a box inside the constructor would hang a
    headless host); tools write to standard error; tests record. */
class LoadingReporter
{
public:
    virtual ~LoadingReporter() = default;
    virtual void report (const LoadingError& error) = 0;
};

/** Asynchronous warning alert ("OK") when a display is available, otherwise standard error. */
class AlertLoadingReporter final : public LoadingReporter
{
public:
    void report (const LoadingError& error) override;
};

/** Writes "title: message" lines to standard error. */
class StderrLoadingReporter final : public LoadingReporter
{
public:
    void report (const LoadingError& error) override;
};

/** Keeps every report, in order. */
class RecordingLoadingReporter final : public LoadingReporter
{
public:
    void report (const LoadingError& error) override { errors.push_back (error); }

    std::vector<LoadingError> errors;
};
