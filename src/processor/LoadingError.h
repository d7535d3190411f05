#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** A loading failure on its way to the user: the title and text of the warning that reports it. */
struct LoadingError
{
    juce::String title;
    juce::String message;
};

namespace zp
{

/** Where loading failures go. The plug-in shows an asynchronous warning when a display is there
    (never a modal loop: a plug-in cannot run one, and a box inside the constructor would hang a
    headless host); tools write to standard error; tests record. */
class LoadingReporter
{
public:
    virtual ~LoadingReporter() = default;
    virtual void report (const LoadingError& error) = 0;
};

/** Asynchronous warning alert ("OK") when a display is available, otherwise the fallback
    (standard error unless another is given). Hosts load, switch programs and restore states on
    threads of their own: a report from any thread but the message thread is posted to it, since
    a window may only be made there. */
class AlertLoadingReporter final : public LoadingReporter
{
public:
    /** A null fallback writes to standard error. */
    explicit AlertLoadingReporter (LoadingReporter* headlessFallback = nullptr);
    ~AlertLoadingReporter() override;

    void report (const LoadingError& error) override;

private:
    // The warnings this reporter has open. They close with it (that is, with the processor),
    // whichever thread destroys it: at once on the message thread, else posted there. Left open,
    // JUCE's shutdown would delete them after the timer thread their shadows use, and crash the
    // host. Shared with the reports still on their way to the message thread, which open nothing
    // once the reporter is gone.
    struct OpenAlerts;
    std::shared_ptr<OpenAlerts> openAlerts;
};

/** Writes "title: message" lines to standard error. */
class StderrLoadingReporter final : public LoadingReporter
{
public:
    void report (const LoadingError& error) override;
};

/** Drops every report: for a process that lists the plug-in while it is built, where a missing
    container is no user's problem. */
class SilentLoadingReporter final : public LoadingReporter
{
public:
    void report (const LoadingError&) override {}
};

/** Keeps every report, in order. */
class RecordingLoadingReporter final : public LoadingReporter
{
public:
    void report (const LoadingError& error) override { errors.push_back (error); }

    std::vector<LoadingError> errors;
};

} // namespace zp
