#pragma once

#include "processor/LoadingError.h"

#include <vector>

namespace zp
{

/** Keeps every loading report and, while forwarding is on, also writes it to standard error
    (the way a command-line tool shows what a plug-in shows in a warning box). */
class ToolLoadingReporter final : public zp::LoadingReporter
{
public:
    void report (const LoadingError& error) override
    {
        errors.push_back (error);

        if (forwarding)
            toStderr.report (error);
    }

    /** True for the reports of a patch activation, as opposed to loading the container. */
    static bool isActivationReport (const LoadingError& e)
    {
        return e.title == "SampleBin is corrupted" || e.message == "Out of memory" || e.message == "Bin not ready setting patch.";
    }

    std::vector<LoadingError> errors;
    bool forwarding = true;
    zp::StderrLoadingReporter toStderr;
};

} // namespace zp
