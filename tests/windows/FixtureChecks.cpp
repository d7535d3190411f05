/*
 * Tests a VST2 module against a text description of its programs, notes and states. The reader
 * refuses program numbers outside its own list, so the checks index the programs without testing
 * again. One host serves the program and pitch checks; each state then gets two further hosts, one
 * that saves a chunk and a later one that restores it. A failed check is recorded and the run goes
 * on, except where the next step would have nothing to work on.
 */
#include "FixtureChecks.h"

#include "PitchEstimate.h"
#include "WindowsVst2Host.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 256;

// The state block: a 32-bit little-endian magic, the text's length, the XML text.
constexpr unsigned stateMagic = 0x21324356;

std::string text (double value)
{
    // A stream keeps six significant digits, so a very quiet level shows as 1.2e-07 where
    // std::to_string would print 0.000000.
    std::ostringstream s;
    s << value;
    return s.str();
}

/** Plays the key for about half a second and returns the pitch of the steady part, or 0. */
double pitchOfNote (WindowsVst2Host& host, int key, double& level)
{
    std::vector<float> left, right, played;
    // 26460 samples give 103 whole blocks of 256; the remainder is dropped.
    const int blocks = (int) (0.6 * sampleRate) / blockSize;

    for (int block = 0; block < blocks; ++block)
    {
        host.sendMidi (block == 0 ? std::vector<std::array<int, 4>> { { 0x90, key, 100, 0 } }
                                  : std::vector<std::array<int, 4>> {});
        host.process (left, right, blockSize);
        played.insert (played.end(), left.begin(), left.end());
    }

    // Releases the key and runs 40 more blocks, about 0.23 s, outside the measurement, so the tail
    // has time to fade before the next note on this host.
    host.sendMidi ({ { 0x80, key, 0, 0 } });

    for (int block = 0; block < 40; ++block)
        host.process (left, right, blockSize);

    // Skip the attack: the first 0.1 s.
    std::vector<float> steady (played.begin() + (long) (0.1 * sampleRate), played.end());
    double sum = 0.0;

    for (auto v : steady)
        sum += (double) v * v;

    level = steady.empty() ? 0.0 : std::sqrt (sum / (double) steady.size());
    return estimatePitchHz (steady, sampleRate);
}

void checkPitch (WindowsVst2Host& host, const FixtureDescription::Pitch& p, const std::string& what, CheckList& checks)
{
    double level = 0.0;
    const auto hz = pitchOfNote (host, p.key, level);

    // A silent note stops here, so it counts as one failure and not also as a wrong pitch.
    if (! checks.expect (level > 1.0e-3, what + ": key " + std::to_string (p.key) + " sounds", "RMS " + text (level)))
        return;

    // Against 440 Hz, a measured 441 Hz is about 3.9 cents off and passes, while 442 Hz is about
    // 7.9 off and fails. An estimate of 0 means no pitch was found; it becomes a huge distance,
    // which fails too.
    const auto cents = hz > 0.0 ? 1200.0 * std::log2 (hz / p.hz) : 1.0e9;
    checks.expect (std::abs (cents) < 5.0,
                   what + ": key " + std::to_string (p.key) + " at " + text (p.hz) + " Hz",
                   "measured " + text (hz) + " Hz");
}

// Needs a freshly loaded host, since it expects program 0 to be current before anything is chosen.
void checkPrograms (WindowsVst2Host& host, const FixtureDescription& fixture, CheckList& checks)
{
    auto* effect = host.getEffect();
    checks.expectEqual (effect->numPrograms, (int) fixture.programs.size(), "program count");
    checks.expectEqual (host.dispatch (effGetProgram), (intptr_t) 0, "program 0 chosen on load");

    for (size_t i = 0; i < fixture.programs.size(); ++i)
        checks.expectEqual (host.getString (effGetProgramNameIndexed, (int) i), fixture.programs[i],
                            "name of program " + std::to_string (i));

    // Going down from the last program makes the first choice a real change when there are
    // several, and leaves program 0 current at the end.
    for (int i = (int) fixture.programs.size() - 1; i >= 0; --i)
    {
        host.dispatch (effSetProgram, 0, i);
        checks.expectEqual (host.dispatch (effGetProgram), (intptr_t) i, "program " + std::to_string (i) + " chosen");
        checks.expectEqual (host.getString (effGetProgramName), fixture.programs[(size_t) i],
                            "current program's name after choosing " + std::to_string (i));
    }
}

