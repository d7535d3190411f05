#pragma once

#include <juce_core/juce_core.h>

#include <memory>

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
    AlertLoadingReporter();
    ~AlertLoadingReporter() override;

    void report (const LoadingError& error) override;

private:
    // The warnings this reporter has open. They close with it (that is, with the processor): when
    // a host removes the last instance while a warning is still up, JUCE's shutdown would delete
    // the window after the timer thread its shadow uses, and crash the host.
    struct OpenAlerts;
    std::unique_ptr<OpenAlerts> openAlerts;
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
