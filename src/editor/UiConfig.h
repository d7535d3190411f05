#pragma once

/** The editor layout read from the configuration. (Placeholder until the editor lands.) */
struct UiConfig
{
    int width = 600;
    int height = 480;

    void clear() {}
};