void checkState (const std::string& modulePath, const FixtureDescription& fixture,
                 const FixtureDescription::State& s, CheckList& checks)
{
    const auto what = "state with program " + std::to_string (s.program);
    std::vector<char> chunk;

    {
        // This host is destroyed at the end of the block, before the restoring one is created, so
        // the chunk is all that passes between them.
        WindowsVst2Host saving (modulePath);
        saving.start (sampleRate, blockSize);
        saving.dispatch (effSetProgram, 0, s.program);
        saving.getEffect()->setParameter (saving.getEffect(), s.parameter, s.value);
        chunk = saving.getChunk();
    }

    // The two header fields take 8 bytes, so a shorter chunk must not reach the copies below.
    if (! checks.expect (chunk.size() > 8, what + ": chunk saved", std::to_string (chunk.size()) + " bytes"))
        return;

    unsigned magic = 0, length = 0;
    std::memcpy (&magic, chunk.data(), 4);
    std::memcpy (&length, chunk.data() + 4, 4);
    checks.expectEqual (magic, stateMagic, what + ": block magic");
    checks.expect (length + 8 <= chunk.size(), what + ": block length within the chunk",
                   std::to_string (length) + " of " + std::to_string (chunk.size()));

    // A wrong length is recorded above without returning, so the text is cut to what the chunk
    // holds: length 100 in a 60-byte chunk gives 52 characters.
    const std::string xml (chunk.data() + 8, std::min<size_t> (length, chunk.size() - 8));
    const auto& name = fixture.programs[(size_t) s.program];
    checks.expect (xml.find ("MYPLUGINSETTINGS") != std::string::npos, what + ": settings element");
    checks.expect (xml.find ("patch=\"" + name + "\"") != std::string::npos, what + ": names the patch", xml.substr (0, 80));

    WindowsVst2Host restoring (modulePath);
    restoring.start (sampleRate, blockSize);
    restoring.setChunk (chunk);
    checks.expectEqual (restoring.dispatch (effGetProgram), (intptr_t) s.program, what + ": program restored");

    const auto value = restoring.getEffect()->getParameter (restoring.getEffect(), s.parameter);
    checks.expect (std::abs (value - s.value) < 1.0e-5f, what + ": parameter " + std::to_string (s.parameter) + " restored",
                   "got " + text (value) + ", saved " + text (s.value));

    // The restored parameter is still in effect for these notes, so a state line has to use a
    // parameter that leaves the described pitches within tolerance.
    for (const auto& p : fixture.pitches)
        if (p.program == s.program)
            checkPitch (restoring, p, what + ": restored instance", checks);
}
} // namespace

// Appends to the lists without clearing them; after a failure they keep what was read so far,
// including the entry from the refused line.
bool FixtureDescription::read (const std::string& path, std::string& error)
{
    std::ifstream in (path);

    if (! in)
    {
        error = "cannot read " + path;
        return false;
    }

    std::string line;

    for (int number = 1; std::getline (in, line); ++number)
    {
        // A carriage return left at the end would otherwise become part of a program's name.
        if (! line.empty() && line.back() == '\r')
            line.pop_back();

        std::istringstream words (line);
        std::string kind;

        if (! (words >> kind) || kind[0] == '#')
            continue;

        // Stays false for an unknown keyword, so a misspelt line is an error and is not skipped.
        bool ok = false;

        if (kind == "program")
        {
            std::string name;
            // Takes the rest of the line, so names may contain spaces; a line with no name leaves
            // it empty and is refused.
            std::getline (words >> std::ws, name);
            programs.push_back (name);
            ok = ! name.empty();
        }
        else if (kind == "pitch")
        {
            Pitch p;
            ok = (bool) (words >> p.program >> p.key >> p.hz);
            pitches.push_back (p);
        }
        else if (kind == "state")
        {
            State s;
            ok = (bool) (words >> s.program >> s.parameter >> s.value);
            states.push_back (s);
        }

        if (! ok)
        {
            error = path + ":" + std::to_string (number) + ": not understood: " + line;
            return false;
        }
    }

    // Checked after the last line, so a pitch or state may stand before its program. With three
    // programs, 0 to 2 are accepted.
    for (const auto& p : pitches)
        if (p.program < 0 || p.program >= (int) programs.size())
            return error = "pitch line names an unknown program", false;

    for (const auto& s : states)
        if (s.program < 0 || s.program >= (int) programs.size())
            return error = "state line names an unknown program", false;

    return true;
}

void checkFixture (const std::string& modulePath, const FixtureDescription& fixture, CheckList& checks)
{
    {
        WindowsVst2Host host (modulePath);

        if (! checks.expect (host.isLoaded(), "module loads beside the fixture container", host.getError()))
            return;

        host.start (sampleRate, blockSize);
        WindowsVst2Host::pumpMessages (100);
        checkPrograms (host, fixture, checks);

        for (const auto& p : fixture.pitches)
        {
            host.dispatch (effSetProgram, 0, p.program);
            checkPitch (host, p, "program " + std::to_string (p.program), checks);
        }
    }

    // The first host is gone by now, so each state starts from newly created instances.
    for (const auto& s : fixture.states)
        checkState (modulePath, fixture, s, checks);
}
