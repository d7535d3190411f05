#pragma once

#include "CheckList.h"

#include <string>
#include <vector>

/** What the fixture container beside the module holds, as its maker describes it in a text file,
    one fact per line:

        program <name>                  the programs, in order
        pitch <program> <key> <hz>      a note on that key in that program sounds at this pitch
        state <program> <parameter> <value>
                                        a state saved after choosing the program and setting the
                                        parameter (index, normalised value) restores both
*/
struct FixtureDescription
{
    struct Pitch { int program = 0, key = 60; double hz = 0.0; };
    struct State { int program = 0, parameter = 0; float value = 0.0f; };

    std::vector<std::string> programs;
    std::vector<Pitch> pitches;
    std::vector<State> states;

    /** Reads a description; false (with a message) when the file is missing or a line is not understood. */
    bool read (const std::string& path, std::string& error);
};

/** Lists the programs, plays the described notes and checks their pitch, saves and restores the
    state chunk into a second instance of the module. */
void checkFixture (const std::string& modulePath, const FixtureDescription& fixture, CheckList& checks);
